// The paper information report on the scripted printer with the fixed-pitch text device:
// A4 at 600 pixels per inch (4960 × 7016 pixels, printable 4860 × 6916 from (50, 50)).
// The fixed-pitch device makes the 12-point sample 100 pixels high, a single-byte character
// 50 pixels wide and a double-byte one 100.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptedPrinter.h"
#include "preview/Cp932Texts.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using Probe = TPreviewBoxProbe;

// Cuts the text at each CR LF pair and leaves the pairs out: "a\r\nb" gives "a" and "b". Text
// ending in a pair yields a last empty element, and empty text yields one empty element, so the
// count is the number of pairs plus one.
std::vector<AnsiString> SplitCrLf(const AnsiString& text)
{
    std::vector<AnsiString> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == AnsiString::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

class PaperInfo : public ::testing::Test {
protected:
    // A test that needs other metrics calls this again after SetUp has already run with the
    // defaults. The old box is destroyed before the printer is switched, so no box lives across
    // the change.
    void UsePrinter(TScriptedPrinterMetrics metrics)
    {
        box_.reset();
        printer_ = &printers_.SelectScripted(metrics);
        box_ = std::make_unique<TPreviewBox>(nullptr);
    }
    void SetUp() override { UsePrinter({}); }

    // The report, line by line.
    std::vector<AnsiString> Report()
    {
        // ShowPaperInfo puts the report into the box's own text, so whatever text the box held
        // before is replaced.
        box_->ShowPaperInfo();
        return SplitCrLf(box_->GetText());
    }

    // Declared before box_ and so destroyed after it: the box is gone by the time the restorer's
    // destructor runs.
    TSelectedPrinterRestorer printers_;
    TScriptedPrinter* printer_ = nullptr;
    std::unique_ptr<TPreviewBox> box_;
};

TEST_F(PaperInfo, TheWholeReportAt600PixelsPerInch)
{
    // Millimetres are pixels × 25.4 / 600, so 456 pixels give 19.30. The print area's right and
    // bottom edges are paper size less margin: 4960 - 456 = 4504 and 7016 - 552 = 6464.
    const char* const expected[] = {
        "印刷可能領域のサイズ",
        "  4860×6916 pixel",
        "  205.74×292.78 mm",
        "DPI",
        "  600×600 dot per inch",
        "スケールファクタ",
        "  100 %",
        "紙サイズ",
        "  4960×7016 pixel",
        "  209.97×297.01 mm",
        "左余白, 上余白",
        "  456, 456 pixel",
        "  19.30, 19.30 mm",
        "右余白, 下余白",
        "  456, 552 pixel",
        "  19.30, 23.37 mm",
        "紙上での実際の印刷領域(Left, Top, Right, Bottom)",
        "  (456, 456, 4504, 6464) pixel",
        "  (19.30, 19.30, 190.67, 273.64) mm",
        "フォント名",
        "  ＭＳ ゴシック",
        "フォントサイズ",
        "  12 point",
        "  100.00 pixel",
        "  4.23 mm",
        "フォントの高さ",
        "  -16",
        "テキストの高さ( 例 :「ABCDEFGHIJ」,「漢字の練習」)",
        "  100, 100 pixel",
        "  4.23, 4.23 mm",
        "テキストの幅( 例 :「ABCDEFGHIJ」,「漢字の練習」)",
        "  500, 500 pixel",
        "  21.17, 21.17 mm",
        "参考",
        "  1 point = 1/72 inch",
        "  1 inch = 25.4 mm",
    };
    AnsiString whole;
    for (const char* line : expected) {
        // The separator goes in front of every line but the first, so the 36 lines are joined by
        // 35 pairs and nothing follows the last one.
        whole += (whole.empty() ? "" : "\r\n") + Utf8ToCp932(line);
    }

    box_->ShowPaperInfo();
    const AnsiString report = box_->GetText();
    EXPECT_EQ(report, whole);

    const std::vector<AnsiString> lines = SplitCrLf(report);
    EXPECT_EQ(lines.size(), 36u);
    std::size_t crLfPairs = 0;
    for (std::size_t at = report.find("\r\n"); at != AnsiString::npos; at = report.find("\r\n", at + 2)) {
        ++crLfPairs;
    }
    EXPECT_EQ(crLfPairs, 35u);
    // As many CRs, and as many LFs, as there are pairs means that each of them belongs to a pair.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\r'), 35) << "no lone CR";
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 35) << "no lone LF";
    EXPECT_EQ(report.substr(report.size() - 18), "  1 inch = 25.4 mm");

    // The bytes themselves: the multiplication sign is 81 7E and the font name is the
    // component's own code page 932 face name.
    ASSERT_EQ(lines.size(), 36u);
    // The literal is split after \x7E because a hex escape takes in all hex digits that follow;
    // joined, the 6916 would become part of the escape.
    EXPECT_EQ(lines[1], "  4860\x81\x7E"
                        "6916 pixel");
    EXPECT_EQ(lines[7], "\x8E\x86\x83\x54\x83\x43\x83\x59"); // 紙サイズ
    EXPECT_EQ(lines[20], "  " + AnsiString(kGothicFaceName));

    // The report is laid out as the text.
    EXPECT_GE(box_->GetPageCount(), 1);
}

