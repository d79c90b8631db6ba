// Sheets drawn from the rows pagination stored against sheets whose pages are laid out afresh
// by the fit search: the recordings must agree record by record. On the scripted printer with
// the fixed-pitch device (advances summed) and with a device that measures whole strings only,
// one that makes some single-byte characters narrower (proportional widths).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ByteText.h"
#include "platform/ScriptedPrinter.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using P = TPreviewBoxProbe;

// Lines of many lengths: rows that wrap (double-byte characters across the cut), tabs at
// every column, empty lines, form feeds alone and in a line, a long line over several pages.
AnsiString MixedText()
{
    const AnsiString kanji = Utf8ToCp932("漢字かな混じり");
    AnsiString text;
    for (int line = 0; line < 420; ++line) {
        switch (line % 7) {
        case 0:
            for (int word = 0; word < line % 23; ++word) {
                text += "word" + std::to_string(word) + " ";
                text += kanji;
            }
            break;
        case 1:
            text += "\ta\t\tbc\tdef\t" + kanji + "\tx";
            break;
        case 2:
            break;
        case 3:
            text += line % 3 == 0 ? "\f" : "ff\fin a line";
            break;
        case 4:
            for (int pair = 0; pair < line; ++pair) {
                text += pair % 5 == 0 ? AnsiString("i") : kanji.substr(0, 2);
            }
            break;
        case 5:
            text += "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii";
            break;
        default:
            text += "short " + std::to_string(line);
            break;
        }
        text += "\r\n";
    }
    text += AnsiString(30000, 'w');
    text += "\r\nlast";
    return text;
}

bool SameRecord(const TMetafileRecord& a, const TMetafileRecord& b)
{
    if (a.index() != b.index()) {
        return false;
    }
    if (const auto* font = std::get_if<TSetFontRecord>(&a)) {
        return font->Font == std::get<TSetFontRecord>(b).Font;
    }
    if (const auto* brush = std::get_if<TSetBrushRecord>(&a)) {
        return brush->Brush == std::get<TSetBrushRecord>(b).Brush;
    }
    if (const auto* pen = std::get_if<TSetPenRecord>(&a)) {
        return pen->Pen == std::get<TSetPenRecord>(b).Pen;
    }
    if (const auto* text = std::get_if<TTextOutRecord>(&a)) {
        const auto& other = std::get<TTextOutRecord>(b);
        return text->X == other.X && text->Y == other.Y && text->Text == other.Text;
    }
    if (const auto* fill = std::get_if<TFillRectRecord>(&a)) {
        return fill->Rect == std::get<TFillRectRecord>(b).Rect;
    }
    if (const auto* rectangle = std::get_if<TRectangleRecord>(&a)) {
        return rectangle->Rect == std::get<TRectangleRecord>(b).Rect;
    }
    const auto& picture = std::get<TDrawMetafileRecord>(a);
    const auto& other = std::get<TDrawMetafileRecord>(b);
    return picture.X == other.X && picture.Y == other.Y && picture.Picture == other.Picture;
}

void ExpectSameRecordings(const TMetafile& stored, const TMetafile& fresh, int sheet)
{
    ASSERT_EQ(stored.Records().size(), fresh.Records().size()) << "sheet " << sheet;
    for (std::size_t i = 0; i < stored.Records().size(); ++i) {
        EXPECT_TRUE(SameRecord(stored.Records()[i], fresh.Records()[i])) << "sheet " << sheet << ", record " << i;
    }
}

// Every sheet made from the stored rows, then again with the store set aside.
void ExpectStoredSheetsAsFresh(TPreviewBox& box)
{
    ASSERT_GT(box.GetPaperCount(), 3);
    for (int sheet = 1; sheet <= box.GetPaperCount(); ++sheet) {
        const int firstPage = (sheet - 1) * box.GetPartition() + 1;
        const std::unique_ptr<TMetafile> stored = box.MakeSheet(firstPage);
        auto key = std::exchange(P::FRowStoreKey(box), std::nullopt);
        const std::unique_ptr<TMetafile> fresh = box.MakeSheet(firstPage);
        P::FRowStoreKey(box) = std::move(key);
        ASSERT_NE(stored, nullptr);
        ASSERT_NE(fresh, nullptr);
        ExpectSameRecordings(*stored, *fresh, sheet);
    }
}

struct Case {
    const char* name;
    TCodePage codePage;
    int tabSize;
    int lineNumber;
    bool formFeed;
    int partition;
};

const Case kCases[] = {
    {"code page 932, plain", TCodePage::cp932, 8, 0, false, 1},
    {"code page 932, tabs of 4, numbered, form feeds", TCodePage::cp932, 4, 5, true, 1},
    {"code page 932, zero-filled numbers, three columns", TCodePage::cp932, 8, -4, true, 3},
    {"code page 932, tabs dropped", TCodePage::cp932, 0, 3, false, 2},
    {"UTF-8, plain", TCodePage::cpUtf8, 8, 0, false, 1},
    {"UTF-8, numbered, form feeds, two columns", TCodePage::cpUtf8, 3, 6, true, 2},
};

