// The whole print job: a text file read as the command line reads it (code page 932 stays code
// page 932, UTF-8 and the rest go into a UTF-8 box), laid out and printed, every sheet, to the
// built-in PDF printer (A4, 600 pixels per inch) with the demo window's settings: ＭＳ ゴシック
// (IPAGothic) 12 points, a grid of 4 × 2 sheets, file name, time stamp and page numbers.
//
//   bench_print_job TEXT-FILE [OUTPUT-FOLDER [FACE POINTS]]
//
// PP_PAGE_THREADS=N makes the job's sheets on N threads (1: on the job's thread alone) instead
// of as many as the cores give.
// FACE and POINTS choose another font (paps.sh: "DejaVu Sans" 12, a face that kerns).
// Prints the time waited for the text (read on a thread while the application is made, as the
// program reads its first file), of laying out and printing (PrintText: the sheets are made
// while the text is laid out, as the command line prints) and of the whole run, the sheets
// printed, the cores laying out and printing and the whole run kept busy (processor time over
// wall time, all threads), the pages whose content the page threads wrote, the PDF's size and
// the process's peak resident memory. bench/paps.sh runs it side by side with paps.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/TextEncoding.h"
#include "platform/print/PdfPrinter.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "preview/Cp932Texts.h"
#include "preview/PrevBox.h"

int main(int argc, char** argv)
{
    const bench::Clock::time_point start = bench::Clock::now();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEXT-FILE [OUTPUT-FOLDER [FACE POINTS]]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    // The text is read while the application is made, as the program reads its first file.
    TCommandLine startLine;
    startLine.files.push_back(path);
    bench::TBenchApplication application(argc, argv, bench::TBenchApplication::TFonts::kWaitedForLater, startLine);
    const std::string folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
    try {
        auto previous = SetPrinter(MakeEmbeddedPdfPrinter(folder));
        if (const char* threads = std::getenv("PP_PAGE_THREADS"); threads != nullptr && threads[0] != '\0') {
            dynamic_cast<TPdfPrinter&>(Printer()).SetPageThreads(std::atoi(threads));
        }
        {
            TPreviewBox box(nullptr);
            box.SetColumn(4);
            box.SetRow(2);
            box.SetPrintOption(poFileName | poTimeStamp | poPageNumber);

            const bench::Clock::time_point readStart = bench::Clock::now();
            TBoxText loaded = application.StartFile().Take();
            AnsiString text = std::move(loaded.text);
            const double readMs = bench::MillisecondsSince(readStart);
            const std::size_t textBytes = text.size();
            // The program waits here, once it has read the text.
            application.WaitForFontConfiguration();
            box.SetCodePage(loaded.codePage);
            box.SetFileName(loaded.codePage == TCodePage::cpUtf8 ? path : Utf8ToCp932(path));
            if (argc > 4) {
                // The box's font keeps the character set of the text's code page.
                TFont font = *box.GetFont();
                font.SetName(loaded.codePage == TCodePage::cpUtf8 ? argv[3] : Utf8ToCp932(argv[3]));
                font.SetSize(std::atoi(argv[4]));
                box.SetFont(&font);
            }

            // As the command line prints: the sheets are made while the text is laid out.
            const bench::Clock::time_point printStart = bench::Clock::now();
            const double printProcessorStartMs = bench::ProcessorMilliseconds();
            box.PrintText(std::move(text));
            const double printMs = bench::MillisecondsSince(printStart);
            const double printCores =
                (bench::ProcessorMilliseconds() - printProcessorStartMs) / std::max(printMs, 1e-3);

            const std::string output = Printer().LastOutputPath();
            std::error_code sizeError;
            const auto pdfBytes = std::filesystem::file_size(output, sizeError);
            std::printf("%zu bytes of %s text, %d pages on %d sheets; read %.1f ms, laying out and printing %.1f "
                        "ms (%.2f ms per sheet), whole run %.1f ms\n",
                        textBytes, std::string(TextEncodingName(loaded.readAs)).c_str(), box.GetPageCount(),
                        box.GetPaperCount(), readMs, printMs, printMs / std::max(1, box.GetPaperCount()),
                        bench::MillisecondsSince(start));
            const double wholeMs = bench::MillisecondsSince(start);
            std::printf("cores busy: laying out and printing %.2f, whole run %.2f\n", printCores,
                        bench::ProcessorMilliseconds() / std::max(wholeMs, 1e-3));
            std::printf("pages written on the page threads: %d of %d\n",
                        dynamic_cast<TPdfPrinter&>(Printer()).PagesWrittenAhead(), box.GetPaperCount());
            std::printf("PDF %s, %.1f KB; peak resident memory %.1f MB\n", output.c_str(),
                        sizeError ? -1.0 : static_cast<double>(pdfBytes) / 1024, bench::PeakResidentKb() / 1024.0);
        }
        SetPrinter(std::move(previous));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.what());
        return 1;
    }
    // As the program ends a print job: the toolkit's teardown is left to the process's end.
    EndProcess(0);
}
