// Row and page layout (LayoutPage, LayoutRow) on a recording surface over a scripted 600 dpi
// printer. With the fixed-pitch device a row is 100 pixels high, "漢" 100 wide and a single
// byte 50, so a column of n half-width characters is n × 50 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "preview/LayoutRules.h"
#include "tests/support/DesignRows.h"
#include "tests/support/LayoutFixture.h"

namespace {

using Rows = std::vector<std::string>;

const std::string kKan = "\x8A\xBF"; // 漢
const std::string kJi = "\x8E\x9A";  // 字
const std::string kA = "\x88\x9F";   // 亜, made wide by TWideGlyphDevice

// Fixed pitch, except that "W" and "亜" are 300 pixels wide: glyphs wider than a narrow room.
class TWideGlyphDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        const int em = font.EmPixels();
        int width = 0;
        for (std::size_t i = 0; i < bytes.size();) {
            if (IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) {
                width += bytes.substr(i, 2) == kA ? 3 * em : em;
                i += 2;
            } else {
                width += bytes[i] == 'W' ? 3 * em : em / 2;
                i += 1;
            }
        }
        return {width, em};
    }
};

// Fixed pitch, except that a space is a quarter of the em wide, as in a proportional font.
class TNarrowSpaceDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        const int em = font.EmPixels();
        int width = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (IsCp932LeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) {
                width += em;
                ++i;
            } else {
                width += bytes[i] == ' ' ? em / 4 : em / 2;
            }
        }
        return {width, em};
    }
};

// Fixed pitch, counting what the layout measures.
struct TMeasureCount {
    long long measuredBytes = 0;
    std::size_t longestMeasured = 0;
};
class TCountingDevice final : public TTextDevice {
public:
    explicit TCountingDevice(std::shared_ptr<TMeasureCount> count) : count_(std::move(count)) {}
    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        count_->measuredBytes += static_cast<long long>(bytes.size());
        count_->longestMeasured = std::max(count_->longestMeasured, bytes.size());
        return fixed_.TextExtent(font, bytes);
    }

private:
    std::shared_ptr<TMeasureCount> count_;
    TFixedPitchTextDevice fixed_;
};

TEST_F(LayoutTest, NothingToLayOut)
{
    EXPECT_EQ(Page("", Column(10, 5)), std::make_pair(0, 0));
    EXPECT_EQ(Box().LayoutPage(Surface(), nullptr, Column(10, 5), 1, false), std::make_pair(0, 0));
    EXPECT_EQ(Box().LayoutRow(Surface(), "", Column(10, 5), 1, 1, false), 0);
    EXPECT_EQ(Box().LayoutRow(Surface(), nullptr, Column(10, 5), 1, 1, false), 0);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(LayoutTest, ARectangleHoldsItsWholeRowsOnly)
{
    const std::string text = "a\r\nb\r\nc\r\nd\r\n";
    struct Case {
        TRect rect;
        std::pair<int, int> result;
    };
    const Case cases[] = {
        {TRect{0, 0, 499, 299}, {9, 3}},     // exactly 3 rows high
        {TRect{0, 0, 499, 298}, {6, 2}},     // one pixel short of 3 rows
        {TRect{0, 0, 499, 98}, {0, 0}},      // lower than one row
        {TRect{0, 1000, 499, 1299}, {9, 3}}, // the height counts, not the position
        {TRect{0, 0, 499, 9999}, {12, 4}},   // the text ends first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Page(text, c.rect), c.result) << c.rect.Top << ".." << c.rect.Bottom;
    }
    // A row outside the rectangle's bands is never placed.
    EXPECT_EQ(Box().LayoutRow(Surface(), "abc", TRect{0, 0, 499, 299}, 4, 1, true), 0);
    EXPECT_EQ(Box().LayoutRow(Surface(), "abc", TRect{0, 0, 499, 299}, 0, 1, true), 0);
    EXPECT_EQ(Box().LayoutRow(Surface(), "abc", TRect{0, 0, 499, 299}, 3, 1, true), 3);
}

TEST_F(LayoutTest, LineEndsAreConsumedWithTheirRows)
{
    EXPECT_EQ(Box().LayoutRow(Surface(), "\r\nx", Column(10, 5), 1, 1, true), 2) << "an empty line";
    EXPECT_EQ(Box().LayoutRow(Surface(), "abc\r\ndef", Column(10, 5), 1, 1, true), 5);
    EXPECT_EQ(Box().LayoutRow(Surface(), "def", Column(10, 5), 1, 1, true), 3) << "the end of the text";

    EXPECT_EQ(Page("\r\n\r\nabc\r\ndef", Column(10, 5), 1, false), std::make_pair(12, 4));
    EXPECT_EQ(DrawnTexts(), (Rows{"", "", "abc", "def"}));

    NewSurface();
    // Lone CR, lone LF and LF CR are ordinary bytes of one line.
    EXPECT_EQ(Page("a\rb\nc\n\rd", Column(10, 5), 1, false), std::make_pair(8, 1));
    EXPECT_EQ(DrawnTexts(), (Rows{"a\rb\nc\n\rd"}));
}

TEST_F(LayoutTest, LongLinesWrapIntoNumberedRowsAtTheirPlaces)
{
    Probe::FLineNumber(Box()) = 2; // "NN: " takes 4 × 50 pixels of the row
    const TRect rect{30, 40, 30 + 8 * 50 - 1, 40 + 10 * 100 - 1};
    EXPECT_EQ(Page("abcdefghij\r\nk", rect, 9, false), std::make_pair(13, 4));
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 4u);
    const Rows expected{" 9: abcd", "10: efgh", "11: ij", "12: k"};
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].Text, expected[i]);
        EXPECT_EQ(drawn[i].X, 30);
        EXPECT_EQ(drawn[i].Y, 40 + static_cast<int>(i) * 100);
    }

    NewSurface();
    Probe::FLineNumber(Box()) = -4;
    Page("x", Column(20, 2), 7, false);
    Page("x", Column(20, 2), 12345, false);
    Probe::FLineNumber(Box()) = 4;
    Page("x", Column(20, 2), 7, false);
    EXPECT_EQ(DrawnTexts(), (Rows{"0007: x", "2345: x", "   7: x"}));
}

