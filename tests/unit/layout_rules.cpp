// The pure rules of row layout: line-number field, line length, tab expansion, the fit search
// (against a plain bisection over the whole line) and the lead-byte step.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/TextDevice.h"
#include "preview/LayoutRules.h"

namespace {

// The bisection over the whole line, exactly as the layout rules state it.
int PlainBisection(int lineLength, const std::function<bool(int)>& fits)
{
    if (fits(lineLength)) {
        return lineLength;
    }
    int lo = 1;
    int hi = lineLength;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

TEST(LineNumberPrefix, FieldFormats)
{
    struct Case {
        int width;
        int row;
        const char* field;
    };
    const Case cases[] = {
        {0, 7, ""},
        {9, 7, ""},
        {-9, 7, ""},
        {INT_MIN, 7, ""},
        {4, 7, "   7: "},
        {-4, 7, "0007: "},
        {4, 12345, "2345: "},
        {-4, 12345, "2345: "},
        {1, 1, "1: "},
        {1, 10, "0: "},
        {-1, 3, "3: "},
        {8, 1, "       1: "},
        {-8, 1, "00000001: "},
        {-8, 123456789, "23456789: "},
        {3, 1000, "000: "},
        {-2, 5, "05: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineNumberPrefix(c.width, c.row), c.field) << "width " << c.width << ", row " << c.row;
    }
}

TEST(LineLength, OnlyCrLfAndNulEndALine)
{
    struct Case {
        std::string text;
        int length;
    };
    const Case cases[] = {
        {"", 0},
        {"\r\nabc", 0},
        {"abc\r\ndef", 3},
        {"a\rb\nc\n\rd", 8}, // lone CR, lone LF and LF CR are ordinary bytes
        {"abc\r", 4},        // a CR at the end of the text
        {std::string("ab\0cd", 5), 2},
        {"\x82\xA0\r\n", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineLength(c.text.c_str()), c.length) << c.text;
        EXPECT_EQ(LineLengthUpTo(c.text.c_str(), 2), std::min(c.length, 2)) << c.text;
    }
    EXPECT_EQ(LineLength(nullptr), 0);
    EXPECT_EQ(LineLengthUpTo(nullptr, 5), 0);
    EXPECT_EQ(LineLengthUpTo("abc", 0), 0);
}

TEST(ExpandTabs, TabStopsFromTheStartOfTheGivenBytes)
{
    struct Case {
        std::string bytes;
        int tabSize;
        std::string expanded;
    };
    const Case cases[] = {
        {"ab\tc", 4, "ab  c"},
        {"abcd\te", 4, "abcd    e"}, // at a tab stop: a whole tab's width
        {"ab\t", 4, "ab "},          // the last byte: one space
        {"\t", 8, " "},
        {"a\tb\tc", 0, "abc"}, // tab size 0: tabs vanish
        {"\t\tx", 3, "      x"},
        {"\x8A\xBF\tx", 4, "\x8A\xBF  x"}, // a double-byte character is two columns
        {"a\tb", 32, "a" + std::string(31, ' ') + "b"},
        {"a\tb", 1, "a b"},
        {"", 8, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandTabs(c.bytes, c.tabSize), c.expanded) << c.bytes << " with tab size " << c.tabSize;
    }
}

TEST(LeadByteStep, MovesOnlyALeadByteWhoseTrailFollowsInTheLine)
{
    struct Case {
        std::string line;
        int k;
        int lineLength;
        int result;
    };
    const Case cases[] = {
        {"ab\x8A\xBF", 3, 4, 2}, // 漢 cut after its lead byte
        {"ab\x8A\xBF", 4, 4, 4}, // whole character
        {"ab\x81", 3, 3, 3},     // lead byte that ends the line stays
        {"ab\x81\r\n", 3, 3, 3},
        {"\x81\x81\x81", 2, 3, 2},     // 0x81 0x81 is one character: the row ends after it
        {"\x81\x81\x81\x81", 3, 4, 2}, // the third 0x81 starts the second character
        {"\x8A\xBF"
         "a",
         1, 3, 0}, // a row that would hold only a cut lead byte
        {"abc", 2, 3, 2},
        {"abc", 0, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LeadByteStep(c.line.c_str(), c.k, c.lineLength), c.result) << c.line << " k=" << c.k;
    }
}

// Widths of candidates as the fixed-pitch device gives them after tab expansion: 50 per
// single byte, 100 per double-byte character, a cut-off lead byte 50.
class FixedPitchLine {
public:
    FixedPitchLine(std::string line, int tabSize) : line_(std::move(line)), tabSize_(tabSize)
    {
        font_.SetPixelsPerInch(600);
        font_.SetSize(12);
    }
    int Width(int bytes) const
    {
        return device_.TextExtent(font_, ExpandTabs(std::string_view(line_).substr(0, bytes), tabSize_)).cx;
    }
    int Length() const { return static_cast<int>(line_.size()); }

private:
    std::string line_;
    int tabSize_;
    TFont font_;
    TFixedPitchTextDevice device_;
};

TEST(FitSearch, MatchesThePlainBisectionOnATableOfCases)
{
    struct Case {
        std::string line;
        int room;
    };
    const Case cases[] = {
        {"", 100},
        {"a", 10}, // one byte wider than the room is taken anyway
        {"ab", 10},
        {"abcd", 200}, // width equal to the room fits
        {"abcde", 200},
        {"abcdefghijklmnopqrstuvwxyz", 200},
        {"\x8A\xBF\x8A\xBF\x8A\xBF", 250},
        {"a\x8A\xBF\x8A\xBF", 200},
        {"a\tb\tc\td", 300},
        {"\t\t\t\t", 399},
        {std::string(1000, 'x'), 4048},
    };
    for (const Case& c : cases) {
        for (int tabSize : {0, 4, 8}) {
            const FixedPitchLine line(c.line, tabSize);
            const auto fits = [&](int j) { return line.Width(j) <= c.room; };
            const int expected = PlainBisection(line.Length(), fits);
            for (int guess : {-5, 0, 1, 2, 3, 7, 40, 81, 5000}) {
                EXPECT_EQ(FitSearch(line.Length(), guess, fits), expected)
                    << c.line << " room " << c.room << " tab size " << tabSize << " guess " << guess;
            }
        }
    }
}

TEST(FitSearch, MatchesThePlainBisectionOnRandomLinesWithTabs)
{
    std::mt19937 random(20240607);
    const std::string alphabet[] = {"a", "Z", " ", "\t", "\x8A\xBF", "\x82\xA0", "\x81"};
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text;
        const int pieces = std::uniform_int_distribution<int>(0, 120)(random);
        for (int i = 0; i < pieces; ++i) {
            text += alphabet[std::uniform_int_distribution<std::size_t>(0, std::size(alphabet) - 1)(random)];
        }
        const int tabSize = std::uniform_int_distribution<int>(0, 12)(random);
        const int room = std::uniform_int_distribution<int>(1, 3000)(random);
        const int guess = std::uniform_int_distribution<int>(-2, 300)(random);
        const FixedPitchLine line(text, tabSize);
        const auto fits = [&](int j) { return line.Width(j) <= room; };
        const auto checkedFits = [&](int j) {
            EXPECT_GE(j, 1);
            EXPECT_LE(j, line.Length());
            return fits(j);
        };
        ASSERT_EQ(FitSearch(line.Length(), guess, checkedFits), PlainBisection(line.Length(), fits))
            << "line of " << line.Length() << " bytes, tab size " << tabSize << ", room " << room << ", guess "
            << guess;
    }
}

TEST(FitSearch, StaysInsideTheLineWhateverTheWidthsDo)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        const int length = std::uniform_int_distribution<int>(0, 500)(random);
        const int guess = std::uniform_int_distribution<int>(-10, 1000)(random);
        const auto fits = [&](int j) {
            EXPECT_GE(j, 1);
            EXPECT_LE(j, length);
            return std::bernoulli_distribution(0.5)(random);
        };
        const int k = FitSearch(length, guess, fits);
        EXPECT_GE(k, length == 0 ? 0 : 1);
        EXPECT_LE(k, length);
    }
}

TEST(FitSearch, CostFollowsTheRowNotTheRestOfTheLine)
{
    // A line of 10 million bytes whose rows hold 80: every probe and every look at the line
    // stays near the row.
    const int lineLength = 10'000'000;
    const int rowBytes = 80;
    for (int guess : {80, 81, 40, 160, 1}) {
        int longestProbe = 0;
        int probes = 0;
        int furthestLook = 0;
        const auto lengthUpTo = [&](int limit) {
            furthestLook = std::max(furthestLook, limit);
            return std::min(lineLength, limit);
        };
        const auto fits = [&](int j) {
            longestProbe = std::max(longestProbe, j);
            ++probes;
            return j <= rowBytes;
        };
        EXPECT_EQ(FitSearchBounded(lengthUpTo, guess, fits), rowBytes);
        EXPECT_LE(longestProbe, 2 * std::max(guess, rowBytes) + 1) << "guess " << guess;
        EXPECT_LE(furthestLook, 2 * std::max(guess, rowBytes) + 1) << "guess " << guess;
        EXPECT_LE(probes, 16) << "guess " << guess;
        if (guess == rowBytes) {
            EXPECT_EQ(probes, 2) << "a row as long as the previous one costs two measurements";
        }
    }
}

} // namespace