TEST_F(PaperInfo, AScaleFactorOf50HalvesEveryMillimetreValueAndNoPixelValue)
{
    TScriptedPrinterMetrics metrics;
    metrics.DevMode = TDevMode{DM_SCALE, 50};
    UsePrinter(metrics);
    const std::vector<AnsiString> lines = Report();
    ASSERT_EQ(lines.size(), 36u);
    // Line numbers count from 1. The scale enters only the millimetres: 4860 pixels are 205.74 mm
    // at 100 %, 102.87 at 50 %. Halving comes before rounding to two places: 500 pixels are 21.167
    // mm, so 10.58 and not half of the printed 21.17.
    const std::pair<int, const char*> expected[] = {
        {2, "  4860×6916 pixel"},
        {3, "  102.87×146.39 mm"},
        {7, "  50 %"},
        {9, "  4960×7016 pixel"},
        {10, "  104.99×148.51 mm"},
        {12, "  456, 456 pixel"},
        {13, "  9.65, 9.65 mm"},
        {16, "  9.65, 11.68 mm"},
        {18, "  (456, 456, 4504, 6464) pixel"},
        {19, "  (9.65, 9.65, 95.33, 136.82) mm"},
        {24, "  100.00 pixel"},
        {25, "  2.12 mm"},
        {29, "  100, 100 pixel"},
        {30, "  2.12, 2.12 mm"},
        {32, "  500, 500 pixel"},
        {33, "  10.58, 10.58 mm"},
    };
    for (const auto& [number, text] : expected) {
        EXPECT_EQ(lines[number - 1], Utf8ToCp932(text)) << "line " << number;
    }
}

TEST_F(PaperInfo, MillimetresComeFromTheTruncatedMarginPixels)
{
    // 76 hundredths of an inch at 360 pixels per inch are 273 pixels: 19.26 mm, not 19.30.
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchX = 360;
    metrics.PixelsPerInchY = 360;
    metrics.PaperWidth = 2976;
    metrics.PaperHeight = 4209;
    metrics.OffsetLeft = 30;
    metrics.OffsetTop = 30;
    // The paper less a strip of 30 pixels on both sides: 2976 - 60 here and 4209 - 60 for the
    // height.
    metrics.PrintableWidth = 2916;
    metrics.PrintableHeight = 4149;
    UsePrinter(metrics);
    const std::vector<AnsiString> lines = Report();
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[11], "  273, 273 pixel");
    EXPECT_EQ(lines[12], "  19.26, 19.26 mm");
    // The bottom margin is truncated too: 92 hundredths of an inch at 360 pixels per inch are
    // 331.2 pixels, reported as 331.
    EXPECT_EQ(lines[14], "  273, 331 pixel");
    // Font: 12 points at 360 pixels per inch are 60 pixels.
    EXPECT_EQ(lines[23], "  60.00 pixel");
    EXPECT_EQ(lines[28], "  60, 60 pixel");
    // Both samples come to the same width: ten single-byte characters of 30 pixels, or five
    // double-byte ones of 60.
    EXPECT_EQ(lines[31], "  300, 300 pixel");
}

TEST_F(PaperInfo, EachDirectionUsesItsOwnResolution)
{
    // 600 pixels per inch across, 300 down: A4 is 4960 × 3508 pixels.
    TScriptedPrinterMetrics metrics;
    metrics.PixelsPerInchY = 300;
    metrics.PaperHeight = 3508;
    metrics.OffsetTop = 25;
    metrics.PrintableHeight = 3458;
    UsePrinter(metrics);
    const std::vector<AnsiString> lines = Report();
    ASSERT_EQ(lines.size(), 36u);
    // Vertical pixel counts halve while their millimetres stay: 228 × 25.4 / 300 is still 19.30.
    // The sample widths do change, because the 50-pixel font has cells 25 wide: 10 × 25 = 250
    // pixels, which the horizontal 600 per inch turns into 10.58 mm.
    const std::pair<int, const char*> expected[] = {
        {2, "  4860×3458 pixel"},
        {3, "  205.74×292.78 mm"},
        {5, "  600×300 dot per inch"},
        {9, "  4960×3508 pixel"},
        {10, "  209.97×297.01 mm"},
        {12, "  456, 228 pixel"},
        {13, "  19.30, 19.30 mm"},
        {15, "  456, 276 pixel"},
        {16, "  19.30, 23.37 mm"},
        {18, "  (456, 228, 4504, 3232) pixel"},
        {19, "  (19.30, 19.30, 190.67, 273.64) mm"},
        {24, "  50.00 pixel"},
        {29, "  50, 50 pixel"},
        {30, "  4.23, 4.23 mm"},
        {32, "  250, 250 pixel"},
        {33, "  10.58, 10.58 mm"},
    };
    for (const auto& [number, text] : expected) {
        EXPECT_EQ(lines[number - 1], Utf8ToCp932(text)) << "line " << number;
    }
}

