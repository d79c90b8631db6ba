// Pagination on the scripted printer (A4 at 600 pixels per inch) with the fixed-pitch device:
// the 12-point font is 100 pixels high, a single-byte character 50 pixels wide and a
// double-byte one 100. A page holds (6008 + 1) / 100 = 60 rows; a row holds 80 single-byte
// characters with Partition 1 (column 4048) and 40 with Partition 2 (column 2008).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtControls.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using P = TPreviewBoxProbe;

// The measuring of these tests: the fixed-pitch widths, except that "■" (81 A1) is wider
// than any column.
TSize WidenSquares(std::string_view bytes, TSize extent)
{
    if (bytes.find("\x81\xA1") != std::string_view::npos) {
        extent.cx += 10000;
    }
    return extent;
}

// `count` short lines "L0001" ... each one row, each followed by CR LF.
AnsiString ShortLines(int count)
{
    AnsiString text;
    for (int line = 1; line <= count; ++line) {
        AnsiString number = std::to_string(line);
        text += "L" + AnsiString(4 - std::min<std::size_t>(4, number.size()), '0') + number + "\r\n";
    }
    return text;
}

bool IsPageLabel(std::string_view bytes)
{
    return bytes.size() >= 3 && bytes.front() == '-' && bytes.back() == '-' &&
           std::all_of(bytes.begin() + 1, bytes.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

class Paginate : public ::testing::Test {
protected:
    void Run(const AnsiString& text)
    {
        P::FText(box) = text;
        box.Paginate();
    }

    ScriptedPrinterScope printer{{}, WidenSquares};
    TPreviewBox box{nullptr};
};

TEST_F(Paginate, PageIndexCoversTheTextWithRowNumbersRunningOn)
{
    // Lines of known row counts with 40 single-byte or 20 double-byte characters to a row.
    AnsiString text;
    int expectedRows = 0;
    const AnsiString kanji = "\x8A\xBF"; // 漢
    for (int line = 0; line < 150; ++line) {
        switch (line % 5) {
        case 0:
            expectedRows += 1; // empty line
            break;
        case 1:
            text += AnsiString(40, 'a');
            expectedRows += 1;
            break;
        case 2:
            text += AnsiString(95, 'b');
            expectedRows += 3;
            break;
        case 3:
            for (int i = 0; i < 45; ++i) {
                text += kanji;
            }
            expectedRows += 3;
            break;
        default:
            text += "\tc";
            expectedRows += 1;
            break;
        }
        text += "\r\n";
    }
    text += "no line end";
    expectedRows += 1;
    P::FPartition(box) = 2;
    Run(text);

    const auto& starts = P::FPageStarts(box);
    const auto& lines = P::FPageLines(box);
    const int pages = box.GetPageCount();
    ASSERT_EQ(pages, (expectedRows + 59) / 60);
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(pages) + 1);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(pages) + 1);
    EXPECT_EQ(starts.front(), 0);
    EXPECT_EQ(starts.back(), static_cast<int>(text.size()));
    EXPECT_TRUE(std::adjacent_find(starts.begin(), starts.end(), std::greater_equal<>()) == starts.end())
        << "offsets increase strictly";
    for (int page = 0; page < pages; ++page) {
        EXPECT_EQ(lines[page], 1 + 60 * page) << "every page but the last is full";
    }
    EXPECT_EQ(lines.back(), expectedRows + 1);
    EXPECT_EQ(box.GetLineCount(), expectedRows);

    AnsiString joined;
    int largestPage = 0;
    for (int page = 1; page <= pages; ++page) {
        joined += box.GetPageText(page);
        largestPage = std::max(largestPage, starts[page] - starts[page - 1]);
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(box.GetPageSize(), largestPage);
    EXPECT_EQ(box.GetStartPage(), 1);
}

TEST_F(Paginate, EmptyTextGivesNoPagesAndFiresBothEvents)
{
    std::vector<std::string> events;
    box.SetOnPreview([&](TObject* sender) { events.push_back(sender == &box ? "preview" : "other"); });
    box.SetOnPreviewed([&](TObject* sender) { events.push_back(sender == &box ? "previewed" : "other"); });
    Run(ShortLines(70));
    ASSERT_EQ(box.GetPageCount(), 2);
    Run("");
    EXPECT_EQ(events, (std::vector<std::string>{"preview", "previewed", "preview", "previewed"}));
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(P::FPageLines(box), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(box.GetLineCount(), 0);
    EXPECT_EQ(box.GetPageSize(), 0);
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_TRUE(P::FImages(box).empty());
    EXPECT_EQ(box.Cursor(), crDefault);
}

// The text ends at its first NUL: the pages before it stay, the closing entry is the NUL's offset.
TEST_F(Paginate, NulEndsTheTextAndKeepsThePagesBeforeIt)
{
    const AnsiString before = ShortLines(100);
    AnsiString text = before;
    text += '\0';
    text += ShortLines(50);
    Run(text);
    ASSERT_EQ(box.GetPageCount(), 2);
    EXPECT_EQ(P::FPageStarts(box).back(), static_cast<int>(before.size()));
    EXPECT_EQ(box.GetPageText(1) + box.GetPageText(2), before);
    EXPECT_EQ(box.GetLineCount(), 100);
    EXPECT_EQ(box.GetImageCount(), 2);

    Run(AnsiString("abc\0def", 7));
    ASSERT_EQ(box.GetPageCount(), 1);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 3}));
    EXPECT_EQ(box.GetPageText(1), "abc");

    Run(AnsiString("\0abc", 4));
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(P::FPageLines(box), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(box.GetImageCount(), 0);
}

