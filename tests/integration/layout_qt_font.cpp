// Row layout with the real font engine: IPAGothic standing in for "ＭＳ ゴシック", 12 points at
// 600 pixels per inch, on the default A4 column of a scripted printer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "preview/Cp932Texts.h"
#include "preview/LayoutRules.h"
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

TEST_F(QtLayoutTest, MixedRowsBreakBetweenCharactersAndAsLateAsTheyFit)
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
        position += static_cast<std::size_t>(consumed);
        if (position < text.size()) {
            const std::size_t next = IsCp932LeadByte(static_cast<unsigned char>(text[position])) ? 2 : 1;
            EXPECT_GT(canvas_->TextWidth(ExpandTabs(row + text.substr(position, next), tabSize)), roomPixels)
                << "row " << rows << " could have taken its next character";
        }
    }
    EXPECT_GT(rows, 10);
    EXPECT_EQ(position, text.size());
}

TEST_F(QtLayoutTest, ALeadByteAtTheEndIsLaidOutAsOneCharacter)
{
    const std::string text = "ab\x81\r\ncd\x81";
    EXPECT_EQ(box_->LayoutPage(*canvas_, text.c_str(), PageColumn(), 1, false), std::make_pair(8, 2));
    EXPECT_EQ(DrawnRows(), (std::vector<std::string>{"ab\x81", "cd\x81"}));
}

} // namespace