void LayOut(TPreviewBox& box, const Case& c)
{
    box.SetPrintOption(poAll);
    box.SetCodePage(c.codePage);
    box.SetTabSize(c.tabSize);
    box.SetLineNumber(c.lineNumber);
    box.SetFormFeed(c.formFeed);
    box.SetPartition(c.partition);
    const AnsiString text = MixedText();
    box.SetText(c.codePage == TCodePage::cpUtf8 ? Cp932ToUtf8(text) : text);
}

// Narrow i and l, a wide w: whole strings measured, no advances.
std::unique_ptr<TTextDevice> ProportionalDevice()
{
    return std::make_unique<THookedTextDevice>([](std::string_view bytes, TSize extent) {
        for (const char byte : bytes) {
            if (byte == 'i' || byte == 'l') {
                extent.cx -= 30;
            } else if (byte == 'w') {
                extent.cx += 20;
            }
        }
        return extent;
    });
}

TEST(StoredRows, SheetsDrawnFromThemEqualSheetsLaidOutAfresh)
{
    for (const bool proportional : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (proportional ? ", proportional device" : ", fixed pitch"));
            TSelectedPrinterRestorer printers;
            printers.SelectScripted({}, proportional ? ProportionalDevice() : nullptr);
            TPreviewBox box(nullptr);
            LayOut(box, c);
            ASSERT_EQ(P::FRowStore(box).StoredPages(), box.GetPageCount()) << "every page's rows are kept";
            ExpectStoredSheetsAsFresh(box);
        }
    }
}

TEST(StoredRows, ALayoutInStepsStoresThePagesItLaysOut)
{
    TSelectedPrinterRestorer printers;
    printers.SelectScripted();
    TPreviewBox box(nullptr);
    box.SetLayoutInSteps(true);
    LayOut(box, kCases[1]);
    box.FinishLayout();
    ASSERT_FALSE(box.LayingOut());
    EXPECT_EQ(P::FRowStore(box).StoredPages(), box.GetPageCount());
    ExpectStoredSheetsAsFresh(box);
}

TEST(StoredRows, PagesBeyondTheBudgetAreLaidOutAgain)
{
    TSelectedPrinterRestorer printers;
    printers.SelectScripted();
    TPreviewBox box(nullptr);
    P::FRowStore(box) = TRowStore(300);
    LayOut(box, kCases[2]);
    const int kept = P::FRowStore(box).StoredPages();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, box.GetPageCount());
    EXPECT_LE(P::FRowStore(box).Bytes(), 300u);
    ExpectStoredSheetsAsFresh(box);
}

// A sheet drawn from stored rows measures no row: with line numbers on, a fresh layout measures
// every row's field and its candidates.
TEST(StoredRows, ASheetFromStoredRowsMeasuresNoRow)
{
    TSelectedPrinterRestorer printers;
    auto device = std::make_unique<THookedTextDevice>();
    THookedTextDevice& hooked = *device;
    printers.SelectScripted({}, std::move(device));
    TPreviewBox box(nullptr);
    LayOut(box, kCases[3]);
    ASSERT_EQ(box.GetPartition(), 2);
    int measured = 0;
    hooked.OnMeasure = [&measured](std::string_view) { ++measured; };
    (void)box.MakeSheet(1);
    const int storedMeasures = measured;
    P::FRowStoreKey(box).reset();
    measured = 0;
    (void)box.MakeSheet(1);
    const int freshMeasures = measured;
    std::vector<std::int32_t> rows;
    std::size_t sheetRows = 0;
    for (const int page : {1, 2}) {
        ASSERT_TRUE(P::FRowStore(box).Rows(page, rows));
        sheetRows += rows.size();
    }
    ASSERT_GT(sheetRows, 60u);
    // The row height and the header and footer items.
    EXPECT_LE(storedMeasures, 8);
    EXPECT_GE(freshMeasures, static_cast<int>(sheetRows) + storedMeasures);
}

// The store goes with the layout it was found for: a setting that lays out again replaces it,
// and paper that changed without a new layout is never drawn from it.
TEST(StoredRows, TheStoreFollowsTheLayout)
{
    TSelectedPrinterRestorer printers;
    TScriptedPrinter& printer = printers.SelectScripted();
    TPreviewBox box(nullptr);
    LayOut(box, kCases[0]);
    const int pagesBefore = box.GetPageCount();
    box.SetLineNumber(8);
    EXPECT_EQ(P::FRowStore(box).StoredPages(), box.GetPageCount());
    EXPECT_NE(box.GetPageCount(), pagesBefore);
    ExpectStoredSheetsAsFresh(box);

    printer.Metrics().PaperWidth -= 400;
    printer.Metrics().PrintableWidth -= 400;
    box.ReadPrinterInfo();
    EXPECT_THROW((void)box.MakeSheet(1), EDrawError) << "rows cut for the wider paper are not drawn";
    box.Clear();
    EXPECT_EQ(P::FRowStore(box).StoredPages(), 0);
}

} // namespace