TEST_F(PaperInfo, MarginsBelowTheSmallestAreReportedAsSet)
{
    // Set to 0 on a printer without strips, then the strips grow: the next reading changes
    // the smallest margins but not the margins themselves.
    TScriptedPrinterMetrics metrics;
    metrics.OffsetLeft = 0;
    metrics.OffsetTop = 0;
    metrics.PrintableWidth = metrics.PaperWidth;
    metrics.PrintableHeight = metrics.PaperHeight;
    UsePrinter(metrics);
    // The margins have to be set while the strips are still 0 wide; the assertion below confirms
    // that 0 was taken before the strips grow.
    box_->SetPILeftMargin(0);
    box_->SetPITopMargin(0);
    ASSERT_EQ(box_->GetPILeftMargin(), 0);
    // The metrics are changed in place, because UsePrinter would build a new box and lose the
    // margins just set.
    printer_->Metrics().OffsetLeft = 100;
    printer_->Metrics().OffsetTop = 100;
    printer_->Metrics().PrintableWidth = metrics.PaperWidth - 200;
    printer_->Metrics().PrintableHeight = metrics.PaperHeight - 200;

    const std::vector<AnsiString> lines = Report();
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[11], "  0, 0 pixel");
    EXPECT_EQ(lines[12], "  0.00, 0.00 mm");
    EXPECT_EQ(lines[17], "  (0, 0, 4504, 6464) pixel");
    // A strip of 100 pixels at 600 per inch is 16.67 hundredths of an inch, held as 17. This shows
    // that the report did read the printer again, while the margin stayed 0.
    EXPECT_EQ(Probe::FMinLeftMargin(*box_), 17);
    EXPECT_EQ(box_->GetPILeftMargin(), 0);
}

TEST_F(PaperInfo, DependsOnlyOnPrinterMarginsAndFont)
{
    box_->ShowPaperInfo();
    // Kept as the reference: after all the settings below, the second report has to match it byte
    // for byte.
    const AnsiString plain = box_->GetText();

    box_->SetFileName("MAIN.PAS");
    box_->SetPartition(3);
    box_->SetPartitionGap(100);
    box_->SetColumn(4);
    box_->SetRatio(50);
    box_->SetPrintOption(0);
    box_->SetLineNumber(-4);
    box_->SetText("something else\r\n");
    box_->ShowPaperInfo();
    EXPECT_EQ(box_->GetText(), plain);

    // 10 points: 83.33 pixels at 600 pixels per inch, measured with the rounded 83 (a
    // single-byte cell 41 wide); -13 at the screen's 96.
    TFont smaller = *box_->GetFont();
    smaller.SetSize(10);
    box_->SetFont(&smaller);
    const std::vector<AnsiString> lines = Report();
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[22], "  10 point");
    EXPECT_EQ(lines[23], "  83.33 pixel");
    EXPECT_EQ(lines[24], "  3.53 mm");
    EXPECT_EQ(lines[26], "  -13");
    EXPECT_EQ(lines[28], "  83, 83 pixel");
    // Taken from the measured 83 pixels, hence 3.51, while the font size above comes from the
    // unrounded 83.33 and gives 3.53.
    EXPECT_EQ(lines[29], "  3.51, 3.51 mm");
    // Ten single-byte cells of 41 against five double-byte cells of 83; the two widths differ
    // because half of 83 is cut to 41.
    EXPECT_EQ(lines[31], "  410, 415 pixel");
    EXPECT_EQ(lines[32], "  17.36, 17.57 mm");
}

TEST_F(PaperInfo, AFailureBeforeTheReportIsSetLeavesTheTextAsItWas)
{
    // ReadPrinterInfo reads eight capabilities; the ninth reading is the measuring surface's.
    for (const int failingReading : {1, 9}) {
        SCOPED_TRACE("failing printer reading " + std::to_string(failingReading));
        // Each round starts with a new printer and a new box, so nothing of the first failure
        // carries over into the second.
        SetUp();
        box_->SetText("kept text\r\n");
        int events = 0;
        // Attached after SetText, so the counter sees only what ShowPaperInfo sets off.
        box_->SetOnPreview([&events](TObject*) { ++events; });
        printer_->FailOn("GetDeviceCaps", failingReading, "scripted printer: switched off");
        try {
            box_->ShowPaperInfo();
            ADD_FAILURE() << "ShowPaperInfo did not fail";
        } catch (const EPrinterError& error) {
            EXPECT_STREQ(error.what(), "scripted printer: switched off");
        }
        EXPECT_EQ(box_->GetText(), "kept text\r\n");
        EXPECT_EQ(box_->GetPageCount(), 1);
        EXPECT_EQ(events, 0);
    }
}

} // namespace
