// Text encodings at the edge: the names people give, the detection of UTF-8 and EUC-JP, and
// the conversion to code page 932 with characters it lacks and invalid bytes made "〓".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/TextEncoding.h"

namespace {

const std::string kGeta = "\x81\xAC";

TEST(TextEncodingNames, TheFourNamesInAnyCaseAndNothingElse)
{
    const struct {
        const char* name;
        std::optional<TTextEncoding> encoding;
    } cases[] = {
        {"auto", TTextEncoding::Auto},    {"cp932", TTextEncoding::Cp932},
        {"CP932", TTextEncoding::Cp932},  {"utf-8", TTextEncoding::Utf8},
        {"UTF-8", TTextEncoding::Utf8},   {"euc-jp", TTextEncoding::EucJp},
        {"EUC-JP", TTextEncoding::EucJp}, {"utf8", std::nullopt},
        {"latin1", std::nullopt},         {"", std::nullopt},
        {"cp9320", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(TextEncodingNamed(testCase.name), testCase.encoding) << testCase.name;
    }
    for (const TTextEncoding encoding :
         {TTextEncoding::Auto, TTextEncoding::Cp932, TTextEncoding::Utf8, TTextEncoding::EucJp}) {
        EXPECT_EQ(TextEncodingNamed(TextEncodingName(encoding)), encoding) << TextEncodingName(encoding);
    }
}

struct DetectCase {
    const char* name;
    std::string bytes;
    TTextEncoding detected;
};

TEST(TextEncodingDetection, ByTheFormOfTheBytes)
{
    const DetectCase cases[] = {
        {"empty", "", TTextEncoding::Cp932},
        {"plain ASCII", "plain text\r\n", TTextEncoding::Cp932},
        {"byte-order mark alone", "\xEF\xBB\xBF", TTextEncoding::Utf8},
        {"byte-order mark before ASCII",
         "\xEF\xBB\xBF"
         "abc",
         TTextEncoding::Utf8},
        {"byte-order mark before invalid bytes",
         "\xEF\xBB\xBF"
         "a\xFF",
         TTextEncoding::Utf8},
        {"UTF-8 Japanese", "日本語のテキスト\r\n", TTextEncoding::Utf8},
        {"UTF-8 emoji", "smile 😀", TTextEncoding::Utf8},
        {"UTF-8 cut off at the end", "日本\xE8\xAA", TTextEncoding::Cp932},
        {"overlong UTF-8 that is valid EUC-JP",
         "a\xC0\xAF"
         "b",
         TTextEncoding::EucJp},
        {"UTF-8 surrogate", "\xED\xA0\x80", TTextEncoding::Cp932},
        {"EUC-JP kanji", "\xC6\xFC\xCB\xDC\xB8\xEC", TTextEncoding::EucJp},
        {"EUC-JP half-width katakana", "\x8E\xB1\x8E\xB2", TTextEncoding::EucJp},
        {"EUC-JP JIS X 0212", "\x8F\xB0\xA1", TTextEncoding::EucJp},
        {"CP932 hiragana", "\x82\xA0\x82\xA2", TTextEncoding::Cp932},
        {"CP932 kanji with trail 5C", "\x95\x5C\x8E\xA6", TTextEncoding::Cp932},
        {"CP932 lone half-width katakana", "\xB1", TTextEncoding::Cp932},
        {"EUC-JP lead cut off", "\xC6\xFC\xCB", TTextEncoding::Cp932},
    };
    for (const DetectCase& testCase : cases) {
        EXPECT_EQ(DetectTextEncoding(testCase.bytes), testCase.detected) << testCase.name;
    }
}

struct ConvertCase {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
    std::string expected;
    TTextEncoding readAs;
    std::int64_t unrepresentable;
    std::int64_t invalid;
};

TEST(TextEncodingConversion, ToCodePage932)
{
    const std::string nihongo = Utf8ToCp932("日本語");
    const ConvertCase cases[] = {
        {"CP932 stays as it is, invalid bytes too", "\x93\xFA\xFF\r\n", TTextEncoding::Auto, "\x93\xFA\xFF\r\n",
         TTextEncoding::Cp932, 0, 0},
        {"UTF-8", "日本語\r\n", TTextEncoding::Auto, nihongo + "\r\n", TTextEncoding::Utf8, 0, 0},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF日本語", TTextEncoding::Auto, nihongo, TTextEncoding::Utf8, 0,
         0},
        {"a byte-order mark only at the start is dropped", "a\xEF\xBB\xBF", TTextEncoding::Utf8, "a" + kGeta,
         TTextEncoding::Utf8, 1, 0},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\r\n", TTextEncoding::Auto, nihongo + "\r\n", TTextEncoding::EucJp, 0, 0},
        {"EUC-JP half-width katakana become single bytes", "\x8E\xB1\x8E\xB2", TTextEncoding::EucJp, "\xB1\xB2",
         TTextEncoding::EucJp, 0, 0},
        {"emoji and Hangul have no CP932 form", "a😀b한국", TTextEncoding::Auto, "a" + kGeta + "b" + kGeta + kGeta,
         TTextEncoding::Utf8, 3, 0},
        {"JIS X 0212 without a CP932 form", "\x8F\xA2\xAF", TTextEncoding::EucJp, kGeta, TTextEncoding::EucJp, 1, 0},
        {"JIS-style wave dash and minus take Microsoft's forms", "〜−", TTextEncoding::Utf8, "\x81\x60\x81\x7C",
         TTextEncoding::Utf8, 0, 0},
        {"invalid UTF-8 bytes, one each",
         "a\xFF\xFE"
         "b",
         TTextEncoding::Utf8, "a" + kGeta + kGeta + "b", TTextEncoding::Utf8, 0, 2},
        {"UTF-8 cut off at the end", "日\xE6\x9C", TTextEncoding::Utf8, Utf8ToCp932("日") + kGeta + kGeta,
         TTextEncoding::Utf8, 0, 2},
        {"invalid EUC-JP byte", "\xC6\xFC\xFF\xCB\xDC", TTextEncoding::EucJp,
         Utf8ToCp932("日") + kGeta + Utf8ToCp932("本"), TTextEncoding::EucJp, 0, 1},
        {"line ends and NUL keep their places", std::string("日\r\n\0本", 9), TTextEncoding::Utf8,
         Utf8ToCp932("日") + std::string("\r\n\0", 3) + Utf8ToCp932("本"), TTextEncoding::Utf8, 0, 0},
        {"cp932 chosen for UTF-8 bytes keeps them", "日", TTextEncoding::Cp932, "日", TTextEncoding::Cp932, 0, 0},
        {"empty UTF-8", "", TTextEncoding::Utf8, "", TTextEncoding::Utf8, 0, 0},
    };
    for (const ConvertCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const TCp932Text converted = ToCp932(testCase.bytes, testCase.encoding);
        EXPECT_EQ(converted.text, testCase.expected);
        EXPECT_EQ(converted.readAs, testCase.readAs);
        EXPECT_EQ(converted.unrepresentableCharacters, testCase.unrepresentable);
        EXPECT_EQ(converted.invalidBytes, testCase.invalid);
        EXPECT_EQ(converted.Replaced(), testCase.unrepresentable + testCase.invalid);
    }
}

// The same text in the three encodings gives the same code page 932 bytes, also when it is
// longer than the converter's buffer and a replaced character falls on every buffer edge.
TEST(TextEncodingConversion, TheSameTextInEveryEncodingGivesTheSameBytes)
{
    std::string utf8;
    for (int line = 0; line < 6000; ++line) {
        utf8 += "第" + std::to_string(line) + "行：ｶﾀｶﾅと漢字～①\r\n";
    }
    const AnsiString cp932 = Utf8ToCp932(utf8);
    ASSERT_TRUE(Cp932ToUtf8(cp932) == utf8) << "the sample must round-trip through CP932";
    const TCp932Text fromUtf8 = ToCp932(utf8, TTextEncoding::Auto);
    const TCp932Text fromBom = ToCp932("\xEF\xBB\xBF" + utf8, TTextEncoding::Auto);
    const TCp932Text fromCp932 = ToCp932(cp932, TTextEncoding::Auto);
    EXPECT_EQ(fromUtf8.readAs, TTextEncoding::Utf8);
    EXPECT_EQ(fromCp932.readAs, TTextEncoding::Cp932);
    EXPECT_TRUE(fromUtf8.text == cp932);
    EXPECT_TRUE(fromBom.text == cp932);
    EXPECT_TRUE(fromCp932.text == cp932);
    EXPECT_EQ(fromUtf8.Replaced() + fromBom.Replaced() + fromCp932.Replaced(), 0);

    // Many replacements in a row, across the buffer of 16384 characters.
    std::string emoji;
    for (int i = 0; i < 40000; ++i) {
        emoji += "😀";
    }
    const TCp932Text replaced = ToCp932(emoji, TTextEncoding::Auto);
    EXPECT_EQ(replaced.unrepresentableCharacters, 40000);
    EXPECT_EQ(replaced.text.size(), 80000u);
    EXPECT_EQ(replaced.text.find_first_not_of("\x81\xAC"), std::string::npos);
}

} // namespace
