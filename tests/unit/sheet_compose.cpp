// Sheet composition on the scripted printer (A4 at 600 pixels per inch, strips of 50 pixels)
// with the fixed-pitch device: the 12-point font is 100 pixels high, a single-byte character
// 50 pixels wide. With the default margins the margin lines in recording coordinates are
// x 406 and 4454, y 406 and 6414; the footer labels sit at y 6414 + (552 - 50 - 100) / 2.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ScriptedPrinter.h"
#include "preview/Cp932Texts.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"
#include "tests/support/SyntheticPages.h"

namespace {

using P = TPreviewBoxProbe;

// One drawn text with its position. The comparison lets whole lists be checked with EXPECT_EQ, and
// the stream operator makes a mismatch readable.
struct Item {
    int X;
    int Y;
    AnsiString Text;
    friend bool operator==(const Item&, const Item&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Item& item)
    {
        return out << "(" << item.X << ", " << item.Y << ", \"" << item.Text << "\")";
    }
};

// Keeps the recording order, so comparing against a list also fixes the order of drawing: page
// texts first, then header items, then footer labels. Fonts are dropped here and need a look at
// the recorded texts themselves.
std::vector<Item> Items(const TMetafile& sheet)
{
    std::vector<Item> items;
    for (const TRecordedText& text : RecordedTexts(sheet)) {
        items.push_back({text.X, text.Y, text.Text});
    }
    return items;
}

// Page p holds the one line "Pp" followed by CR LF; its first row is numbered 2p - 1.
void SetPages(TPreviewBox& box, int pageCount, int partition)
{
    SetOneLinePages(box, pageCount, partition, 2);
}

// Recording coordinates start at the printable area, not the paper edge: 456 - 50 = 406 on the
// left and top, and 4960 - 456 - 50 = 4454 on the right.
constexpr int kLeftLine = 406;
constexpr int kRightLine = 4454;
constexpr int kTopLine = 406;
constexpr int kFooterY = 6414 + 201;
constexpr int kHeaderY = (456 - 50 - 100) / 2;
// Partition 3, gap 32: (4960 - 456 - 456 - 64) / 3.
constexpr int kColumnWidth3 = 1328;
// A label such as "-5-" is three characters of 50 pixels, so it starts (1328 - 150) / 2 = 589
// pixels into its column.
constexpr int kLabelInset3 = (kColumnWidth3 - 150) / 2;

TEST(MakeSheet, PagesAndLabelsSitInTheColumnsOfTheirSheet)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 7, 3);
    P::FLineNumber(box) = 2;

    // With three columns the sheets hold pages 1 to 3, 4 to 6 and 7. Starting at page 5 leaves the
    // first column empty: page 5 keeps its place in the second one and the sheet ends with page 6.
    // Row numbers are 2 × 5 - 1 = 9 and 11, padded to two places.
    const auto fromPage5 = box.MakeSheet(5);
    ASSERT_NE(fromPage5, nullptr);
    const int column1 = kLeftLine + 1 * (kColumnWidth3 + 32);
    const int column2 = kLeftLine + 2 * (kColumnWidth3 + 32);
    const std::vector<Item> expected5{{column1, kTopLine, " 9: P5"},
                                      {column2, kTopLine, "11: P6"},
                                      {column1 + kLabelInset3, kFooterY, "-5-"},
                                      {column2 + kLabelInset3, kFooterY, "-6-"}};
    EXPECT_EQ(Items(*fromPage5), expected5);

    const auto lastSheet = box.MakeSheet(7);
    ASSERT_NE(lastSheet, nullptr);
    const std::vector<Item> expected7{{kLeftLine, kTopLine, "13: P7"}, {kLeftLine + kLabelInset3, kFooterY, "-7-"}};
    EXPECT_EQ(Items(*lastSheet), expected7);

    // Labels are the document's page numbers, centred by their own width.
    SetPages(box, 12, 1);
    P::FLineNumber(box) = 0;
    const auto page12 = box.MakeSheet(12);
    ASSERT_NE(page12, nullptr);
    const int columnWidth1 = 4960 - 456 - 456;
    // The four-character label is 200 pixels wide, so it starts (4048 - 200) / 2 = 1924 pixels
    // into the single column.
    const std::vector<Item> expected12{{kLeftLine, kTopLine, "P12"},
                                       {kLeftLine + (columnWidth1 - 200) / 2, kFooterY, "-12-"}};
    EXPECT_EQ(Items(*page12), expected12);
}

TEST(MakeSheet, FirstPageOutsideThePagesGivesNone)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    EXPECT_EQ(box.MakeSheet(1), nullptr) << "no pages at all";
    SetPages(box, 7, 3);
    // With seven pages, 8 is the first number past the end.
    for (const int firstPage : {0, -1, 8}) {
        EXPECT_EQ(box.MakeSheet(firstPage), nullptr) << firstPage;
    }
}

TEST(MakeSheet, HeaderItemsShareOneYAtTheMarginLines)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 2, 2);
    P::FPrintOption(box) = poFileName | poTimeStamp;
    // The header shows only the part after the last separator, and both the backslash and the
    // slash count as one.
    P::FFileName(box) = "C:\\data\\sub/report.txt";
    P::FTimeStamp(box) = "2026/12/18 09:30:00";

    const auto sheet = box.MakeSheet(1);
    ASSERT_NE(sheet, nullptr);
    const int columnWidth2 = (4960 - 456 - 456 - 32) / 2;
    const std::vector<Item> expected{{kLeftLine, kTopLine, "P1"},
                                     {kLeftLine + columnWidth2 + 32, kTopLine, "P2"},
                                     {kLeftLine, kHeaderY, "report.txt"},
                                     {kRightLine - 19 * 50, kHeaderY, "2026/12/18 09:30:00"}};
    EXPECT_EQ(Items(*sheet), expected);
}

