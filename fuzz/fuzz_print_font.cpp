// Pagination, sheets and printing over any bytes and settings with the real font engine: the
// IPA faces (the default Gothic and Mincho), a face that kerns (DejaVu Sans), bold, italic and
// underlined styles, code page 932 or UTF-8 text, and characters the faces lack, which come
// from a fallback face. The invariants: the pages follow one another and together hold the
// text up to its NUL; every sheet draws (a page cut by pagination is drawn with the same rows);
// printing sends every sheet; the printed sheets go into a PDF through the print canvas.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/QtFuzzSupport.h"
#include "platform/ByteText.h"
#include "platform/Metafile.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/qt/QtPrintFonts.h"
#include "preview/PrevBox.h"

namespace {

// One text device for every run, so that its fonts are made once, as in a long session.
const TTextDevice* sharedDevice = nullptr;
TPrintFonts* printFonts = nullptr;
int pdfSink = -1;

// The printer's measuring device, handing every measure to the shared one.
class TSharedTextDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        return sharedDevice->TextExtent(font, bytes);
    }
    bool CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const override
    {
        return sharedDevice->CharacterAdvances(font, bytes, advances64);
    }
};

// The faces by the names the component and its hosts use; Windows names stand for the IPA faces.
const char* const kFaceNames[] = {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック", "DejaVu Sans", "DejaVu Sans Mono"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartOffscreenQt(argc, argv);
    printFonts = MakeQtPrintFonts().release();
    sharedDevice = &printFonts->TextDevice();
    pdfSink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    TScriptedPrinter* printer = nullptr;
    {
        auto scripted =
            std::make_unique<TScriptedPrinter>(TScriptedPrinterMetrics{}, std::make_unique<TSharedTextDevice>());
        printer = scripted.get();
        SetPrinter(std::move(scripted));
    }

    TPreviewBox box(nullptr);
    const int choice = input.InRange(0, 255);
    box.SetCodePage((choice & 1) != 0 ? TCodePage::cpUtf8 : TCodePage::cp932);
    box.SetDefaultExt(false);
    TFont font = *box.GetFont();
    font.SetName(Utf8ToCp932(kFaceNames[input.InRange(0, std::size(kFaceNames) - 1)]));
    font.SetSize(input.InRange(4, 40));
    font.SetStyle(static_cast<TFontStyles>(input.InRange(0, 15)) & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
    box.SetFont(&font);
    box.SetTabSize(input.InRange(0, 32));
    box.SetLineNumber(input.InRange(-8, 8));
    box.SetPartition(input.InRange(1, 16));
    box.SetPartitionGap(input.InRange(0, 100));
    box.SetPILeftMargin(static_cast<TPercent>(input.InRange(0, 100)));
    box.SetPITopMargin(static_cast<TPercent>(input.InRange(0, 100)));
    box.SetPIRightMargin(static_cast<TPercent>(input.InRange(0, 100)));
    box.SetPIBottomMargin(static_cast<TPercent>(input.InRange(0, 100)));
    box.SetPrintOption((choice >> 1) & poAll);
    box.SetFormFeed((choice & 16) != 0);
    const AnsiString text(input.Rest());
    try {
        box.SetText(text);
    } catch (const std::exception& error) {
        // Pagination draws the first sheets while it lays the text out.
        std::fprintf(stderr, "laying out failed: %s\n", error.what());
        FUZZ_CHECK(false);
    }

    const std::size_t nul = text.find('\0');
    const AnsiString shownText = nul == AnsiString::npos ? text : text.substr(0, nul);
    const int pageCount = box.GetPageCount();
    AnsiString joined;
    for (int page = 1; page <= pageCount; ++page) {
        joined += box.GetPageText(page);
    }
    // Settings where not one row fits give no pages.
    FUZZ_CHECK(joined == shownText || (pageCount == 0 && !shownText.empty()));

    for (int page = 1; page <= pageCount; page += box.GetPartition()) {
        try {
            FUZZ_CHECK(box.MakeSheet(page) != nullptr);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "sheet of page %d: %s\n", page, error.what());
            FUZZ_CHECK(false);
        }
    }
    box.Print();
    if (pageCount == 0) {
        return 0;
    }
    FUZZ_CHECK(printer->FinishedJobs() == 1);
    FUZZ_CHECK(static_cast<int>(printer->Pages().size()) == box.GetPaperCount());

    TPdfDocument document(pdfSink, u"fuzz");
    TPdfCanvas canvas(document, *printFonts);
    bool first = true;
    for (const TMetafile& sheet : printer->Pages()) {
        if (!first) {
            FUZZ_CHECK(document.EndPage());
        }
        first = false;
        document.BeginPage(595.28, 841.89, 72.0 / 600.0, 0, 0);
        canvas.Draw(0, 0, sheet);
    }
    FUZZ_CHECK(document.Finish());
    return 0;
}
