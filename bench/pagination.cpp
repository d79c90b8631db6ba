// Pagination speed with the real font engine, on A4 at 600 pixels per inch (the scripted
// printer's default metrics, which are the embedded PDF printer's, measuring with Qt) and the
// demo window's settings: a grid of 4 × 2 sheets, Partition 2.
//
// Figures, each as a ratio within this one run:
// - time until the first sheet image has its picture, against the whole pagination, for 1 MB
//   and 16 MB of Japanese text; the two first-sheet times should be within 1.5× of each other;
// - a redisplay of the full grid (a change of Ratio) against composing its eight sheets;
// - peak resident memory of the 16 MB run against 4 × the text's size + 100 MB;
// - the longest stretch without a progress report (when a host can paint its window) against
//   the whole pagination.
//
// The first sheet is observed from inside the run: the printer's text device is wrapped so
// that every measurement first looks whether sheet image 1 has a picture yet. Pagination
// measures the next page right after it draws a sheet and repaints, so the moment is seen
// within one measurement of the drawing.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtTextDevice.h"
#include "preview/PrevBox.h"

namespace {

using bench::Clock;
using bench::MillisecondsSince;
using bench::TInstrumentedTextDevice;

// Lines of mixed length in code page 932: short lines that fit a row, and long ones that wrap.
AnsiString JapaneseText(std::size_t bytes)
{
    const char* const lines[] = {
        "吾輩は猫である。名前はまだ無い。",
        "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"
        "吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。",
        "",
        "第一章　ＡＢＣ　abc 123　全角と半角が混ざる行",
        "\tタブで始まる行\tと途中のタブ",
        "この書生というのは時々我々を捕えて煮て食うという話である。",
    };
    std::vector<AnsiString> encoded;
    for (const char* line : lines) {
        encoded.push_back(Utf8ToCp932(line) + "\r\n");
    }
    AnsiString text;
    text.reserve(bytes + 512);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += encoded[i % encoded.size()];
    }
    return text;
}

struct RunFigures {
    double firstSheetMs = 0;
    double firstSheetFromPaginateMs = 0;
    double wholeMs = 0;
    double redisplayMs = 0;
    double composeEightMs = 0;
    int pages = 0;
    int images = 0;
    double longestProgressGapMs = 0;
    int progressReports = 0;
};

RunFigures Measure(TPreviewBox& box, TInstrumentedTextDevice& device, const AnsiString& text)
{
    RunFigures figures;
    box.SetText(AnsiString());

    std::optional<double> firstSheetMs;
    std::optional<double> firstSheetFromPaginateMs;
    // Handed over as a host that has just read a file does: moved in, not copied.
    AnsiString handedOver = text;
    const Clock::time_point start = Clock::now();
    Clock::time_point paginateStart = start;
    Clock::time_point lastReport = start;
    box.SetOnPreview([&](TObject*) { paginateStart = lastReport = Clock::now(); });
    box.SetOnProgress([&](TObject*, TProgressStage, int, int) {
        figures.longestProgressGapMs = std::max(figures.longestProgressGapMs, MillisecondsSince(lastReport));
        lastReport = Clock::now();
        ++figures.progressReports;
        return true;
    });
    device.OnMeasure = [&] {
        if (!firstSheetMs && box.SheetImage(1) != nullptr && box.SheetImage(1)->Picture() != nullptr) {
            firstSheetMs = MillisecondsSince(start);
            firstSheetFromPaginateMs = MillisecondsSince(paginateStart);
        }
    };
    box.SetText(std::move(handedOver));
    figures.wholeMs = MillisecondsSince(start);
    figures.longestProgressGapMs = std::max(figures.longestProgressGapMs, MillisecondsSince(lastReport));
    device.OnMeasure = nullptr;
    box.SetOnPreview(nullptr);
    box.SetOnProgress(nullptr);
    figures.firstSheetMs = firstSheetMs.value_or(figures.wholeMs);
    figures.firstSheetFromPaginateMs = firstSheetFromPaginateMs.value_or(figures.wholeMs);
    figures.pages = box.GetPageCount();
    figures.images = box.GetImageCount();

    // Best of three, so that one slow moment of the machine does not make the figure.
    figures.redisplayMs = 1e300;
    figures.composeEightMs = 1e300;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Clock::time_point redisplayStart = Clock::now();
        box.SetRatio(box.GetRatio() == 20 ? 25 : 20);
        figures.redisplayMs = std::min(figures.redisplayMs, MillisecondsSince(redisplayStart));

        const Clock::time_point composeStart = Clock::now();
        for (int sheet = 0; sheet < box.GetImageCount(); ++sheet) {
            const auto recording = box.MakeSheet(sheet * box.GetPartition() + 1);
            if (recording == nullptr) {
                std::fprintf(stderr, "sheet %d could not be composed\n", sheet + 1);
            }
        }
        figures.composeEightMs = std::min(figures.composeEightMs, MillisecondsSince(composeStart));
    }
    return figures;
}

