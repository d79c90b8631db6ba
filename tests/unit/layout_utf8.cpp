// Rows of UTF-8 text on the fixed-pitch device (row 100 pixels high, a character of one column
// 50 pixels wide, of two columns 100, of none 0): rows end between grapheme clusters, tabs
// count columns, ill-formed bytes are characters of one byte, and the same Japanese text breaks
// at the same characters as in code page 932.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Utf8Text.h"
#include "preview/LayoutRules.h"
#include "tests/support/LayoutFixture.h"

namespace {

using Rows = std::vector<std::string>;

class Utf8LayoutTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        UseCodePage(TCodePage::cpUtf8);
    }
    void UseCodePage(TCodePage codePage)
    {
        Box().SetCodePage(codePage);
        NewSurface();
    }
    // The rows of `text` in a column `halfWidths` half-width characters wide.
    Rows RowsOf(const std::string& text, int halfWidths, int rows = 50)
    {
        NewSurface();
        Page(text, Column(halfWidths, rows), 1, false);
        return DrawnTexts();
    }
};

TEST_F(Utf8LayoutTest, TheSurfaceReadsTheTextInTheBoxsCodePage)
{
    EXPECT_EQ(Surface().Font().Charset(), UTF8_CHARSET);
    EXPECT_EQ(Surface().TextWidth("漢"), 100);
    EXPECT_EQ(Surface().TextWidth("é"), 50);
    UseCodePage(TCodePage::cp932);
    EXPECT_NE(Surface().Font().Charset(), UTF8_CHARSET);
    EXPECT_EQ(Surface().TextWidth("é"), 100) << "two bytes of code page 932";
}

