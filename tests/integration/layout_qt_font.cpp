// Row layout with the real font engine: IPAGothic standing in for "ＭＳ ゴシック", 12 points at
// 600 pixels per inch, on the default A4 column of a scripted printer.
#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtTextDevice.h"
#include "preview/Cp932Texts.h"
#include "preview/LayoutRules.h"
#include "tests/support/DesignRows.h"
#include "tests/support/LayoutFixture.h"

namespace {

class QtLayoutTest : public ScriptedPrinterTest {
protected:
    void SetUp() override
    {
        InstallPrinter(TScriptedPrinterMetrics{}, MakeQtTextDevice());
        box_ = std::make_unique<TPreviewBox>(nullptr);
        NewSurface();
    }
    void TearDown() override
    {
        canvas_.reset();
        box_.reset();
        ScriptedPrinterTest::TearDown();
    }
    void NewSurface()
    {
        canvas_.reset();
        picture_ = std::make_unique<TMetafile>();
        canvas_ = std::make_unique<TMetafileCanvas>(*picture_, Printer());
        Probe::PrepareSurfaceFont(*box_, *canvas_);
    }
    // Qt's measure of the whole string in the surface's font, never summed.
    std::function<int(std::string_view)> WholeStringWidth() const
    {
        auto metrics = std::make_shared<QFontMetricsF>(ToQFont(canvas_->Font()));
        return [metrics](std::string_view bytes) {
            return static_cast<int>(std::lround(metrics->horizontalAdvance(Cp932ToQString(bytes))));
        };
    }
    TRect PageColumn() const { return TRect{0, 0, box_->GetPartitionWidth(), box_->GetPartitionHeight()}; }
    std::vector<std::string> DrawnRows() const
    {
        std::vector<std::string> rows;
        for (const auto& drawn : RecordedTexts(*picture_)) {
            rows.push_back(drawn.Text);
        }
        return rows;
    }

    std::unique_ptr<TPreviewBox> box_;
    std::unique_ptr<TMetafile> picture_;
    std::unique_ptr<TMetafileCanvas> canvas_;
};

TEST_F(QtLayoutTest, GothicAtTwelvePointsOnTheDefaultA4Column)
{
    TCanvas& surface = *canvas_;
    EXPECT_EQ(surface.Font().Height(), -100);
    EXPECT_EQ(surface.TextWidth(kFullWidthSample), 100);
    EXPECT_EQ(surface.TextHeight(kRowHeightSample), 108);
    EXPECT_EQ(surface.TextWidth("A"), 50);
    EXPECT_EQ(surface.TextWidth(Utf8ToCp932("漢字の練習")), 500);

    EXPECT_EQ(box_->GetPartitionWidth(), 4960 - 456 - 456);
    EXPECT_EQ(box_->GetPartitionHeight(), 7016 - 456 - 552);
    // 4049 usable pixels: 80 half-width characters (4000), not 81 (4050); 6009 / 108 = 55 rows.
    const std::string text = std::string(200, 'A') + "\r\n" + std::string(60 * 81, 'B');
    const auto page = box_->LayoutPage(surface, text.c_str(), PageColumn(), 1, false);
    EXPECT_EQ(page, std::make_pair(202 + 52 * 80, 55));
    const auto rows = DrawnRows();
    ASSERT_EQ(rows.size(), 55u);
    EXPECT_EQ(rows[0], std::string(80, 'A'));
    EXPECT_EQ(rows[2], std::string(40, 'A'));
    EXPECT_EQ(rows[3], std::string(80, 'B'));
}

TEST_F(QtLayoutTest, MixedRowsBreakBetweenCharactersWhereTheBisectionDoes)
{
    const std::string line = Utf8ToCp932(
        "日本語の文章とASCII text、ｶﾀｶﾅ、数字 12345 が混ざった行は、全角文字の途中で折り返されてはならない。"
        "Tab\tの後も同じ。漢字かな交じり文を長く長く続けて、何行にもわたるようにする。");
    std::string text;
    for (int i = 0; i < 6; ++i) {
        text += line;
    }
    const int roomPixels = 2000;
    const TRect column{0, 0, roomPixels - 1, 108 - 1};
    const int tabSize = Probe::FTabSize(*box_);
    std::size_t position = 0;
    int rows = 0;
    while (position < text.size()) {
        const char* rowStart = text.c_str() + position;
        const int consumed = box_->LayoutRow(*canvas_, rowStart, column, 1, rows + 1, true);
        ASSERT_GT(consumed, 0) << "row " << rows + 1;
        const std::string row(rowStart, static_cast<std::size_t>(consumed));
        ++rows;
        EXPECT_NE(StrByteType(row.c_str(), consumed - 1), TMbcsByteType::mbLeadByte)
            << "row " << rows << " ends inside a double-byte character";
        EXPECT_LE(canvas_->TextWidth(ExpandTabs(row, tabSize)), roomPixels) << "row " << rows;
        // Each row is what the bisection over the rest of the line, measured whole, gives.
        const std::vector<design_rows::TDesignRow> designRows =
            design_rows::DesignRowsOf(text.substr(position), WholeStringWidth(), roomPixels, tabSize, 1);
        ASSERT_EQ(designRows.size(), 1u);
        EXPECT_EQ(consumed, designRows[0].consumedBytes) << "row " << rows;
        position += static_cast<std::size_t>(consumed);
    }
    EXPECT_GT(rows, 10);
    EXPECT_EQ(position, text.size());
}

// A candidate that ends with a cut-off lead byte measures as the replacement character, 102.5
// pixels, wider than a whole double-byte character (100): candidate j + 1 can fit where j does
// not, and the rows are those of the bisection, not the longest that fit.
TEST_F(QtLayoutTest, RowsFollowTheBisectionWhereACutCharacterIsWider)
{
    EXPECT_EQ(canvas_->TextWidth("\x8A"), 103);
    EXPECT_EQ(canvas_->TextWidth("\x8A\xBF"), 100);
    struct Case {
        std::string text;
        int partitionWidth;
        int firstRowBytes;
    };
    const Case cases[] = {
        // Its probe of 6 bytes measures 353 against a room of 352; 7 bytes would fit.
        {"\x8A\xBF"
         "aaa\x8A\xBF"
         "a\x8A\xBF\x8A\xBF",
         351, 5},
        // 20 characters would fit the room of 2000; the bisection stops at 19.
        {[] {
             std::string line;
             for (int i = 0; i < 30; ++i) {
                 line += "\x8A\xBF";
             }
             return line;
         }(),
         1999, 38},
    };
    ASSERT_EQ(Probe::FTabSize(*box_), 8);
    ASSERT_EQ(Probe::FLineNumber(*box_), 0);
    for (const Case& c : cases) {
        NewSurface();
        const TRect column{0, 0, c.partitionWidth, 108 - 1};
        box_->LayoutPage(*canvas_, c.text.c_str(), column, 1, false);
        const auto rows = DrawnRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0].size(), static_cast<std::size_t>(c.firstRowBytes)) << c.partitionWidth;
        const auto designRows = design_rows::DesignRowsOf(c.text, WholeStringWidth(), c.partitionWidth + 1, 8, 1);
        ASSERT_EQ(designRows.size(), 1u);
        EXPECT_EQ(designRows[0].text, rows[0]) << c.partitionWidth;
    }
}