TEST_F(Paginate, LeadByteAtALinesEndNoLongerEndsPagination)
{
    const AnsiString text = ShortLines(70) + "ab\x82\r\n" + ShortLines(10) + "\x82";
    Run(text);
    EXPECT_EQ(box.GetPageCount(), 2);
    EXPECT_EQ(P::FPageStarts(box).back(), static_cast<int>(text.size()));
}

// A page that takes no byte, other than at a NUL, still drops every page.
TEST_F(Paginate, PageOfNoBytesDropsEveryPageAndTheImagesDrawnForThem)
{
    P::FColumn(box) = 2;
    P::FRow(box) = 1;
    std::vector<std::string> labels;
    printer.Device().OnMeasure = [&](std::string_view bytes) {
        if (IsPageLabel(bytes)) {
            labels.emplace_back(bytes);
        }
    };
    // Page 3 begins with a character wider than the column.
    Run(ShortLines(120) + "\x81\xA1x\r\n" + ShortLines(5));
    EXPECT_EQ(labels, (std::vector<std::string>{"-1-", "-2-"})) << "both shown sheets were drawn on the way";
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(P::FPageLines(box), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_TRUE(P::FImages(box).empty());
    EXPECT_EQ(box.GetPageSize(), 60 * 7) << "the largest page measured before it";
}

struct ZeroPageCase {
    const char* name;
    TScriptedPrinterMetrics metrics;
    int partition;
    int lineNumber;
};

void PrintTo(const ZeroPageCase& c, std::ostream* out)
{
    *out << c.name;
}

class ZeroPages : public ::testing::TestWithParam<ZeroPageCase> {};

TEST_P(ZeroPages, LongTextGivesNoPage)
{
    ScriptedPrinterScope printer(GetParam().metrics, WidenSquares);
    TPreviewBox box(nullptr);
    P::FPartition(box) = GetParam().partition;
    P::FLineNumber(box) = GetParam().lineNumber;
    P::FText(box) = ShortLines(500);
    box.Paginate();
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_EQ(box.GetPageSize(), 0);
}

TScriptedPrinterMetrics ShortPaper()
{
    // 1100 - 456 - 552 = 92 pixels: lower than one row.
    TScriptedPrinterMetrics metrics;
    metrics.PaperHeight = 1100;
    metrics.PrintableHeight = 1000;
    metrics.PrintableHeightMm = 42;
    return metrics;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZeroPages,
                         ::testing::Values(
                             // 40 columns: (4048 - 39 × 32) / 40 = 70 pixels, narrower than 漢.
                             ZeroPageCase{"narrow", TScriptedPrinterMetrics{}, 40, 0},
                             // 20 columns of (4048 - 19 × 32) / 20 = 172 pixels: a 3-digit field ("  1: ", 250
                             // pixels) leaves no room at all.
                             ZeroPageCase{"lineNumberField", TScriptedPrinterMetrics{}, 20, 3},
                             ZeroPageCase{"low", ShortPaper(), 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// (label measured, FPageCount then, entries of FPageStarts then): the moment each sheet
// image's sheet was composed.
using Drawing = std::tuple<std::string, int, int>;

struct ProgressCase {
    const char* name;
    int lines;
    int partition;
    int column;
    int row;
    std::vector<Drawing> drawings;
    int imageCount;
};

void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.name;
}

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, EachShownSheetIsDrawnOnceAsSoonAsItsPagesAreKnown)
{
    const ProgressCase& c = GetParam();
    ScriptedPrinterScope printer{{}, WidenSquares};
    TPreviewBox box(nullptr);
    P::FPartition(box) = c.partition;
    P::FColumn(box) = c.column;
    P::FRow(box) = c.row;
    std::vector<Drawing> drawings;
    std::vector<TCursor> cursors;
    printer.Device().OnMeasure = [&](std::string_view bytes) {
        if (IsPageLabel(bytes)) {
            drawings.emplace_back(std::string(bytes), box.GetPageCount(), static_cast<int>(P::FPageStarts(box).size()));
            cursors.push_back(box.Cursor());
        }
    };
    P::FText(box) = ShortLines(c.lines);
    box.Paginate();

    EXPECT_EQ(drawings, c.drawings);
    EXPECT_TRUE(std::all_of(cursors.begin(), cursors.end(), [](TCursor cursor) { return cursor == crHourGlass; }));
    EXPECT_EQ(box.Cursor(), crDefault);
    EXPECT_EQ(box.GetImageCount(), c.imageCount);
    ASSERT_EQ(P::FImages(box).size(), static_cast<std::size_t>(c.imageCount));
    for (int n = 1; n <= c.imageCount; ++n) {
        ASSERT_NE(box.SheetImage(n), nullptr);
        EXPECT_NE(box.SheetImage(n)->Picture(), nullptr) << "image " << n << " shows its sheet";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Progress,
    ::testing::Values(
        // 5 pages, 2 to a sheet, a grid of 2: sheet 1 when page 3 is appended, sheet 2 when
        // page 5 is, sheet 3 never.
        ProgressCase{"fivePages", 270, 2, 2, 1, {{"-1-", 3, 3}, {"-2-", 3, 3}, {"-3-", 5, 5}, {"-4-", 5, 5}}, 2},
        // 4 pages: sheet 2 after the loop, with the closing entry in place.
        ProgressCase{"fourPages", 240, 2, 2, 1, {{"-1-", 3, 3}, {"-2-", 3, 3}, {"-3-", 4, 5}, {"-4-", 4, 5}}, 2},
        ProgressCase{"onePage", 10, 1, 2, 1, {{"-1-", 1, 2}}, 1},
        ProgressCase{"onePageOfTwo", 10, 2, 2, 2, {{"-1-", 1, 2}}, 1},
        // The sheet just after the grid completes the grid's last image.
        ProgressCase{"threeSheetsGridOfTwo", 150, 1, 2, 1, {{"-1-", 2, 2}, {"-2-", 3, 3}}, 2},
        ProgressCase{"threePagesGridOfFour", 150, 2, 2, 2, {{"-1-", 3, 3}, {"-2-", 3, 3}, {"-3-", 3, 4}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Paginate, ImagesOfAnEarlierRunAreRemovedLastFirstAndTheRestReused)
{
    P::FPartition(box) = 2;
    P::FColumn(box) = 2;
    P::FRow(box) = 2;
    // A shown box smaller than its grid, so that it has room to scroll.
    box.SetBounds(0, 0, 100, 100);
    NativeWidget(box)->show();
    Run(ShortLines(480));
    ASSERT_EQ(box.GetImageCount(), 4);
    QCoreApplication::processEvents();
    const TImage* first = box.SheetImage(1);
    const TImage* second = box.SheetImage(2);
    std::vector<int> destroyed;
    const QObject connections; // ends the connections with the test, before the box goes
    for (int n : {3, 4}) {
        ASSERT_NE(box.SheetImage(n), nullptr) << n;
        QObject::connect(NativeWidget(*box.SheetImage(n)), &QObject::destroyed, &connections,
                         [&destroyed, n] { destroyed.push_back(n); });
    }
    P::FStartPage(box) = 3;
    box.SetVertScrollPosition(30);
    box.SetHorzScrollPosition(20);
    ASSERT_EQ(box.VertScrollPosition(), 30);
    ASSERT_EQ(box.HorzScrollPosition(), 20);

    Run(ShortLines(150));
    EXPECT_EQ(box.GetPageCount(), 3);
    EXPECT_EQ(box.GetImageCount(), 2);
    EXPECT_EQ(P::FImages(box).size(), 2u);
    EXPECT_EQ(destroyed, (std::vector<int>{4, 3}));
    EXPECT_EQ(box.SheetImage(1), first);
    EXPECT_EQ(box.SheetImage(2), second);
    EXPECT_EQ(box.GetStartPage(), 1);
    EXPECT_EQ(box.VertScrollPosition(), 0);
    EXPECT_EQ(box.HorzScrollPosition(), 0);
}

// A printer that cannot be read stops the run before the index is touched: the pages and images
// of the run before stay.
TEST_F(Paginate, FailureReadingThePrinterKeepsThePreviousPages)
{
    P::FColumn(box) = 2;
    Run(ShortLines(70));
    ASSERT_EQ(box.GetPageCount(), 2);
    const auto starts = P::FPageStarts(box);
    const TImage* first = box.SheetImage(1);
    std::vector<std::string> events;
    box.SetOnPreviewed([&](TObject*) { events.push_back("previewed"); });

    printer.Printer().FailOn("GetDeviceCaps", 1, "scripted printer is switched off");
    P::FPartition(box) = 2;
    EXPECT_THROW(box.Paginate(), EPrinterError);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(box.Cursor(), crDefault);
    EXPECT_EQ(box.GetPageCount(), 2);
    EXPECT_EQ(P::FPageStarts(box), starts);
    EXPECT_EQ(box.GetImageCount(), 2);
    EXPECT_EQ(box.SheetImage(1), first);
    EXPECT_NE(first->Picture(), nullptr);
}

// A failure while measuring or drawing passes out: no OnPreviewed, the default cursor, and an index of no pages, so no
// query can reach past a half-built index.
TEST_F(Paginate, FailureWhileDrawingASheetPassesOutAndLeavesNoPages)
{
    P::FColumn(box) = 2;
    P::FRow(box) = 2;
    Run(ShortLines(70));
    ASSERT_EQ(box.GetImageCount(), 2);

    std::vector<std::string> events;
    box.SetOnPreview([&](TObject*) { events.push_back("preview"); });
    box.SetOnPreviewed([&](TObject*) { events.push_back("previewed"); });
    printer.Device().OnMeasure = [](std::string_view bytes) {
        if (bytes == "-2-") {
            throw EDrawError("drawing the label -2- failed");
        }
    };
    P::FText(box) = ShortLines(200);
    try {
        box.Paginate();
        FAIL() << "the failure did not pass out";
    } catch (const EDrawError& error) {
        EXPECT_STREQ(error.what(), "drawing the label -2- failed");
    }
    EXPECT_EQ(events, (std::vector<std::string>{"preview"}));
    EXPECT_EQ(box.Cursor(), crDefault);
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(P::FPageLines(box), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_TRUE(P::FImages(box).empty());
    EXPECT_THROW(box.GetPageText(1), ERangeError);

    printer.Device().OnMeasure = nullptr;
    box.Paginate();
    EXPECT_EQ(box.GetPageCount(), 4);
    EXPECT_EQ(events.back(), "previewed");
}

// Form feeds with FormFeed on and off: the page texts, the first row number of each page, and
// the rows each page's sheet draws.
TEST_F(Paginate, AFormFeedEndsItsPageOnlyWhenFormFeedIsOn)
{
    struct Case {
        const char* name;
        AnsiString text;
        bool formFeed;
        std::vector<AnsiString> pageTexts;
        std::vector<int> pageLines;
        // The rows drawn on each page, without their line ends.
        std::vector<std::vector<AnsiString>> pageRows;
    };
    const AnsiString fullPage = ShortLines(60);
    std::vector<AnsiString> fullPageRows;
    for (int line = 1; line <= 60; ++line) {
        fullPageRows.push_back(fullPage.substr(static_cast<std::size_t>(line - 1) * 7, 5));
    }
    const Case cases[] = {
        {"off: one page", "a\r\n\f\r\nb\r\n", false, {"a\r\n\f\r\nb\r\n"}, {1}, {{"a", "\f", "b"}}},
        {"its own line, CR LF taken along", "a\r\n\f\r\nb\r\n", true, {"a\r\n\f\r\n", "b\r\n"}, {1, 2}, {{"a"}, {"b"}}},
        {"at a line's start", "a\r\n\fb\r\n", true, {"a\r\n\f", "b\r\n"}, {1, 2}, {{"a"}, {"b"}}},
        {"inside a line", "ab\fcd\r\nef\r\n", true, {"ab\f", "cd\r\nef\r\n"}, {1, 2}, {{"ab"}, {"cd", "ef"}}},
        {"after a wrapped row",
         AnsiString(100, 'w') + "\fz\r\n",
         true,
         {AnsiString(100, 'w') + "\f", "z\r\n"},
         {1, 3},
         {{AnsiString(80, 'w'), AnsiString(20, 'w')}, {"z"}}},
        {"two in a row: an empty page", "a\f\fb", true, {"a\f", "\f", "b"}, {1, 2, 2}, {{"a"}, {}, {"b"}}},
        {"right after a full page",
         fullPage + "\f\r\nx\r\n",
         true,
         {fullPage + "\f\r\n", "x\r\n"},
         {1, 61},
         {fullPageRows, {"x"}}},
        {"at the text's end", "a\r\n\f", true, {"a\r\n\f"}, {1}, {{"a"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.SetFormFeed(c.formFeed);
        Run(c.text);
        ASSERT_EQ(box.GetPageCount(), static_cast<int>(c.pageTexts.size()));
        AnsiString joined;
        for (int page = 1; page <= box.GetPageCount(); ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            EXPECT_EQ(box.GetPageText(page), c.pageTexts[static_cast<std::size_t>(page - 1)]);
            EXPECT_EQ(box.GetPageLine(page), c.pageLines[static_cast<std::size_t>(page - 1)]);
            joined += box.GetPageText(page);
            const std::unique_ptr<TMetafile> sheet = box.MakeSheet(page);
            ASSERT_NE(sheet, nullptr);
            std::vector<AnsiString> rows;
            for (const TRecordedText& drawn : RecordedTexts(*sheet)) {
                // The header's file name and time and the footer's page number are no rows.
                if (!IsPageLabel(drawn.Text) && drawn.Text.find(':') == std::string::npos) {
                    rows.push_back(drawn.Text);
                }
            }
            EXPECT_EQ(rows, c.pageRows[static_cast<std::size_t>(page - 1)]);
        }
        EXPECT_EQ(joined, c.text) << "the pages hold the whole text, each byte once";
    }
}

} // namespace