TEST_F(LayoutTest, EachRowsLineNumberFieldIsMeasuredForItsOwnNumber)
{
    // Spaces 25 pixels, digits and colon 50: "   9: " is 200 pixels wide and "  10: " 225, so in
    // a column of 450 pixels row 9 has room for 5 bytes and rows 10 and 11 for 4.
    Build(std::make_unique<TNarrowSpaceDevice>());
    Probe::FLineNumber(Box()) = 4;
    EXPECT_EQ(Page("abcdefghijklm", TRect{0, 0, 449, 299}, 9, false), std::make_pair(13, 3));
    EXPECT_EQ(DrawnTexts(), (Rows{"   9: abcde", "  10: fghi", "  11: jklm"}));
}

TEST_F(LayoutTest, DoubleByteCharactersAreNeverSplitAtTheRightEdge)
{
    struct Case {
        std::string text;
        int columnBytes;
        Rows rows;
    };
    const Case cases[] = {
        {"ab" + kKan + kKan, 5, {"ab" + kKan, kKan}}, // "ab漢" plus a cut lead byte would fit 250
        {"abc" + kKan, 4, {"abc", kKan}},
        {kKan + kJi + kKan, 2, {kKan, kJi, kKan}}, // a room of exactly one full-width character
        {"a" + kKan + "b", 2, {"a", kKan, "b"}},
    };
    for (const Case& c : cases) {
        NewSurface();
        const auto result = Page(c.text, Column(c.columnBytes, 10), 1, false);
        EXPECT_EQ(result.first, static_cast<int>(c.text.size()));
        EXPECT_EQ(DrawnTexts(), c.rows);
    }
}

TEST_F(LayoutTest, AColumnNarrowerThanOneFullWidthCharacterHoldsNoRow)
{
    EXPECT_EQ(Page("abc", Column(1, 5)), std::make_pair(0, 0));
    Probe::FLineNumber(Box()) = 8; // the field takes 10 × 50 pixels
    EXPECT_EQ(Page("abc", Column(11, 5)), std::make_pair(0, 0));
    EXPECT_EQ(Page("abc", Column(12, 5)), std::make_pair(3, 2));
}

TEST_F(LayoutTest, ATooWideSingleByteIsTakenAndATooWideDoubleByteEndsThePage)
{
    Build(std::make_unique<TWideGlyphDevice>());
    EXPECT_EQ(Page("Wab", Column(2, 5), 1, false), std::make_pair(3, 2));
    EXPECT_EQ(DrawnTexts(), (Rows{"W", "ab"}));
    NewSurface();
    EXPECT_EQ(Page("a" + kA + "b", Column(2, 5), 1, false), std::make_pair(1, 1));
    EXPECT_EQ(DrawnTexts(), (Rows{"a"}));
}