TEST_F(Utf8LayoutTest, RowsEndBetweenClustersNeverInsideOne)
{
    struct Case {
        const char* name;
        std::string text;
        int halfWidths;
        Rows rows;
    };
    const std::string eAcute = "e\u0301"; // decomposed: a base and its combining mark
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one ZWJ sequence
    const std::string japan = "\U0001F1EF\U0001F1F5";                        // a flag: two regional indicators
    const Case cases[] = {
        {"ascii as in code page 932", "abcdefg", 3, {"abc", "def", "g"}},
        {"precomposed", "ééééé", 2, {"éé", "éé", "é"}},
        {"combining marks take no room", eAcute + eAcute + eAcute + "x", 2, {eAcute + eAcute, eAcute + "x"}},
        {"several marks on one base", "a\u0301\u0323\u0302bc", 2, {"a\u0301\u0323\u0302b", "c"}},
        {"ZWJ sequence taken whole", "a" + family + "b", 3, {"a", family, "b"}},
        {"flags pair their indicators", japan + japan + japan, 3, {japan, japan, japan}},
        {"variation selector stays", "a\u2764\uFE0Fb", 2, {"a\u2764\uFE0F", "b"}},
        {"Hangul jamo form one syllable", "\u1100\u1161\u11A8\u1100\u1161", 3, {"\u1100\u1161\u11A8", "\u1100\u1161"}},
        {"ill-formed bytes are one character each",
         "a\xFF\xE6\xBC"
         "b",
         2,
         {"a\xFF", "\xE6\xBC", "b"}},
        {"a lone continuation byte", "\x80\x80\x80", 2, {"\x80\x80", "\x80"}},
        {"wide characters", "日本語の", 4, {"日本", "語の"}},
        {"wide character that does not fit after narrow ones", "ab日", 3, {"ab", "日"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowsOf(c.text, c.halfWidths), c.rows) << c.name;
    }
}

TEST_F(Utf8LayoutTest, ANarrowColumnNeverStartsARowWithWhatJoinsTheCharacterBefore)
{
    const std::string text = "e\u0301\u0302 \U0001F469\U0001F3FD\u200D\U0001F4BB \U0001F1EB\U0001F1F7\U0001F1EF"
                             "\U0001F1F5 \u2764\uFE0F Vie\u0323\u0302t nam \u0915\u094D\u0937 a\u200Db";
    for (int halfWidths = 2; halfWidths <= 9; ++halfWidths) {
        std::string joined;
        for (const std::string& row : RowsOf(text, halfWidths, 100)) {
            ASSERT_FALSE(row.empty());
            joined += row;
            const TUtf8Character first = Utf8CharacterAt(row, 0);
            const char32_t codePoint = first.codePoint;
            EXPECT_FALSE(codePoint >= 0x300 && codePoint <= 0x36F) << "combining mark starts " << row;
            EXPECT_NE(codePoint, 0x200Du) << row;
            EXPECT_FALSE(codePoint >= 0xFE00 && codePoint <= 0xFE0F) << row;
            EXPECT_FALSE(codePoint >= 0x1F3FB && codePoint <= 0x1F3FF) << row;
            EXPECT_NE(codePoint, 0x94Du) << row;
            // A row that begins with a regional indicator begins a flag: its byte offset in
            // the run of indicators is even.
            if (codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF) {
                const std::size_t runStart = text.find("\U0001F1EB");
                const std::size_t at = joined.size() - row.size();
                EXPECT_EQ((at - runStart) / 4 % 2, 0u) << "second half of a flag starts " << row;
            }
        }
        EXPECT_EQ(joined, text) << halfWidths;
    }
}

TEST_F(Utf8LayoutTest, AClusterWiderThanTheRowIsTakenWholeRatherThanSplit)
{
    // Three wide emoji joined by ZWJ are one cluster of six columns, 300 pixels; the row has
    // room for 100.
    const std::string wide = "\U0001F469\u200D\U0001F469\u200D\U0001F469";
    const Rows rows = RowsOf(wide + "a", 2);
    EXPECT_EQ(rows, (Rows{wide, "a"}));
}

TEST_F(Utf8LayoutTest, TabsCountColumnsSoTheyExpandAsInCodePage932)
{
    EXPECT_EQ(ExpandTabs("日\tx", 4, TCodePage::cpUtf8), "日  x");
    EXPECT_EQ(ExpandTabs("é\tx", 4, TCodePage::cpUtf8), "é   x");
    EXPECT_EQ(ExpandTabs("e\u0301\tx", 4, TCodePage::cpUtf8), "e\u0301   x");
    EXPECT_EQ(ExpandTabs("\xFF\tx", 4, TCodePage::cpUtf8), "\xFF   x");
    EXPECT_EQ(ExpandTabs("é\tx", 4, TCodePage::cp932), "é  x") << "two bytes, two columns";
    const std::string japanese = "日本\t語\tです。\ttab";
    EXPECT_EQ(Cp932ToUtf8(ExpandTabs(Utf8ToCp932(japanese), 8)), ExpandTabs(japanese, 8, TCodePage::cpUtf8));

    Probe::FTabSize(Box()) = 4;
    EXPECT_EQ(RowsOf("日\té\tx", 20), (Rows{"日  é   x"}));
}

// Japanese text of double-byte characters, half-width katakana and ASCII, with tabs, line
// numbers and long lines: code page 932 and UTF-8 break the rows after the same characters.
TEST_F(Utf8LayoutTest, TheSameJapaneseTextBreaksAtTheSameCharactersInBothCodePages)
{
    std::string utf8;
    const std::string pieces[] = {"吾輩は猫である。", "名前はまだ無い。", "ｶﾀｶﾅ", "\t", "ASCII text ", "〓", "、"};
    for (int index = 0; index < 400; ++index) {
        utf8 += pieces[(index * 7 + index / 3) % 7];
        if (index % 37 == 36) {
            utf8 += "\r\n";
        }
    }
    Probe::FLineNumber(Box()) = 3;
    for (const int halfWidths : {9, 17, 40}) {
        UseCodePage(TCodePage::cpUtf8);
        const Rows utf8Rows = RowsOf(utf8, halfWidths, 400);
        UseCodePage(TCodePage::cp932);
        Rows cp932Rows;
        for (const std::string& row : RowsOf(Utf8ToCp932(utf8), halfWidths, 400)) {
            cp932Rows.push_back(Cp932ToUtf8(row));
        }
        EXPECT_EQ(utf8Rows, cp932Rows) << halfWidths;
        EXPECT_GT(utf8Rows.size(), 20u);
    }
}

TEST_F(Utf8LayoutTest, TheCodePageIsAPropertyThatLaysTheTextOutAgain)
{
    UseCodePage(TCodePage::cp932);
    EXPECT_EQ(TPreviewBox(nullptr).GetCodePage(), TCodePage::cp932) << "the designed default";
    std::string text;
    for (int line = 0; line < 100; ++line) {
        for (int index = 0; index < 200; ++index) {
            text += "é";
        }
        text += "\r\n";
    }
    Box().SetText(text);
    const int cp932Pages = Box().GetPageCount();
    Box().SetCodePage(TCodePage::cpUtf8);
    EXPECT_EQ(Box().GetCodePage(), TCodePage::cpUtf8);
    const int utf8Pages = Box().GetPageCount();
    EXPECT_LT(utf8Pages, cp932Pages) << "é is one column in UTF-8, two bytes in code page 932";
    Box().SetCodePage(static_cast<TCodePage>(7));
    EXPECT_EQ(Box().GetCodePage(), TCodePage::cpUtf8) << "a value outside the range is ignored";
    Box().SetCodePage(TCodePage::cp932);
    EXPECT_EQ(Box().GetPageCount(), cp932Pages);
    EXPECT_EQ(Box().GetText(), text) << "the text stays the bytes it is";
}

TEST_F(Utf8LayoutTest, TheFileNamesExtensionIsFoundInTheBoxsCodePage)
{
    // "ノ" is E3 83 8E: read as code page 932, E3 83 is one character and 8E takes the "." as
    // its trail byte.
    EXPECT_EQ(Probe::TabSizeForFileName("ノ.c", TCodePage::cpUtf8), 4);
    EXPECT_EQ(Probe::TabSizeForFileName("ノ.c", TCodePage::cp932), 8);
    EXPECT_EQ(ExtractFileName("フォルダ/ファイル.c", TCodePage::cpUtf8), "ファイル.c");
    EXPECT_EQ(ExtractFileExt("ノート.CPP", TCodePage::cpUtf8), ".CPP");
    EXPECT_EQ(LowerCaseAscii("ノート.CPP", TCodePage::cpUtf8), "ノート.cpp");
}

} // namespace
