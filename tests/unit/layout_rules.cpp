// The pure rules of row layout: line-number field, line length, tab expansion, the fit search
// (against a plain bisection over the whole line) and the lead-byte step.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/TextDevice.h"
#include "preview/LayoutRules.h"
#include "tests/support/DesignRows.h"

namespace {

using design_rows::PlainBisection;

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

// Advances like the real font's where it dips: a double-byte character 100 pixels, a single
// byte 50, and a lead byte whose trail byte is cut off the replacement character, 102.5
// pixels, wider than the whole character. Widths are the rounded sums, as the fixed-pitch
// device's are.
class TDippingTextDevice final : public TTextDevice {
public:
    static constexpr std::int32_t kLoneLeadAdvance64 = 6560;

    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        std::vector<std::int32_t> advances64(bytes.size());
        CharacterAdvances(font, bytes, advances64.data());
        return TSize{RoundedAdvancePixels(std::accumulate(advances64.begin(), advances64.end(), std::int64_t{0})),
                     font.EmPixels()};
    }
    bool CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const override
    {
        ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t characterBytes) {
            if (characterBytes == 2) {
                advances64[offset] = font.EmPixels() * 64;
                advances64[offset + 1] = 0;
            } else {
                advances64[offset] = IsCp932LeadByte(static_cast<unsigned char>(bytes[offset]))
                                         ? kLoneLeadAdvance64
                                         : font.EmPixels() / 2 * 64;
            }
        });
        return true;
    }
};

// Widths of candidates as a device gives them after tab expansion.
class MeasuredLine {
public:
    MeasuredLine(std::string line, int tabSize, const TTextDevice& device)
        : line_(std::move(line)),
          tabSize_(tabSize),
          device_(device)
    {
        font_.SetPixelsPerInch(600);
        font_.SetSize(12);
    }
    int Width(int bytes) const
    {
        return device_.TextExtent(font_, ExpandTabs(std::string_view(line_).substr(0, bytes), tabSize_)).cx;
    }
    int Length() const { return static_cast<int>(line_.size()); }
    // Whether the first j bytes end after a whole character of the line.
    bool EndsCharacter(int bytes) const
    {
        bool ends = bytes == 0;
        ForEachCp932Character(line_, [&](std::size_t offset, std::size_t characterBytes) {
            ends = static_cast<int>(offset + characterBytes) == bytes;
            return static_cast<int>(offset + characterBytes) < bytes;
        });
        return ends;
    }

private:
    std::string line_;
    int tabSize_;
    const TTextDevice& device_;
    TFont font_;
};

// The layout's search: the reach from the guess, then the bisection below it.
int SearchWithReach(const MeasuredLine& line, int guess, const std::function<bool(int)>& fits)
{
    const int reach = FitReach(
        line.Length(), guess, [&](int j) { return line.EndsCharacter(j); }, fits);
    return FitSearch(line.Length(), reach, fits);
}

const TFixedPitchTextDevice kFixedPitch;
const TDippingTextDevice kDipping;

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
        // With the dipping widths: a probe of 6 bytes measures 353 and the search stops below it.
        {"\x8A\xBF"
         "aaa\x8A\xBF"
         "a\x8A\xBF\x8A\xBF",
         352},
        {std::string(60, '\x8A'), 2000}, // 0x8A 0x8A is one character: 30 of them
        {"\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF", 302},
        {"a\x8A\xBF\x8A\xBF\x8A\xBF\x8A\xBF", 352},
    };
    for (const TTextDevice* device : std::initializer_list<const TTextDevice*>{&kFixedPitch, &kDipping}) {
        for (const Case& c : cases) {
            for (int tabSize : {0, 4, 8}) {
                const MeasuredLine line(c.line, tabSize, *device);
                const auto fits = [&](int j) { return line.Width(j) <= c.room; };
                const int expected = PlainBisection(line.Length(), fits);
                EXPECT_EQ(FitSearch(line.Length(), line.Length() + 1, fits), expected)
                    << c.line << " room " << c.room << " tab size " << tabSize << ": nothing known to fail";
                for (int guess : {-5, 0, 1, 2, 3, 7, 40, 81, 5000}) {
                    EXPECT_EQ(SearchWithReach(line, guess, fits), expected)
                        << c.line << " room " << c.room << " tab size " << tabSize << " guess " << guess;
                }
            }
        }
    }
}

