// Code page 932 byte text: decoding at the edges, the lead-byte test, file-name parts,
// ASCII case, Format and the date and time text.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Errors.h"

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string expected;
};

class Cp932DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Cp932DecodeTest, DecodesToUtf16)
{
    EXPECT_EQ(Cp932ToUtf16(GetParam().bytes), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp932DecodeTest,
    ::testing::Values(
        DecodeCase{"ascii", "Abc 123", u"Abc 123"}, DecodeCase{"kanji", "\x8A\xBF\x8E\x9A", u"漢字"},
        DecodeCase{"hiragana", "\x82\xA0\x82\xA2", u"あい"}, DecodeCase{"half-width katakana", "\xB1\xB2", u"ｱｲ"},
        DecodeCase{"multiplication sign", "\x81\x7E", u"×"}, DecodeCase{"backslash stays backslash", "\x5C", u"\\"},
        DecodeCase{"wave dash", "\x81\x60", u"～"}, DecodeCase{"trail byte 5C inside a kanji", "\x95\x5C", u"表"},
        DecodeCase{"invalid single byte",
                   "a\xFF"
                   "b",
                   u"a\uFFFDb"},
        DecodeCase{"lead byte with an invalid trail", "\x81\x20x", u"\uFFFD x"},
        DecodeCase{"unassigned pair", "\x85\x40", u"\uFFFD@"},
        DecodeCase{"cut-off lead byte at the end", "ab\x82", u"ab\uFFFD"},
        DecodeCase{"lone lead byte", "\x82", u"\uFFFD"},
        DecodeCase{"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}, DecodeCase{"empty", "", u""}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return "case" + std::to_string(info.index); });

TEST(Cp932Decode, Utf8MatchesUtf16)
{
    EXPECT_EQ(Cp932ToUtf8("\x8A\xBF\x8E\x9A\x81\x7E"
                          "A\xFF"),
              "漢字×A\uFFFD");
}

// Every byte sequence decodes; each invalid byte costs exactly one U+FFFD, so decoding never
// produces more units than bytes, and a valid text after garbage still decodes intact.
TEST(Cp932Decode, RandomBuffersDecodeWithoutLoss)
{
    std::mt19937 generator(932);
    std::uniform_int_distribution<int> byteValue(0, 255);
    for (int round = 0; round < 50; ++round) {
        std::string bytes(4096, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(byteValue(generator));
        }
        const std::u16string decoded = Cp932ToUtf16(bytes + "\x82\xA0"
                                                            "END");
        ASSERT_LE(decoded.size(), bytes.size() + 4);
        // A lead byte at the very end of the garbage may take the tail's first byte as its
        // trail, so only the ASCII end is sure to survive.
        EXPECT_EQ(decoded.substr(decoded.size() - 3), u"END");
    }
}

TEST(Cp932Encode, EncodesAndReplacesUnencodable)
{
    EXPECT_EQ(Utf8ToCp932("a×表"), "a\x81\x7E\x95\x5C");
    EXPECT_EQ(Utf8ToCp932("é"), "?");
    EXPECT_EQ(Utf8ToCp932("x😀y"), "x?y");
    EXPECT_EQ(Utf8ToCp932("bad\xFF"
                          "byte"),
              "bad?byte");
    EXPECT_EQ(Utf8ToCp932("cut\xE6\xBC"), "cut?");
    // A sequence broken off early costs one "?" and never the characters after it.
    EXPECT_EQ(Utf8ToCp932("a\xE6"
                          "bc"),
              "a?bc");
    EXPECT_EQ(Utf8ToCp932("a\xF0\x9F"
                          "z\xC3"),
              "a?z?");
    EXPECT_EQ(Utf8ToCp932("\xE6\xBC"
                          "字"),
              "?\x8E\x9A");
    EXPECT_EQ(Cp932ToUtf8(Utf8ToCp932("ＭＳ Ｐゴシック")), "ＭＳ Ｐゴシック");
}

TEST(StrByteType, ClassifiesEveryByte)
{
    struct Case {
        std::string text;
        int index;
        TMbcsByteType expected;
    };
    const std::vector<Case> cases = {
        {"abc", 1, TMbcsByteType::mbSingleByte},
        {"a\x8A\xBF", 1, TMbcsByteType::mbLeadByte},
        {"a\x8A\xBF", 2, TMbcsByteType::mbTrailByte},
        {"\x95\x5C", 1, TMbcsByteType::mbTrailByte},
        // Trail bytes that are also lead-byte values: 88 9F is one character, 81 the next lead.
        {"\x88\x9F\x81\x40", 2, TMbcsByteType::mbLeadByte},
        {"\x88\x9F\x81\x40", 3, TMbcsByteType::mbTrailByte},
        {"\x81\x81\x81\x81", 1, TMbcsByteType::mbTrailByte},
        {"\x81\x81\x81\x81", 2, TMbcsByteType::mbLeadByte},
        {"\xB1\x81\x40", 0, TMbcsByteType::mbSingleByte},
        {"\xB1\x81\x40", 1, TMbcsByteType::mbLeadByte},
        {"ab\x82", 2, TMbcsByteType::mbLeadByte},
        {"ab", 2, TMbcsByteType::mbSingleByte},
        // The NUL that ends the text is never a lead byte; after a lead byte it is that
        // byte's (missing) trail position.
        {"a", 1, TMbcsByteType::mbSingleByte},
        {"a\x82", 2, TMbcsByteType::mbTrailByte},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrByteType(c.text.c_str(), c.index), c.expected)
            << "index " << c.index << " of a " << c.text.size() << "-byte text";
    }
    EXPECT_EQ(StrByteType(nullptr, 0), TMbcsByteType::mbSingleByte);
}

TEST(FileNameParts, SeparatorsAndTrailBytes)
{
    struct Case {
        std::string path;
        std::string fileName;
        std::string extension;
    };
    const std::vector<Case> cases = {
        {"/home/user/readme.txt", "readme.txt", ".txt"},
        {"C:\\docs\\report.CPP", "report.CPP", ".CPP"},
        {"C:report.c", "report.c", ".c"},
        {"plain", "plain", ""},
        {"", "", ""},
        {"dir/", "", ""},
        {"archive.tar.gz", "archive.tar.gz", ".gz"},
        {"dir.d/file", "file", ""},
        {".profile", ".profile", ".profile"},
        // 表 is 95 5C: its trail byte is not a folder separator.
        {"\x95\x5C.txt", "\x95\x5C.txt", ".txt"},
        {"dir\\\x95\x5C", "\x95\x5C", ""},
        {"C:\\\x95\x5C\\\x8E\x9A\x95\x5C.pas", "\x8E\x9A\x95\x5C.pas", ".pas"},
        {"a/\x95\x5C"
         "b",
         "\x95\x5C"
         "b",
         ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.fileName) << Cp932ToUtf8(c.path);
        EXPECT_EQ(ExtractFileExt(c.path), c.extension) << Cp932ToUtf8(c.path);
    }
}

TEST(LowerCaseAscii, ChangesOnlyAsciiLetters)
{
    EXPECT_EQ(LowerCaseAscii("ReadMe.TXT"), "readme.txt");
    // 83 41 is ア: its trail byte 0x41 ("A") stays; the lone "B" after it changes.
    EXPECT_EQ(LowerCaseAscii("\x83\x41"
                             "B"),
              "\x83\x41"
              "b");
    // Full-width Ａ (82 60) is not ASCII.
    EXPECT_EQ(LowerCaseAscii("\x82\x60Z"), "\x82\x60z");
    EXPECT_EQ(LowerCaseAscii("[@Z`]"), "[@z`]");
}

TEST(IntToStr, Decimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
    EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(Format, Directives)
{
    EXPECT_EQ(Format("%d is not within the valid range of %d..%d", {9, 1, 3}),
              "9 is not within the valid range of 1..3");
    EXPECT_EQ(Format("[%4d][%4d][%2d]", {7, -12, 12345}), "[   7][ -12][12345]");
    EXPECT_EQ(Format("%f mm", {1234.5}), "1234.50 mm");
    // Rounding is on the exact value, halves away from zero: 2.675 is stored below its
    // tie, 0.125 and -0.375 are exact ties.
    EXPECT_EQ(Format("%f|%f|%f|%f|%f", {0.005, -2.0, 2.675, 0.125, -0.375}), "0.01|-2.00|2.67|0.13|-0.38");
    EXPECT_EQ(Format("%f|%f|%f|%f", {9.999, -0.001, 0.0, 1e15 + 0.5}), "10.00|0.00|0.00|1000000000000000.50");
    EXPECT_EQ(Format("%f %f", {std::numeric_limits<double>::infinity(), std::nan("")}), "INF NAN");
    EXPECT_EQ(Format("100%%", {}), "100%");
    EXPECT_EQ(Format("%s-%s", {AnsiString("\x95\x5C"), AnsiString("")}), "\x95\x5C-");
    EXPECT_EQ(Format("no directives", {1}), "no directives");
}

TEST(Format, MismatchesThrow)
{
    EXPECT_THROW(Format("%d", {}), Exception);
    EXPECT_THROW(Format("%d", {1.5}), Exception);
    EXPECT_THROW(Format("%f", {1}), Exception);
    EXPECT_THROW(Format("%s", {3}), Exception);
    EXPECT_THROW(Format("%d %d", {3}), Exception);
    EXPECT_THROW(Format("50%", {}), Exception);
    EXPECT_THROW(Format("%x", {3}), Exception);
    // Widths up to the bound pad; a wider one, also one that would wrap around in 64 bits,
    // is the format's error.
    EXPECT_EQ(Format("%4096d", {7}).size(), 4096U);
    EXPECT_THROW(Format("%4097d", {7}), Exception);
    EXPECT_THROW(Format("%99999999999d", {7}), Exception);
    EXPECT_THROW(Format("%18446744073709551617d", {7}), Exception);
    EXPECT_THROW(Format("%18446744073709551617%", {}), Exception);
    try {
        Format("page %d of %d", {1});
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find("page %d of %d"), std::string::npos) << error.what();
    }
}

// The tests run with LANG=C.UTF-8 and TZ=UTC: short date "d MMM yyyy", long time "HH:mm:ss"
// without the zone name.
TEST(DateTimeNowText, ShortDateSpaceLongTimeWithoutZone)
{
    const QDateTime before = QDateTime::currentDateTime();
    const AnsiString text = DateTimeNowText();
    const QDateTime after = QDateTime::currentDateTime();
    const QString decoded = QString::fromStdString(Cp932ToUtf8(text));
    const QRegularExpression shape(QStringLiteral("^\\d{1,2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2}$"));
    ASSERT_TRUE(shape.match(decoded).hasMatch()) << decoded.toStdString();
    const QDateTime parsed = QLocale::c().toDateTime(decoded, QStringLiteral("d MMM yyyy HH:mm:ss"));
    ASSERT_TRUE(parsed.isValid()) << decoded.toStdString();
    EXPECT_GE(parsed.toSecsSinceEpoch(), before.toSecsSinceEpoch() - 1);
    EXPECT_LE(parsed.toSecsSinceEpoch(), after.toSecsSinceEpoch());
}

} // namespace