TEST_F(LayoutTest, ALeadByteThatEndsItsLineIsACharacterOfItsRow)
{
    struct Case {
        std::string text;
        int columnBytes;
        std::pair<int, int> result;
        Rows rows;
    };
    const Case cases[] = {
        {"ab\x81", 10, {3, 1}, {"ab\x81"}},
        {"ab\x81\r\ncd", 10, {7, 2}, {"ab\x81", "cd"}},
        {"\x81", 10, {1, 1}, {"\x81"}},
        {"\x81\r\n\x81\r\n", 10, {6, 2}, {"\x81", "\x81"}},
        {"ab\x81", 2, {3, 2}, {"ab", "\x81"}}, // the row that begins with it
        {"ab" + kKan + "\x81", 3, {5, 2}, {"ab", kKan + "\x81"}},
    };
    for (const Case& c : cases) {
        NewSurface();
        EXPECT_EQ(Page(c.text, Column(c.columnBytes, 10), 1, false), c.result) << c.text;
        EXPECT_EQ(DrawnTexts(), c.rows) << c.text;
    }
}

TEST_F(LayoutTest, TabsExpandFromEachRowsStart)
{
    struct Case {
        int tabSize;
        std::string text;
        int columnBytes;
        Rows rows;
    };
    const Case cases[] = {
        {4, "ab\tc", 10, {"ab  c"}},
        {4, "ab\tcd", 3, {"ab ", "cd"}},         // a tab that ends its row is one space
        {4, "abcdef\tg", 5, {"abcde", "f   g"}}, // the continuation row counts from its start
        {0, "a\tb\t", 10, {"ab"}},
        {8, "\t\tx", 20, {std::string(16, ' ') + "x"}},
    };
    for (const Case& c : cases) {
        NewSurface();
        Probe::FTabSize(Box()) = c.tabSize;
        Page(c.text, Column(c.columnBytes, 10), 1, false);
        EXPECT_EQ(DrawnTexts(), c.rows) << c.text << " with tab size " << c.tabSize;
    }
}

// A one-pixel font in the widest rectangle: the row's first guess is the largest byte count
// there is, and the line still comes out whole.
TEST_F(LayoutTest, AOnePixelFontInTheWidestRectangle)
{
    Surface().Font().SetHeight(-1);
    const TRect widest{INT_MIN, 0, INT_MAX, 10};
    EXPECT_EQ(Box().LayoutRow(Surface(), "abc \x8A\xBF\r\nd", widest, 1, 1, false), 8);
    EXPECT_EQ(Box().LayoutPage(Surface(), "abc\r\n\x8A\xBF", widest, 1, true), std::make_pair(7, 2));
}

TEST_F(LayoutTest, ANulEndsTheLayout)
{
    EXPECT_EQ(Page(std::string("abc\0def", 7), Column(10, 5)), std::make_pair(3, 1));
    EXPECT_EQ(Page(std::string("abc\r\n\0def", 9), Column(10, 5)), std::make_pair(5, 1));
    EXPECT_EQ(Page(std::string("abcdef\0ghij", 11), Column(2, 9)), std::make_pair(6, 3));
}

// The rows of a text by the layout rules with the plain bisection over each whole line and
// the lead-byte step: what LayoutPage must reproduce with its own fit search.
Rows ReferenceRows(const std::string& text, int roomPixels, int tabSize, int maxRows)
{
    TFont font;
    font.SetPixelsPerInch(600);
    font.SetSize(12);
    const TFixedPitchTextDevice device;
    Rows rows;
    for (const auto& row : design_rows::DesignRowsOf(
             text, [&](std::string_view bytes) { return device.TextExtent(font, bytes).cx; }, roomPixels, tabSize,
             maxRows)) {
        rows.push_back(row.text);
    }
    return rows;
}

TEST_F(LayoutTest, RowsMatchTheWholeLineBisectionOnRandomTexts)
{
    std::mt19937 random(4711);
    const std::string pieces[] = {"a", "b", " ", "\t", kKan, kJi, "\x81", "\r\n", "\r", "\n", "\xA6"};
    for (int trial = 0; trial < 400; ++trial) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 400)(random);
        for (int i = 0; i < count; ++i) {
            const auto pick = std::uniform_int_distribution<std::size_t>(0, std::size(pieces) + 3)(random);
            text += pick < std::size(pieces) ? pieces[pick] : std::string("x");
        }
        const int columnBytes = std::uniform_int_distribution<int>(2, 40)(random);
        const int tabSize = std::uniform_int_distribution<int>(0, 9)(random);
        Probe::FTabSize(Box()) = tabSize;
        NewSurface();
        const auto result = Page(text, Column(columnBytes, 1000), 1, false);
        const Rows expected = ReferenceRows(text, columnBytes * 50, tabSize, 1000);
        ASSERT_EQ(DrawnTexts(), expected) << "trial " << trial << ", column of " << columnBytes << " bytes";
        EXPECT_EQ(result.second, static_cast<int>(expected.size()));
        EXPECT_EQ(Page(text, Column(columnBytes, 1000), 1, true), result) << "measuring gives what drawing gives";
    }
}

