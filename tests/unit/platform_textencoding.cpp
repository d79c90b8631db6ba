// Text encodings at the edge: the names people give, the detection of UTF-8 and EUC-JP, and
// the conversion to code page 932 with characters it lacks and invalid bytes made "〓".
#include <gtest/gtest.h>

#include <random>

#include <optional>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8Text.h"

namespace {

const std::string kGeta = "\x81\xAC";

TEST(TextEncodingNames, TheFourNamesInAnyCaseAndNothingElse)
{
    // The refused names lie close to accepted ones: "utf8" lacks the hyphen, "cp9320" has one
    // character too many, and the empty name does not stand for "auto".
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
    // Each name the program gives out must be accepted back as the same encoding.
    for (const TTextEncoding encoding :
         {TTextEncoding::Auto, TTextEncoding::Cp932, TTextEncoding::Utf8, TTextEncoding::EucJp}) {
        EXPECT_EQ(TextEncodingNamed(TextEncodingName(encoding)), encoding) << TextEncodingName(encoding);
    }
}

// The bytes come from plain literals, so a NUL inside one would end the text early; a case that
// needs one must give its length.
struct DetectCase {
    const char* name;
    std::string bytes;
    TTextEncoding detected;
};

TEST(TextEncodingDetection, ByTheFormOfTheBytes)
{
    // A byte-order mark decides for UTF-8 even before invalid bytes. Text with no multi-byte form,
    // empty text included, is code page 932. C0 AF is ill-formed as UTF-8 but a valid EUC-JP pair,
    // whereas ED A0 80 is valid in neither and falls back to code page 932. Literals such as the
    // mark before "abc" are split because a hex escape would swallow the letters a to f after it.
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

// A flaw anywhere in a long text of ASCII runs and kana/kanji is found, whether it falls inside a
// block of ASCII, on a block's edge, or in the three-byte form; a text without one stays UTF-8.
TEST(TextEncodingDetection, AFlawAnywhereInALongTextIsNotUtf8)
{
    // A run is 49 ASCII bytes, 27 bytes of Japanese and a line end, 78 in all. As 78 is no
    // multiple of sixteen, the three runs start at different places within a block.
    std::string text;
    for (int run = 0; run < 3; ++run) {
        text += "ASCII run of more than sixteen bytes, then kana: ";
        text += "ひらがなと漢字の行\r\n";
    }
    // If the unflawed text were not UTF-8 to begin with, every check below would pass without
    // testing anything.
    ASSERT_EQ(DetectTextEncoding(text), TTextEncoding::Utf8);
    struct Flaw {
        const char* name;
        std::string bytes;
    };
    // Each flaw must stay one wherever it lands, even inside a character. For example, 80 put
    // after the first byte of E3 81 B2 gives the well-formed E3 80 81, but leaves B2 over as a
    // lone continuation byte.
    const Flaw flaws[] = {
        {"byte FF", "\xFF"},
        {"lone continuation byte", "\x80"},
        {"surrogate", "\xED\xA0\x80"},
        {"overlong three-byte form", "\xE0\x80\xAF"},
        {"three-byte form with an ASCII third byte", "\xE3\x81" "a"},
        {"three-byte form with a lead as second byte", "\xE6\xE6\x9C"},
    };
    for (const Flaw& flaw : flaws) {
        // The end of the text counts as a place too, so the flaw is also tried as the very last
        // bytes.
        for (std::size_t at = 0; at <= text.size(); ++at) {
            std::string flawed = text;
            flawed.insert(at, flaw.bytes);
            EXPECT_NE(DetectTextEncoding(flawed), TTextEncoding::Utf8) << flaw.name << " at " << at;
        }
    }
    for (std::size_t cut = 1; cut < 3; ++cut) {
        // Forty ASCII bytes are two blocks of sixteen and eight more, so the cut character (one or
        // two of its three bytes) lies in the remainder after the last whole block.
        const std::string asciiThenCut = std::string(40, 'a') + std::string("漢").substr(0, cut);
        EXPECT_NE(DetectTextEncoding(asciiThenCut), TTextEncoding::Utf8) << "cut after " << cut;
    }
}

// Over random texts of Japanese, Latin and ASCII runs long enough for blocks of sixteen bytes,
// with flaws and the forms checked the long way mixed in, detection says UTF-8 exactly where the
// per-character walk finds every character well-formed.
TEST(TextEncodingDetection, LongTextsAreUtf8ExactlyWhereEveryCharacterIsWellFormed)
{
    const std::vector<std::string> common = {"a", " ", "ASCII text ", "\u3042", "\u6F22", "\u00E9", "\uFF76",
                                             "\u30C6\u30AD\u30B9\u30C8", "\r\n"};
    // Not all of these are flaws: E0 A0 80, ED 9F BF and the emoji are well-formed. The first two
    // sit right at the limits of the three-byte form, next to the overlong forms and the
    // surrogates, where a check that is slightly off would show.
    const std::vector<std::string> rare = {"\x80", "\xE3\x81", "\xC3", "\xED\xA0\x80", "\xE0\xA0\x80",
                                           "\xED\x9F\xBF", "\U0001F600", "\xFF", "\xC0\xAF", "\xE0\x80\xAF"};
    // The fixed seed makes a failure repeatable. The generator's sequence is laid down by the
    // standard, and taking remainders instead of using a distribution keeps the texts the same
    // with every standard library.
    std::mt19937 random(3);
    int utf8 = 0;
    int flawed = 0;
    for (int textIndex = 0; textIndex < 20'000; ++textIndex) {
        std::string text;
        // From 0 to 39 pieces, so empty texts occur and must not be called UTF-8.
        const int pieces = static_cast<int>(random() % 40);
        for (int piece = 0; piece < pieces; ++piece) {
            // About one piece in fifty is rare, which leaves many long texts without a flaw and
            // still gives plenty with one.
            text += random() % 50 == 0 ? rare[random() % rare.size()] : common[random() % common.size()];
        }
        // Being well-formed is not enough, since pure ASCII is too and is reported as code page
        // 932. An ill-formed byte is walked as one byte, so only a real multi-byte character sets
        // this.
        bool multiByte = false;
        ForEachUtf8Character(text, [&](std::size_t, std::size_t bytes, char32_t) { multiByte = multiByte || bytes > 1; });
        const bool wellFormed = IsWellFormedUtf8(text);
        const bool expected = wellFormed && multiByte;
        ASSERT_EQ(DetectTextEncoding(text) == TTextEncoding::Utf8, expected) << text;
        utf8 += expected ? 1 : 0;
        flawed += wellFormed ? 0 : 1;
    }
    // The comparison above would also hold if the texts were all of one kind; these floors make
    // sure both answers were really put to the test.
    EXPECT_GT(utf8, 5'000);
    EXPECT_GT(flawed, 3'000);
}

// `encoding` is what the caller asks for and `readAs` what the bytes were taken as, so the two
// differ where Auto is asked. `codePage` is that of the resulting text.
struct ConvertCase {
    const char* name;
    std::string bytes;
    TTextEncoding encoding;
    std::string expected;
    TCodePage codePage;
    TTextEncoding readAs;
    std::int64_t invalid;
};

// Code page 932 stays code page 932; every other encoding gives UTF-8, nothing replaced that
// is a character.
TEST(TextEncodingConversion, ToTheBoxsBytes)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // Ill-formed UTF-8 is kept and counted by the byte: FF, FE, E6 and 9C make 4. Bad EUC-JP
    // becomes U+FFFD and reading goes on at the next byte, so the pair after FF still gives its
    // kanji. Code page 932 is passed through unchecked, with a count of 0 even for FF. An encoding
    // named outright overrides detection. The texts holding a NUL give their lengths, 7 bytes in
    // and 9 out, since the literal would otherwise end there.
    const ConvertCase cases[] = {
        {"CP932 stays as it is, invalid bytes too", "\x93\xFA\xFF\r\n", TTextEncoding::Auto, "\x93\xFA\xFF\r\n",
         TCodePage::cp932, TTextEncoding::Cp932, 0},
        {"ASCII is code page 932", "plain\r\n", TTextEncoding::Auto, "plain\r\n", TCodePage::cp932,
         TTextEncoding::Cp932, 0},
        {"UTF-8", "日本語\r\n", TTextEncoding::Auto, "日本語\r\n", TCodePage::cpUtf8, TTextEncoding::Utf8, 0},
        {"UTF-8 with its byte-order mark", "\xEF\xBB\xBF日本語", TTextEncoding::Auto, "日本語", TCodePage::cpUtf8,
         TTextEncoding::Utf8, 0},
        {"a byte-order mark only at the start is dropped", "a\xEF\xBB\xBF", TTextEncoding::Utf8, "a\xEF\xBB\xBF",
         TCodePage::cpUtf8, TTextEncoding::Utf8, 0},
        {"emoji, Hangul, French, JIS X 0213 kanji", "a😀b한국é𠮟€–", TTextEncoding::Auto, "a😀b한국é𠮟€–",
         TCodePage::cpUtf8, TTextEncoding::Utf8, 0},
        {"ill-formed UTF-8 stays and is counted",
         "a\xFF\xFE"
         "b\xE6\x9C",
         TTextEncoding::Utf8,
         "a\xFF\xFE"
         "b\xE6\x9C",
         TCodePage::cpUtf8, TTextEncoding::Utf8, 4},
        {"EUC-JP", "\xC6\xFC\xCB\xDC\xB8\xEC\r\n", TTextEncoding::Auto, "日本語\r\n", TCodePage::cpUtf8,
         TTextEncoding::EucJp, 0},
        {"EUC-JP half-width katakana", "\x8E\xB1\x8E\xB2", TTextEncoding::EucJp, "ｱｲ", TCodePage::cpUtf8,
         TTextEncoding::EucJp, 0},
        {"EUC-JP JIS X 0212, which code page 932 lacks", "\x8F\xB0\xA1", TTextEncoding::EucJp, "丂", TCodePage::cpUtf8,
         TTextEncoding::EucJp, 0},
        {"an invalid EUC-JP byte is one U+FFFD", "\xC6\xFC\xFF\xCB\xDC", TTextEncoding::EucJp, "日" + fffd + "本",
         TCodePage::cpUtf8, TTextEncoding::EucJp, 1},
        {"EUC-JP C1 control bytes are no characters",
         "a\x85"
         "b\x80\x9F",
         TTextEncoding::EucJp, "a" + fffd + "b" + fffd + fffd, TCodePage::cpUtf8, TTextEncoding::EucJp, 3},
        {"EUC-JP cut off at the end", "\xC6\xFC\xCB", TTextEncoding::EucJp, "日" + fffd, TCodePage::cpUtf8,
         TTextEncoding::EucJp, 1},
        {"line ends and NUL keep their places", std::string("\xC6\xFC\r\n\0\xCB\xDC", 7), TTextEncoding::EucJp,
         std::string("日\r\n\0本", 9), TCodePage::cpUtf8, TTextEncoding::EucJp, 0},
        {"cp932 chosen for UTF-8 bytes keeps them", "日", TTextEncoding::Cp932, "日", TCodePage::cp932,
         TTextEncoding::Cp932, 0},
        {"empty UTF-8", "", TTextEncoding::Utf8, "", TCodePage::cpUtf8, TTextEncoding::Utf8, 0},
    };
    for (const ConvertCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const TBoxText converted = ToBoxText(testCase.bytes, testCase.encoding);
        EXPECT_EQ(converted.text, testCase.expected);
        EXPECT_EQ(converted.codePage, testCase.codePage);
        EXPECT_EQ(converted.readAs, testCase.readAs);
        EXPECT_EQ(converted.invalidBytes, testCase.invalid);
    }
}

TEST(TextEncodingConversion, WideTextsAreToldByTheirByteOrderMark)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // An empty `encoding` means the bytes carry no wide mark; the case then ends after the
    // detection, and its last two fields are not looked at.
    struct WideCase {
        const char* name;
        std::string bytes;
        std::optional<TTextEncoding> encoding;
        std::string expected;
        std::int64_t invalid;
    };
    // Lengths are given because wide text is full of NUL bytes. In the lone-surrogate case D842 is
    // followed by 0041, which cannot complete a pair: it becomes U+FFFD, "A" is kept, and the odd
    // byte 42 at the end is a second U+FFFD. The count is thus 2, by replacement and not by byte.
    // The last UTF-32BE unit is 110000, one above the highest code point.
    const WideCase cases[] = {
        {"UTF-16LE", std::string("\xFF\xFE\xE5\x65\x2C\x67\x0A\x00", 8), TTextEncoding::Utf16, "日本\n", 0},
        {"UTF-16BE", std::string("\xFE\xFF\x65\xE5\x67\x2C", 6), TTextEncoding::Utf16, "日本", 0},
        {"UTF-16 surrogate pair", std::string("\xFF\xFE\x42\xD8\x9F\xDF", 6), TTextEncoding::Utf16, "𠮟", 0},
        {"UTF-16 lone surrogate and a cut unit", std::string("\xFF\xFE\x42\xD8\x41\x00\x42", 7), TTextEncoding::Utf16,
         fffd + "A" + fffd, 2},
        {"UTF-32LE", std::string("\xFF\xFE\0\0\x9F\x0B\x02\x00", 8), TTextEncoding::Utf32, "𠮟", 0},
        {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0\x41\0\x11\0\0", 12), TTextEncoding::Utf32, "A" + fffd, 1},
        {"no mark", "\xE5\x65", std::nullopt, "", 0},
        {"a UTF-8 mark is not wide", "\xEF\xBB\xBF", std::nullopt, "", 0},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes are needed to decide, because the UTF-16LE mark FF FE is also the start of
        // the UTF-32LE mark FF FE 00 00. A shorter text is passed whole.
        EXPECT_EQ(WideEncodingOf(c.bytes.substr(0, 4)), c.encoding);
        if (!c.encoding) {
            continue;
        }
        const TBoxText converted = WideToBoxText(c.bytes, *c.encoding);
        EXPECT_EQ(converted.text, c.expected);
        EXPECT_EQ(converted.codePage, TCodePage::cpUtf8);
        EXPECT_EQ(converted.readAs, *c.encoding);
        EXPECT_EQ(converted.invalidBytes, c.invalid);
    }
}

// The same text in every encoding gives the same UTF-8 bytes (code page 932 its own), also when
// it is longer than the converter's buffer.
TEST(TextEncodingConversion, TheSameTextInEveryEncodingGivesTheSameBytes)
{
    // The text comes to about 250,000 bytes. The line numbers grow from one digit to four, so
    // characters of several bytes fall at shifting places against any fixed buffer size.
    std::string utf8;
    for (int line = 0; line < 6000; ++line) {
        utf8 += "第" + std::to_string(line) + "行：ｶﾀｶﾅと漢字～①\r\n";
    }
    const AnsiString cp932 = Utf8ToCp932(utf8);
    // Half-width katakana, the wide tilde and the circled digit are characters on which conversion
    // tables tend to differ. A loss here would make the comparisons below fail for a reason that
    // has nothing to do with ToBoxText.
    ASSERT_TRUE(Cp932ToUtf8(cp932) == utf8) << "the sample must round-trip through CP932";
    const TBoxText fromUtf8 = ToBoxText(utf8, TTextEncoding::Auto);
    const TBoxText fromBom = ToBoxText("\xEF\xBB\xBF" + utf8, TTextEncoding::Auto);
    const TBoxText fromCp932 = ToBoxText(cp932, TTextEncoding::Auto);
    EXPECT_EQ(fromUtf8.readAs, TTextEncoding::Utf8);
    EXPECT_EQ(fromCp932.readAs, TTextEncoding::Cp932);
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
    EXPECT_TRUE(fromUtf8.text == utf8);
    EXPECT_TRUE(fromBom.text == utf8);
    EXPECT_TRUE(fromCp932.text == cp932);
    EXPECT_EQ(fromUtf8.invalidBytes + fromBom.invalidBytes + fromCp932.invalidBytes, 0);
}

} // namespace