TEST(MakeSheet, HeaderAndFooterAreInTwelvePointGothicWithTheTextsColour)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 1, 1);
    TFont& font = *P::FFont(box);
    font.SetName("Courier");
    font.SetSize(10);
    font.SetStyle(fsBold | fsItalic);
    font.SetColor(RGB(200, 0, 0));

    P::FPrintOption(box) = poFileName | poPageNumber;
    const auto sheet = box.MakeSheet(1);
    ASSERT_NE(sheet, nullptr);
    const auto texts = RecordedTexts(*sheet);
    // The page text comes first, then the header item, then the footer label; the indexes below
    // rely on this order.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].Font.Name(), "Courier");
    EXPECT_EQ(texts[0].Font.Height(), -83) << "10 points at 600 pixels per inch";
    EXPECT_EQ(texts[0].Font.Style(), fsBold | fsItalic);
    for (const std::size_t headerOrFooter : {std::size_t{1}, std::size_t{2}}) {
        const TFont& itemFont = texts[headerOrFooter].Font;
        EXPECT_EQ(itemFont.Name(), AnsiString(kGothicFaceName));
        EXPECT_EQ(itemFont.Height(), -100) << "12 points at 600 pixels per inch";
        EXPECT_EQ(itemFont.Style(), 0u);
        EXPECT_EQ(itemFont.Color(), RGB(200, 0, 0));
    }

    // With no header or footer item the surface font stays the text's font throughout.
    P::FPrintOption(box) = 0;
    const auto bare = box.MakeSheet(1);
    ASSERT_NE(bare, nullptr);
    const auto bareTexts = RecordedTexts(*bare);
    ASSERT_EQ(bareTexts.size(), 1u);
    EXPECT_EQ(bareTexts[0].Text, "P1");
    // Looks at every font set on the sheet, not just at fonts of drawn texts, so a switch to the
    // header font that draws nothing would also show up.
    for (const auto& record : bare->Records()) {
        if (const auto* setFont = std::get_if<TSetFontRecord>(&record)) {
            EXPECT_EQ(setFont->Font.Name(), "Courier");
        }
    }
}

// The header strip is top margin pixels (456) less the top strip; the 12-point text is 100
// pixels high. The bottom strip stays 50 pixels, so the footer keeps its own room.
struct HeaderStripCase {
    int offsetTop;
    bool headerDrawn;
};

// GoogleTest finds this by its name and uses it to describe the parameter in its output.
void PrintTo(const HeaderStripCase& c, std::ostream* out)
{
    *out << "top strip " << c.offsetTop << (c.headerDrawn ? ", header drawn" : ", header left out");
}

class HeaderStrip : public ::testing::TestWithParam<HeaderStripCase> {};

// The header's y is (456 - strip - 100) / 2 in whole numbers. A strip of 356 gives 0; 357 gives -1
// / 2, which integer division cuts to 0, so the header is still drawn; 358 gives -2 / 2 = -1, and
// the header is left out.
TEST_P(HeaderStrip, OnePixelTooLowStillDrawsAtTopTwoPixelsLeaveItOut)
{
    TScriptedPrinterMetrics metrics;
    metrics.OffsetTop = GetParam().offsetTop;
    // Shrinks with the top strip so that the bottom strip stays at 50 pixels.
    metrics.PrintableHeight = metrics.PaperHeight - metrics.OffsetTop - 50;
    ScriptedPrinterScope printer(metrics);
    TPreviewBox box(nullptr);
    SetPages(box, 1, 1);
    P::FPrintOption(box) = poFileName | poTimeStamp | poPageNumber;
    P::FFileName(box) = "a.txt";
    P::FTimeStamp(box) = "now";

    const auto sheet = box.MakeSheet(1);
    ASSERT_NE(sheet, nullptr);
    // The bottom margin line moves up in recording coordinates as the top strip grows: 7016 - 356
    // - 552 = 6108 for the first case.
    const int bottomLine = 7016 - GetParam().offsetTop - 552;
    std::vector<Item> expected{{kLeftLine, 456 - GetParam().offsetTop, "P1"}};
    if (GetParam().headerDrawn) {
        expected.push_back({kLeftLine, 0, "a.txt"});
        expected.push_back({kRightLine - 150, 0, "now"});
    }
    // The footer is expected in every case, including the one whose header is left out.
    expected.push_back({kLeftLine + (4048 - 150) / 2, bottomLine + 201, "-1-"});
    EXPECT_EQ(Items(*sheet), expected);
}

INSTANTIATE_TEST_SUITE_P(Strips, HeaderStrip,
                         ::testing::Values(HeaderStripCase{356, true}, HeaderStripCase{357, true},
                                           HeaderStripCase{358, false}));

TEST(MakeSheet, AFailingDrawCallPassesOutUnchanged)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 2, 2);
    // Throws only for the label of the second page, so the failure starts inside MakeSheet while
    // it is composing a sheet.
    printer.Device().OnMeasure = [](std::string_view bytes) {
        if (bytes == "-2-") {
            throw EDrawError("cannot measure the label -2-");
        }
    };
    try {
        (void)box.MakeSheet(1);
        FAIL() << "the failure did not pass out";
    } catch (const EDrawError& error) {
        EXPECT_STREQ(error.what(), "cannot measure the label -2-");
    }
    // The hook has to go first, or measuring the same label would throw again.
    printer.Device().OnMeasure = nullptr;
    EXPECT_NE(box.MakeSheet(1), nullptr) << "the box composes again after the failure";
}

} // namespace