TEST_F(QtLayoutTest, ALeadByteAtTheEndIsLaidOutAsOneCharacter)
{
    const std::string text = "ab\x81\r\ncd\x81";
    EXPECT_EQ(box_->LayoutPage(*canvas_, text.c_str(), PageColumn(), 1, false), std::make_pair(8, 2));
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"ab\x81", "cd\x81"}));
}

// Random bytes (control characters, bytes that are no character, lead bytes without their
// trail) as code page 932 text, in the settings where pages once were cut that their own
// drawing then refused: every page draws, printing sends every sheet, and the rows are those
// of the bisection over each whole source line, measured whole.
TEST_F(QtLayoutTest, RandomBytesGivePagesThatDrawWithTheBisectionsRows)
{
    // The bisection measures whole lines with Qt's shaping: only the first rows are compared.
    constexpr int kDesignRows = 100;
    std::uint32_t state = 7;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    std::string text;
    for (int line = 0; line < 400; ++line) {
        const std::uint32_t length = next(121);
        for (std::uint32_t index = 0; index < length; ++index) {
            char byte = static_cast<char>(1 + next(255));
            if (byte == '\n' || byte == '\r') {
                byte = ' ';
            }
            text.push_back(byte);
        }
        text.push_back('\n');
    }
    struct Settings {
        int partition;
        int points;
        int marginPercent;
    };
    for (const Settings settings :
         {Settings{16, 14, 10}, Settings{8, 10, 10}, Settings{3, 12, 0}, Settings{1, 9, 25}}) {
        SCOPED_TRACE("partition " + std::to_string(settings.partition) + ", " + std::to_string(settings.points) +
                     " points");
        TScriptedPrinter& printer = InstallPrinter(TScriptedPrinterMetrics{}, MakeQtTextDevice());
        auto box = std::make_unique<TPreviewBox>(nullptr);
        box->SetPrintOption(0);
        box->SetPartition(settings.partition);
        box->SetPartitionGap(10);
        box->SetPILeftMargin(settings.marginPercent);
        box->SetPITopMargin(settings.marginPercent);
        box->SetPIRightMargin(settings.marginPercent);
        box->SetPIBottomMargin(settings.marginPercent);
        TFont font = *box->GetFont();
        font.SetSize(settings.points);
        box->SetFont(&font);
        box->SetText(text);
        ASSERT_GT(box->GetPageCount(), 1);

        std::vector<std::string> drawnRows;
        for (int page = 1; page <= box->GetPageCount(); page += settings.partition) {
            std::unique_ptr<TMetafile> sheet;
            ASSERT_NO_THROW(sheet = box->MakeSheet(page)) << "sheet of page " << page;
            ASSERT_NE(sheet, nullptr);
            for (const TRecordedText& drawn : RecordedTexts(*sheet)) {
                drawnRows.push_back(drawn.Text);
            }
        }
        ASSERT_NO_THROW(box->Print());
        EXPECT_EQ(static_cast<int>(printer.Pages().size()), box->GetPaperCount());

        TMetafile picture;
        TMetafileCanvas surface(picture, Printer());
        Probe::PrepareSurfaceFont(*box, surface);
        const auto width = [&surface](std::string_view bytes) { return surface.TextWidth(bytes); };
        const std::vector<design_rows::TDesignRow> designRows =
            design_rows::DesignRowsOf(text, width, box->GetPartitionWidth() + 1, Probe::FTabSize(*box), kDesignRows);
        ASSERT_GE(drawnRows.size(), designRows.size());
        for (std::size_t row = 0; row < designRows.size(); ++row) {
            ASSERT_EQ(drawnRows[row], designRows[row].text) << "row " << row + 1;
        }
    }
}

} // namespace
