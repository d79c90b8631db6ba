// Row and page layout and pagination over any bytes and settings, on the scripted printer
// with the fixed-pitch text device. The invariants, not today's exact rows: pages follow one
// another without gap or overlap and together hold the text up to its NUL; every page laid
// out again from its start takes exactly its bytes and rows, and drawing it from its own bytes
// (as a sheet does) the same; drawn rows stay inside the page; Print sends PaperCount sheets.
// With FormFeed on, a form feed ends its page.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "fuzz/LayoutChecks.h"
#include "fuzz/QtFuzzSupport.h"
#include "platform/Metafile.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "preview/PrevBox.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartOffscreenQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    TScriptedPrinterMetrics metrics;
    metrics.PaperWidth = input.InRange(200, 5000);
    metrics.PaperHeight = input.InRange(200, 7016);
    metrics.OffsetLeft = input.InRange(0, 100);
    metrics.OffsetTop = input.InRange(0, 100);
    metrics.PrintableWidth = std::max(1, metrics.PaperWidth - 2 * metrics.OffsetLeft);
    metrics.PrintableHeight = std::max(1, metrics.PaperHeight - 2 * metrics.OffsetTop);
    TScriptedPrinter* printer = nullptr;
    {
        auto scripted = std::make_unique<TScriptedPrinter>(metrics);
        printer = scripted.get();
        SetPrinter(std::move(scripted));
    }

    TPreviewBox box(nullptr);
    box.SetColumn(input.InRange(1, 3));
    box.SetRow(input.InRange(1, 2));
    box.GetFont()->SetSize(input.InRange(1, 40));
    box.SetDefaultExt(false);
    box.SetTabSize(input.InRange(0, 32));
    box.SetLineNumber(input.InRange(-8, 8));
    box.SetPartition(input.InRange(1, 4));
    box.SetPartitionGap(input.InRange(0, 300));
    box.SetPILeftMargin(static_cast<TPercent>(input.InRange(0, 120)));
    box.SetPITopMargin(static_cast<TPercent>(input.InRange(0, 120)));
    box.SetPIRightMargin(static_cast<TPercent>(input.InRange(0, 120)));
    box.SetPIBottomMargin(static_cast<TPercent>(input.InRange(0, 120)));
    // The header and footer items in the low bits, whether a form feed ends the page above them.
    const int printChoice = input.InRange(0, 15);
    box.SetPrintOption(printChoice & poAll);
    box.SetFormFeed((printChoice & 8) != 0);
    const AnsiString text(input.Rest());
    box.SetText(text);

    fuzz_layout::CheckPagination(box, *printer, text, [](std::size_t) {});
    return 0;
}