TEST_F(LayoutTest, MeasuringAndDrawingGiveTheSameCountsPageAfterPage)
{
    Probe::FLineNumber(Box()) = -3;
    Probe::FTabSize(Box()) = 4;
    std::string text;
    for (int line = 0; line < 60; ++line) {
        text += std::string(static_cast<std::size_t>(line % 17), 'x') + "\t" + kKan + kJi + "ab" + kKan;
        text += line % 5 == 0 ? "\x81" : "";
        text += "\r\n";
    }
    const TRect rect = Column(14, 7);
    std::size_t position = 0;
    int firstRow = 1;
    int pages = 0;
    while (position < text.size()) {
        NewSurface();
        const char* pageStart = text.c_str() + position;
        const auto measured = Box().LayoutPage(Surface(), pageStart, rect, firstRow, true);
        EXPECT_TRUE(Drawn().empty());
        const auto drawn = Box().LayoutPage(Surface(), pageStart, rect, firstRow, false);
        ASSERT_EQ(measured, drawn) << "page " << pages + 1;
        ASSERT_GT(measured.first, 0);
        EXPECT_EQ(static_cast<int>(Drawn().size()), measured.second);
        const std::string digits = std::to_string(firstRow % 1000);
        EXPECT_EQ(Drawn().front().Text.substr(0, 5), std::string(3 - digits.size(), '0') + digits + ": ");
        position += static_cast<std::size_t>(measured.first);
        firstRow += measured.second;
        ++pages;
    }
    EXPECT_GT(pages, 5);
    EXPECT_EQ(position, text.size());
}

TEST_F(LayoutTest, TheCostOfARowFollowsTheRowNotTheRestOfItsLine)
{
    const auto count = std::make_shared<TMeasureCount>();
    Build(std::make_unique<TCountingDevice>(count));
    std::string oneLine;
    for (int i = 0; i < 200'000; ++i) {
        oneLine += i % 3 == 0 ? kKan : "ab";
    }
    const TRect rect = Column(81, 55);
    std::size_t position = 0;
    int rows = 0;
    while (position < oneLine.size()) {
        const auto page = Box().LayoutPage(Surface(), oneLine.c_str() + position, rect, rows + 1, true);
        ASSERT_GT(page.first, 0);
        position += static_cast<std::size_t>(page.first);
        rows += page.second;
    }
    EXPECT_LE(count->longestMeasured, 2u * 81u + 2u);
    EXPECT_LE(count->measuredBytes, 4LL * static_cast<long long>(oneLine.size()))
        << "measured per byte laid out: " << static_cast<double>(count->measuredBytes) / oneLine.size();
}

TEST_F(LayoutTest, AnyBytesLayOutWithoutReadingPastTheText)
{
    std::mt19937 random(99);
    for (int trial = 0; trial < 200; ++trial) {
        const int length = std::uniform_int_distribution<int>(0, 3000)(random);
        std::string bytes;
        for (int i = 0; i < length; ++i) {
            bytes.push_back(static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random)));
        }
        if (trial % 4 == 0 && length > 0) {
            bytes[static_cast<std::size_t>(length / 2)] = '\0';
        }
        Probe::FLineNumber(Box()) = trial % 9 - 4;
        Probe::FTabSize(Box()) = trial % 33;
        // An exact-size heap copy: a read past its end is caught by the address sanitizer run.
        const auto copy = std::make_unique<char[]>(bytes.size() + 1);
        std::copy(bytes.begin(), bytes.end(), copy.get());
        copy[bytes.size()] = '\0';
        const std::size_t end = std::string_view(copy.get()).size();
        std::size_t position = 0;
        int pages = 0;
        const int columnBytes = std::uniform_int_distribution<int>(2, 30)(random);
        const TRect rect = Column(columnBytes, 4);
        const int lineNumberWidth = std::abs(Probe::FLineNumber(Box()));
        const int fieldBytes = lineNumberWidth == 0 ? 0 : lineNumberWidth + 2;
        // Without room for one full-width character after the field no row is placed at all.
        const bool rowsFit = (columnBytes - fieldBytes) * 50 >= 100;
        while (true) {
            const auto page = Box().LayoutPage(Surface(), copy.get() + position, rect, 1, trial % 2 == 0);
            if (page.first == 0) {
                break;
            }
            position += static_cast<std::size_t>(page.first);
            ASSERT_LE(position, end);
            ASSERT_LT(++pages, 100000);
        }
        EXPECT_EQ(position, rowsFit ? end : 0)
            << "valid or not, every byte before the NUL goes into a row (trial " << trial << ")";
    }
}

} // namespace
