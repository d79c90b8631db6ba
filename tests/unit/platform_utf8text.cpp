// UTF-8 byte text: characters and ill-formed bytes, grapheme clusters against the Unicode
// Character Database's own test file, columns, names shown to people, job names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Printer.h"
#include "platform/Utf8Text.h"

namespace {

// AppendUtf8 adds to a string it is given; starting from an empty one yields the bytes of this
// code point alone.
std::string Utf8Of(char32_t codePoint)
{
    std::string out;
    AppendUtf8(out, codePoint);
    return out;
}

TEST(Utf8Characters, WellFormedSequencesAreOneCharacterAndEveryOtherByteIsOne)
{
    // The expected code points also serve to derive whether the bytes are well-formed and how long
    // their UTF-16 is, so a case states its outcome once.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<char32_t> codePoints; // U+FFFD for each byte that begins no sequence
    };
    // An ill-formed sequence is given up byte by byte, not as one unit: E6 BC before "x" makes two
    // U+FFFD and then the "x", which is not swallowed. The same holds for overlong forms,
    // surrogates and values above U+10FFFF, whose bytes each count as one.
    const Case cases[] = {
        {"ascii", "Ab", {'A', 'b'}},
        {"two bytes", "\xC3\xA9", {0xE9}},
        {"three bytes", "\xE6\xBC\xA2", {0x6F22}},
        {"four bytes", "\xF0\xA0\xAE\x9F", {0x20B9F}},
        {"highest scalar value", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"overlong two bytes", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"stray continuation",
         "a\x80"
         "b",
         {'a', 0xFFFD, 'b'}},
        {"cut sequence then ASCII",
         "\xE6\xBC"
         "x",
         {0xFFFD, 0xFFFD, 'x'}},
        {"cut sequence at the end", "\xF0\x9F\x98", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"bytes that begin nothing", "\xF5\xFF\xFE", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"NUL is a character", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> walked;
        std::size_t bytes = 0;
        ForEachUtf8Character(c.bytes, [&](std::size_t offset, std::size_t characterBytes, char32_t codePoint) {
            // Each character must start where the one before ended; together with the total
            // checked after the walk, this shows that no byte is skipped or visited twice.
            EXPECT_EQ(offset, bytes) << c.name;
            bytes += characterBytes;
            walked.push_back(codePoint);
        });
        EXPECT_EQ(bytes, c.bytes.size()) << c.name;
        EXPECT_EQ(walked, c.codePoints) << c.name;
        // U+FFFD in the expectation is read as a flaw, so a case with a genuine, correctly encoded
        // U+FFFD can't be put in this table: it would be expected to be ill-formed.
        const bool wellFormed = std::find(c.codePoints.begin(), c.codePoints.end(), 0xFFFD) == c.codePoints.end();
        EXPECT_EQ(IsWellFormedUtf8(c.bytes), wellFormed) << c.name;
        // One UTF-16 unit for each code point and a second for those from U+10000 up, which need a
        // surrogate pair: U+20B9F alone gives 2, the four bytes above U+10FFFF give 4 replacement
        // characters.
        EXPECT_EQ(Utf8ToUtf16(c.bytes).size(),
                  c.codePoints.size() + std::count_if(c.codePoints.begin(), c.codePoints.end(),
                                                      [](char32_t codePoint) { return codePoint >= 0x10000; }))
            << c.name;
    }
    EXPECT_EQ(Utf8ToUtf16("\xF0\xA0\xAE\x9F\xFF"), std::u16string(u"\U00020B9F\uFFFD"));
}

// Every line of the Unicode Character Database's GraphemeBreakTest.txt: "÷" marks a boundary
// and "×" none between the code points listed.
TEST(GraphemeClusters, BreakWhereTheUnicodeTestFileSays)
{
    const std::string path = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path << " (Debian's unicode-data) is missing";
    std::string line;
    int tested = 0;
    while (std::getline(file, line)) {
        // Without a "#" the find gives npos and the whole line stays. A line that is only a
        // comment becomes empty and is passed over below for want of code points.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        std::vector<char32_t> codePoints;
        std::vector<bool> breaks; // before each code point after the first
        std::string text;
        bool breakBefore = true;
        while (words >> word) {
            if (word == "÷" || word == "×") {
                breakBefore = word == "÷";
                continue;
            }
            // The mark before the first code point is not stored, so `breaks` is one shorter than
            // `codePoints` and is read at index - 1. A line "÷ 0020 × 0308 ÷ 0020 ÷" gives three
            // code points and the breaks false, true; the closing mark has no code point after it
            // and is dropped.
            if (!codePoints.empty()) {
                breaks.push_back(breakBefore);
            }
            codePoints.push_back(static_cast<char32_t>(std::stoul(word, nullptr, 16)));
            text += " " + word;
        }
        if (codePoints.empty()) {
            continue;
        }
        // BreakBefore answers from the code points it was given before, so each line needs a fresh
        // object, fed in order and once per code point. The first call has to be made as well, or
        // the second would be judged without its neighbour.
        TGraphemeBreaks clusters;
        EXPECT_TRUE(clusters.BreakBefore(codePoints[0]));
        for (std::size_t index = 1; index < codePoints.size(); ++index) {
            EXPECT_EQ(clusters.BreakBefore(codePoints[index]), breaks[index - 1])
                << "before code point " << index << " of" << text;
        }
        ++tested;
    }
    // An empty file, or one whose format is no longer understood, would otherwise pass with
    // nothing compared.
    EXPECT_GT(tested, 500);
}

// The characters told without the tables are of Grapheme_Cluster_Break Other (listed in no
// class of the property file) and not Extended_Pictographic.
TEST(GraphemeClusters, PlainCharactersAreOtherAndNotPictographic)
{
    // One flag for each code point up to 10FFFF, set where either file lists it in a way that
    // matters.
    std::vector<bool> listed(0x110000);
    for (const char* path :
         {"/usr/share/unicode/auxiliary/GraphemeBreakProperty.txt", "/usr/share/unicode/emoji/emoji-data.txt"}) {
        std::ifstream file(path);
        ASSERT_TRUE(file) << path << " (Debian's unicode-data) is missing";
        // The emoji file lists several properties, of which only Extended_Pictographic counts
        // here; in the other file every listed class does.
        const bool emoji = std::string(path).find("emoji") != std::string::npos;
        std::string line;
        while (std::getline(file, line)) {
            line = line.substr(0, line.find('#'));
            const std::size_t semicolon = line.find(';');
            if (semicolon == std::string::npos ||
                (emoji && line.find("Extended_Pictographic") == std::string::npos)) {
                continue;
            }
            const std::string range = line.substr(0, semicolon);
            const std::size_t dots = range.find("..");
            // stoul stops at the first character that is no hex digit, so "0600..0605 " gives 0600
            // here and 0605 from behind the dots. An entry without dots is a range of one.
            const unsigned long first = std::stoul(range, nullptr, 16);
            const unsigned long last = dots == std::string::npos ? first : std::stoul(range.substr(dots + 2), nullptr, 16);
            for (unsigned long codePoint = first; codePoint <= last && codePoint < listed.size(); ++codePoint) {
                listed[codePoint] = true;
            }
        }
    }
    int plain = 0;
    for (char32_t codePoint = 0; codePoint < 0x110000; ++codePoint) {
        if (TGraphemeBreaks::Plain(codePoint)) {
            ++plain;
            // Only this direction is required: a character called plain must be unlisted, while an
            // unlisted one may be told as not plain and go by the tables.
            EXPECT_FALSE(listed[codePoint]) << std::hex << static_cast<unsigned>(codePoint);
        }
    }
    // Keeps a Plain that says no to everything from passing.
    EXPECT_GT(plain, 20000);
}

// The boundaries told from the bytes around an offset agree with the walk from the line's
// start wherever they tell, over random lines of pieces that meet in every order: Japanese and
// ASCII, what joins a cluster (combining marks, ZWJ, selectors, the half-width sound mark),
// what begins one that the next character joins (Prepend, regional indicators, jamo), four-byte
// forms, controls and every kind of ill-formed byte; and they tell at every offset of Japanese
// text.
TEST(GraphemeClusters, BoundariesToldNearAnOffsetAreTheWalksOnes)
{
    // Pieces may merge when joined: F0 9F 98 followed by 80 is a well-formed emoji although each
    // is ill-formed alone. The expected boundaries are therefore taken from the finished line and
    // not from the pieces.
    const std::vector<std::string> pieces = {
        "a", " ", "~", "\t", "\r", "\n", "\x01", "\x7F", "\u3042", "\u6F22", "\u30FC", "\u3002", "\uFF21",
        "\u3099", "\u0301", "\u200D", "\uFE0F", "\uFF9E", "\u0600", "\u0605", "\u06DD", "\u070F", "\u0890", "\u0D4E", "\U000110BD",
        "\U0001F1EF", "\U0001F1F5", "\u1100", "\u1161", "\uAC00", "\U0001F469", "\U0001F3FD", "\u00E9", "\u00AD", "\u00A9", "\u0085", "\uFF76", "\u201C", "\u2192",
        "\u2194", "\u203C", "\u2028",
        "\U00020B9F", "\u0915\u094D", "\x80", "\xE3\x81", "\xE0\x80\x80", "\xED\xA0\x80", "\xFF", "\xC0\xAF",
        "\xF0\x9F\x98"};
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    const auto checkLine = [](const std::string& line, int& told) {
        // Only offsets where a character starts are ever set. Offsets inside a character stay
        // false, so calling one of them a boundary is an error too.
        std::vector<bool> boundary(line.size() + 1, false);
        TGraphemeBreaks clusters;
        ForEachUtf8Character(line, [&](std::size_t offset, std::size_t, char32_t codePoint) {
            boundary[offset] = clusters.BreakBefore(codePoint);
        });
        const auto* const bytes = reinterpret_cast<const unsigned char*>(line.data());
        // The line's start and end are left out; only offsets with a byte on either side are asked
        // about.
        for (std::size_t offset = 1; offset < line.size(); ++offset) {
            const TNearBoundary near = Utf8BoundaryNear(bytes, line.size(), offset);
            // Not knowing is an allowed answer and is never wrong; the offsets that do get an
            // answer are counted so that the callers can demand enough of them.
            if (near == TNearBoundary::kUnknown) {
                continue;
            }
            ++told;
            // A failure here leaves only the lambda, so the lines after it are still checked.
            ASSERT_EQ(near == TNearBoundary::kBoundary, boundary[offset]) << "at byte " << offset << " of " << line;
        }
    };
    int told = 0;
    for (int lineIndex = 0; lineIndex < 20'000; ++lineIndex) {
        std::string line;
        for (int piece = length(random); piece > 0; --piece) {
            line += pieces[pick(random)];
        }
        checkLine(line, told);
    }
    EXPECT_GT(told, 20'000);

    const std::string japanese = "\u6F22\u5B57\u3068ASCII\u3001\u30C6\u30AD\u30B9\u30C8\uFF08\u5168\u89D2\uFF09 1 \u3002"
                                 "\u201C\uFF76\uFF9E\uFF85\u201D\u2026\u2192\u00D7\t\u3042e\u0301\u304B\u3099\r\n";
    int japaneseTold = 0;
    checkLine(japanese, japaneseTold);
    // Counts every offset between two bytes, those inside a character included, so not one may
    // come back unknown.
    EXPECT_EQ(japaneseTold, static_cast<int>(japanese.size()) - 1) << "every offset of Japanese text is told";
}

TEST(Utf8Columns, WideTwoCombiningNoneOthersOne)
{
    struct Case {
        char32_t codePoint;
        int columns;
    };
    // Widths are per code point and meant to add up over a cluster: the jamo 1100 takes 2 and the
    // vowel and final that follow take 0, so a syllable is 2 wide, and two regional indicators of
    // 1 each make a flag of 2. A tab counts as 1 here, with no regard to tab stops.
    const Case cases[] = {
        {'a', 1},    {0xE9, 1},   {0x3B1, 1},   {0x416, 1},   {0x6F22, 2}, {0x3042, 2}, {0xFF21, 2},
        {0xFF71, 1}, {0xAC00, 2}, {0x20B9F, 2}, {0x1F600, 2}, {0x301, 0},  {0x200D, 0}, {0xFE0F, 0},
        {0x1160, 0}, {0x11A8, 0}, {0x1100, 2},  {0x1F1EF, 1}, {0x627, 1},  {0xFFFD, 1}, {'\t', 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8Columns(c.codePoint), c.columns) << std::hex << static_cast<unsigned>(c.codePoint);
    }
}

TEST(Utf8Characters, OnlyCharactersWithoutNeighboursInTheirShapeStandAlone)
{
    // U+FF9F is the odd one: the half-width sound mark extends the cluster before it, yet it
    // stands alone in this sense.
    for (const char32_t alone : {U'a', U'é', U'Ж', U'α', U'漢', U'가', U'€', U'–', U'★', U'™', U'\uFF9F'}) {
        EXPECT_TRUE(StandsAlone(alone)) << std::hex << static_cast<unsigned>(alone);
    }
    for (const char32_t shaped : {U'\u0301', U'\u200D', U'\uFE0F', U'\u0627', U'\u05D0', U'\u0915', U'\u0E01',
                                  U'\U0001F3FD', U'\U0001F1EF', U'\u1100', U'\uFFFD', U'\u0085', U'\t'}) {
        EXPECT_FALSE(StandsAlone(shaped)) << std::hex << static_cast<unsigned>(shaped);
    }
}

TEST(EscapedName, ValidUtf8StaysAndEveryOtherByteSaysWhatItIs)
{
    struct Case {
        std::string name;
        std::string shown;
    };
    // Escaping goes by the byte. In the third name from code page 932, 7B is plain ASCII and so
    // shows as "{". C2 85 is well-formed but a control character, so both its bytes are escaped. A
    // backslash is doubled, which keeps a name that really contains "\xFF" apart from an escaped
    // byte.
    const Case cases[] = {
        {"notes.txt", "notes.txt"},
        {"café 日本語.txt", "café 日本語.txt"},
        {"a\xFF"
         "b.txt",
         "a\\xFFb.txt"},
        {"\x93\xFA\x96\x7B.txt", "\\x93\\xFA\\x96{.txt"}, // code page 932 bytes
        {"two\nlines", "two\\x0Alines"},
        {"tab\tand\x1B", "tab\\x09and\\x1B"},
        {"back\\slash", "back\\\\slash"},
        {"c1\xC2\x85", "c1\\xC2\\x85"},
        {"cut\xE6\xBC", "cut\\xE6\\xBC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapedName(c.name), c.shown) << c.shown;
        EXPECT_TRUE(IsWellFormedUtf8(EscapedName(c.name)));
    }
}

TEST(JobName, Utf8TitlesKeepWholeCharactersAndEscapes)
{
    struct Case {
        std::string title;
        std::string expected;
    };
    // The limit is 31 bytes, and neither a character nor an escape is split to reach it. After 30
    // letters the two bytes of "é" would make 32, so it is dropped; the four characters of an
    // escape fit after 27 letters but not after 28. Line feeds and tabs turn into blanks, and a
    // backslash is not doubled as EscapedName does.
    const Case cases[] = {
        {"café.txt", "café.txt"},
        // 10 × "日" is 30 bytes: the eleventh does not fit whole.
        {"日日日日日日日日日日日", "日日日日日日日日日日"},
        {std::string(30, 'a') + "é", std::string(30, 'a')},
        {std::string(28, 'a') + "\xFF", std::string(28, 'a')},
        {std::string(27, 'a') + "\xFF", std::string(27, 'a') + "\\xFF"},
        {"a\nb\tc\\d", "a b c\\d"},
    };
    for (const Case& c : cases) {
        const std::string name = JobName(c.title, TCodePage::cpUtf8);
        EXPECT_EQ(name, c.expected) << c.expected;
        EXPECT_LE(name.size(), 31u);
        EXPECT_TRUE(IsWellFormedUtf8(name));
    }
    // Each of the two characters takes 3 bytes, so a limit of 5 leaves room for the first alone.
    EXPECT_EQ(Utf8PrefixBytes("日本", 5), 3u);
    EXPECT_EQ(Utf8PrefixBytes("日本", 6), 6u);
    EXPECT_EQ(Utf8Of(0x20B9F), "\xF0\xA0\xAE\x9F");
}

} // namespace