TEST(FitSearch, FollowsTheBisectionWhereWidthsDip)
{
    // Where a cut-off lead byte is wider than the whole character, the bisection's answer is
    // not the longest fitting candidate; these are the answers of a font that measures so.
    struct Case {
        std::string line;
        int room;
        int bisection;
        int longestFitting;
    };
    const Case cases[] = {
        {"\x8A\xBF"
         "aaa\x8A\xBF"
         "a\x8A\xBF\x8A\xBF",
         352, 5, 7},
        {std::string(60, '\x8A'), 2000, 38, 40},
        // The other way: the bisection lands on a fitting candidate past a failing cut one.
        {"\x8A\xBF\x8A\xBF\x8A\xBF"
         "a\x8A\xBF",
         350, 7, 7},
    };
    for (const Case& c : cases) {
        const MeasuredLine line(c.line, 8, kDipping);
        const auto fits = [&](int j) { return line.Width(j) <= c.room; };
        int longestFitting = 1;
        for (int j = 1; j < line.Length(); ++j) {
            if (fits(j)) {
                longestFitting = j;
            }
        }
        EXPECT_EQ(longestFitting, c.longestFitting) << c.line;
        EXPECT_EQ(PlainBisection(line.Length(), fits), c.bisection) << c.line;
        EXPECT_EQ(SearchWithReach(line, 1, fits), c.bisection) << c.line;
    }
}

TEST(FitSearch, MatchesThePlainBisectionOnRandomLinesWithTabs)
{
    std::mt19937 random(20240607);
    const std::string alphabet[] = {"a", "Z", " ", "\t", "\x8A\xBF", "\x82\xA0", "\x81"};
    for (const TTextDevice* device : std::initializer_list<const TTextDevice*>{&kFixedPitch, &kDipping}) {
        for (int trial = 0; trial < 3000; ++trial) {
            std::string text;
            const int pieces = std::uniform_int_distribution<int>(0, 120)(random);
            for (int i = 0; i < pieces; ++i) {
                text += alphabet[std::uniform_int_distribution<std::size_t>(0, std::size(alphabet) - 1)(random)];
            }
            const int tabSize = std::uniform_int_distribution<int>(0, 12)(random);
            const int room = std::uniform_int_distribution<int>(1, 3000)(random);
            const int guess = std::uniform_int_distribution<int>(-2, 300)(random);
            const MeasuredLine line(text, tabSize, *device);
            const auto fits = [&](int j) { return line.Width(j) <= room; };
            const auto checkedFits = [&](int j) {
                EXPECT_GE(j, 1);
                EXPECT_LE(j, line.Length());
                return fits(j);
            };
            ASSERT_EQ(SearchWithReach(line, guess, checkedFits), PlainBisection(line.Length(), fits))
                << "line of " << line.Length() << " bytes, tab size " << tabSize << ", room " << room << ", guess "
                << guess;
        }
    }
}

TEST(FitSearch, StaysInsideTheLineWhateverTheWidthsDo)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial) {
        const int length = std::uniform_int_distribution<int>(0, 500)(random);
        const int reach = std::uniform_int_distribution<int>(-10, 1000)(random);
        const auto fits = [&](int j) {
            EXPECT_GE(j, 1);
            EXPECT_LE(j, length);
            EXPECT_LT(j, reach);
            return std::bernoulli_distribution(0.5)(random);
        };
        const int k = FitSearch(length, reach, fits);
        EXPECT_GE(k, length == 0 ? 0 : 1);
        EXPECT_LE(k, length);
        const int foundReach = FitReach(
            length, reach, [&](int j) { return j % 3 != 1 || j == length; },
            [&](int j) {
                EXPECT_GE(j, 1);
                EXPECT_LE(j, length);
                return std::bernoulli_distribution(0.5)(random);
            });
        EXPECT_GE(foundReach, 1);
        EXPECT_LE(foundReach, length + 1);
    }
}

TEST(FitSearch, CostFollowsTheRowNotTheRestOfTheLine)
{
    // A line of 10 million bytes whose rows hold 80: every probe stays near the row, and the
    // bisection's halvings above the reach cost no measurement.
    const int lineLength = 10'000'000;
    const int rowBytes = 80;
    for (int guess : {80, 81, 40, 160, 1}) {
        int longestProbe = 0;
        int probes = 0;
        const auto fits = [&](int j) {
            longestProbe = std::max(longestProbe, j);
            ++probes;
            return j <= rowBytes;
        };
        const int reach = FitReach(
            lineLength, guess, [](int) { return true; }, fits);
        EXPECT_EQ(reach, rowBytes + 1);
        if (guess == rowBytes) {
            EXPECT_EQ(probes, 2) << "a row as long as the previous one finds its reach in two measurements";
        }
        EXPECT_EQ(FitSearch(lineLength, reach, fits), PlainBisection(lineLength, [&](int j) { return j <= rowBytes; }));
        EXPECT_LE(longestProbe, 2 * std::max(guess, rowBytes) + 1) << "guess " << guess;
        EXPECT_LE(probes, 24) << "guess " << guess;
    }
}

} // namespace