void Print(const char* name, std::size_t bytes, const RunFigures& f)
{
    std::printf("%-6s text %9zu bytes: %5d pages, %d images\n", name, bytes, f.pages, f.images);
    std::printf("       first sheet image %9.1f ms after SetText (%.1f ms after OnPreview), whole pagination %9.1f ms, "
                "ratio first/whole %.4f\n",
                f.firstSheetMs, f.firstSheetFromPaginateMs, f.wholeMs, f.firstSheetMs / f.wholeMs);
    std::printf("       %d progress reports, longest stretch without one %7.1f ms, ratio to whole pagination %.4f\n",
                f.progressReports, f.longestProgressGapMs, f.longestProgressGapMs / f.wholeMs);
    std::printf("       redisplay of the grid %7.1f ms, composing its %d sheets %7.1f ms, ratio %.2f\n", f.redisplayMs,
                f.images, f.composeEightMs, f.redisplayMs / f.composeEightMs);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TBenchApplication application(argc, argv);

    auto observing = std::make_unique<TInstrumentedTextDevice>(MakeQtTextDevice());
    TInstrumentedTextDevice& device = *observing;
    auto previous = SetPrinter(std::make_unique<TScriptedPrinter>(TScriptedPrinterMetrics{}, std::move(observing)));

    RunFigures small;
    RunFigures large;
    long peakKb = -1;
    bool peakReset = false;
    constexpr std::size_t kSmallBytes = 1u << 20;
    constexpr std::size_t kLargeBytes = 16u << 20;
    {
        TPreviewBox box(nullptr);
        box.SetColumn(4);
        box.SetRow(2);
        box.SetPartition(2);

        // Loads the fonts and warms the caches, so that the first measured run is not charged for it.
        (void)Measure(box, device, JapaneseText(64u << 10));

        const AnsiString smallText = JapaneseText(kSmallBytes);
        small = Measure(box, device, smallText);

        box.SetText(AnsiString());
        peakReset = bench::ResetPeakResident();
        const AnsiString largeText = JapaneseText(kLargeBytes);
        large = Measure(box, device, largeText);
        peakKb = bench::PeakResidentKb();
    }
    SetPrinter(std::move(previous));

    std::printf("Pagination with the Qt font engine, A4 600 pixels per inch, grid 4 x 2, Partition 2\n");
    std::printf("(first sheet image: seen at the first measurement after sheet image 1 got its picture)\n");
    Print("1 MB", kSmallBytes, small);
    Print("16 MB", kLargeBytes, large);

    const double firstSheetRatio = large.firstSheetMs / small.firstSheetMs;
    const double firstSheetPaginateRatio = large.firstSheetFromPaginateMs / small.firstSheetFromPaginateMs;
    auto within = [](double ratio) { return ratio <= 1.5 && ratio >= 1 / 1.5 ? "ok" : "OUTSIDE"; };
    std::printf("first sheet 16 MB / 1 MB (bound 1.5): %.2f from SetText %s, %.2f from OnPreview %s\n", firstSheetRatio,
                within(firstSheetRatio), firstSheetPaginateRatio, within(firstSheetPaginateRatio));
    std::printf("whole pagination 16 MB / 1 MB: %.2f (text 16 x)\n", large.wholeMs / small.wholeMs);
    const double redisplayRatio = large.redisplayMs / small.redisplayMs;
    std::printf("redisplay 16 MB / 1 MB: %.2f; redisplay / composing eight sheets: %.2f (1 MB), %.2f (16 MB)\n",
                redisplayRatio, small.redisplayMs / small.composeEightMs, large.redisplayMs / large.composeEightMs);

    const double limitKb = 4.0 * kLargeBytes / 1024 + 100.0 * 1024;
    std::printf(
        "peak resident memory of the 16 MB run: %.1f MB%s; bound 4 x text + 100 MB = %.1f MB; ratio %.2f %s\n\n",
        peakKb / 1024.0, peakReset ? "" : " (since start: the peak could not be reset)", limitKb / 1024,
        peakKb / limitKb, peakKb >= 0 && peakKb <= limitKb ? "ok" : "OVER");
    return 0;
}
