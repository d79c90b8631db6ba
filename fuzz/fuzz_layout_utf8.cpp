// Row and page layout and pagination of any bytes as UTF-8 text, measured with the real font
// engine (Qt) in the IPA faces or a face that kerns, with the fallback faces of the tests'
// configuration for what those lack, on a scripted printer at 600 pixels per inch. The
// invariants of the code page 932 target (fuzz/LayoutChecks.h), and every page begins between
// two grapheme clusters.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/LayoutChecks.h"
#include "fuzz/QtFuzzSupport.h"
#include "platform/ByteText.h"
#include "platform/Metafile.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtTextDevice.h"
#include "preview/PrevBox.h"

namespace {

const char* const kFaces[] = {"ＭＳ ゴシック", "ＭＳ 明朝", "DejaVu Sans"};

// Offsets of `text` where a row may begin: each line's start, after its CR LF, and every
// boundary between two grapheme clusters of a line.
std::set<std::size_t> RowStarts(const std::string& text)
{
    std::set<std::size_t> starts{0};
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = text.size();
        }
        TGraphemeBreaks clusters;
        const std::string_view line(text.data() + lineStart, lineEnd - lineStart);
        ForEachUtf8Character(line, [&](std::size_t offset, std::size_t, char32_t codePoint) {
            if (clusters.BreakBefore(codePoint)) {
                starts.insert(lineStart + offset);
            }
        });
        starts.insert(lineEnd);
        starts.insert(lineEnd + 2);
        lineStart = lineEnd + 2;
    }
    return starts;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartOffscreenQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    TScriptedPrinterMetrics metrics;
    metrics.PaperWidth = input.InRange(400, 5000);
    metrics.PaperHeight = input.InRange(400, 7016);
    metrics.PrintableWidth = metrics.PaperWidth;
    metrics.PrintableHeight = metrics.PaperHeight;
    TScriptedPrinter* printer = nullptr;
    {
        auto scripted = std::make_unique<TScriptedPrinter>(metrics, MakeQtTextDevice());
        printer = scripted.get();
        SetPrinter(std::move(scripted));
    }

    TPreviewBox box(nullptr);
    box.SetCodePage(TCodePage::cpUtf8);
    box.GetFont()->SetName(Utf8ToCp932(kFaces[input.InRange(0, 2)]));
    box.GetFont()->SetSize(input.InRange(4, 40));
    box.SetDefaultExt(false);
    box.SetTabSize(input.InRange(0, 32));
    box.SetLineNumber(input.InRange(-8, 8));
    box.SetPartition(input.InRange(1, 8));
    box.SetPartitionGap(input.InRange(0, 300));
    box.SetPILeftMargin(static_cast<TPercent>(input.InRange(0, 100)));
    box.SetPIRightMargin(static_cast<TPercent>(input.InRange(0, 100)));
    box.SetPrintOption(input.InRange(0, 7));
    const AnsiString text(input.Rest());
    box.SetText(text);

    const std::size_t nul = text.find('\0');
    const std::set<std::size_t> rowStarts = RowStarts(nul == AnsiString::npos ? text : text.substr(0, nul));
    fuzz_layout::CheckPagination(box, *printer, text,
                                 [&](std::size_t pageStart) { FUZZ_CHECK(rowStarts.count(pageStart) == 1); });
    return 0;
}
