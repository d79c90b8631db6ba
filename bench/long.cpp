// A long text read and laid out, without printing: the file read as the command line reads it,
// then laid out for the built-in PDF printer (A4, 600 pixels per inch) with the print job's
// settings (bench_print_job: a grid of 4 × 2 sheets, file name, time stamp and page numbers),
// at once and, where the box can, in steps between the events of a host's loop.
//
//   bench_long TEXT-FILE [steps]
//
// Prints one line of figures that bench/long.sh reads:
//   bytes=N pages=N read_ms=X layout_ms=X first_sheet_ms=X start_kb=N peak_kb=N layout_hash=H
// start_kb is the resident memory before the file is read, peak_kb the peak from then on;
// layout_hash, taken after the clocks stopped, is a hash of every page's length in bytes and
// the number of its first row, so that two builds that cut other rows or pages show it.
//
// The same source builds against older trees of this program (bench/long.sh builds it against a
// baseline's build folder), so it asks only for what they have: the loader and the PDF printer
// from where that tree keeps them, the layout in steps only where the box offers it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/BenchSupport.h"
#include "platform/PrinterSelection.h"
#include "preview/PrevBox.h"

#if __has_include("platform/TextInput.h")
#include "platform/TextInput.h"
#else
#include "demo/TextInput.h"
#endif
#if __has_include("platform/qt/QtEmbeddedPdfPrinter.h")
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#else
#include "platform/EmbeddedPdfPrinter.h"
#endif

namespace {

// Whether the box lays out in steps; the figures come from the host's loop it steps in.
template <typename TBox>
constexpr bool kSteps = requires(TBox& box) {
    box.SetLayoutInSteps(true);
    box.LayingOut();
};

[[maybe_unused]] bool FirstSheetShown(const TPreviewBox& box)
{
    return box.SheetImage(1) != nullptr && box.SheetImage(1)->Picture() != nullptr;
}

struct TLaidOut {
    double layoutMs = 0;
    double firstSheetMs = -1;
};

template <typename TBox>
TLaidOut LayOut(TBox& box, AnsiString text, bool steps)
{
    TLaidOut laidOut;
    const bench::Clock::time_point start = bench::Clock::now();
    if constexpr (kSteps<TBox>) {
        if (steps) {
            box.SetLayoutInSteps(true);
            box.SetText(std::move(text));
            while (box.LayingOut()) {
                if (laidOut.firstSheetMs < 0 && FirstSheetShown(box)) {
                    laidOut.firstSheetMs = bench::MillisecondsSince(start);
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            laidOut.layoutMs = bench::MillisecondsSince(start);
            if (laidOut.firstSheetMs < 0) {
                laidOut.firstSheetMs = laidOut.layoutMs;
            }
            return laidOut;
        }
    }
    if (steps) {
        throw std::runtime_error("this build's box does not lay out in steps");
    }
    box.SetText(std::move(text));
    laidOut.layoutMs = bench::MillisecondsSince(start);
    return laidOut;
}

// FNV-1a over the pages' lengths and first rows.
std::uint64_t LayoutHash(const TPreviewBox& box)
{
    std::uint64_t hash = 14695981039346656037u;
    const auto mix = [&hash](std::uint64_t value) {
        for (int shift = 0; shift < 64; shift += 8) {
            hash = (hash ^ ((value >> shift) & 0xFF)) * 1099511628211u;
        }
    };
    for (int page = 1; page <= box.GetPageCount(); ++page) {
        mix(box.GetPageText(page).size());
        mix(static_cast<std::uint64_t>(box.GetPageLine(page)));
    }
    return hash;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TBenchApplication application(argc, argv);
    if (argc < 2 || (argc > 2 && std::strcmp(argv[2], "steps") != 0)) {
        std::fprintf(stderr, "usage: %s TEXT-FILE [steps]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const bool steps = argc > 2;
    try {
        // Nothing is printed, so the folder stays as it is.
        auto previous = SetPrinter(MakeEmbeddedPdfPrinter(std::filesystem::temp_directory_path().string()));
        {
            TPreviewBox box(nullptr);
            box.SetColumn(4);
            box.SetRow(2);
            box.SetPrintOption(poFileName | poTimeStamp | poPageNumber);
            box.SetFileName("long.txt");

            (void)bench::ResetPeakResident();
            const long startKb = bench::PeakResidentKb();
            const bench::Clock::time_point readStart = bench::Clock::now();
            auto loaded = LoadEncodedTextFile(path, TTextEncoding::Auto);
            AnsiString text = std::move(loaded.text);
            const double readMs = bench::MillisecondsSince(readStart);
            const std::size_t textBytes = text.size();

            const TLaidOut laidOut = LayOut(box, std::move(text), steps);
            const long peakKb = bench::PeakResidentKb();
            std::printf("bytes=%zu pages=%d read_ms=%.1f layout_ms=%.1f first_sheet_ms=%.1f start_kb=%ld peak_kb=%ld "
                        "layout_hash=%016llx\n",
                        textBytes, box.GetPageCount(), readMs, laidOut.layoutMs, laidOut.firstSheetMs, startKb, peakKb,
                        static_cast<unsigned long long>(LayoutHash(box)));
        }
        SetPrinter(std::move(previous));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), failure.what());
        return 1;
    }
    return 0;
}
