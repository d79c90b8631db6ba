// The same Japanese text read as code page 932, UTF-8 (with and without its byte-order mark),
// EUC-JP, UTF-16 and UTF-32: code page 932 stays code page 932 and every other encoding gives
// the same UTF-8 bytes; both break their pages and rows after the same characters and print
// the same text, on the real font engine and the built-in PDF printer read back with poppler.
// Characters that code page 932 lacks print as they are.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <iconv.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/IconvHandle.h"
#include "platform/PrinterSelection.h"
#include "platform/TextFile.h"
#include "platform/TextInput.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/support/PdfTools.h"
#include "tests/support/Probe.h"

namespace {

std::string Encoded(const std::string& utf8, const char* encoding)
{
    const IconvHandle encoder(encoding, "UTF-8");
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(encoder.Get(), &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << "not " << encoding;
    out.resize(out.size() - outLeft);
    return out;
}

// Long lines that wrap, with kana of both widths, kanji, punctuation and ASCII, and lone
// LF line ends as a Linux file has them.
std::string SampleUtf8()
{
    std::string text;
    for (int line = 1; line <= 120; ++line) {
        text += "第" + std::to_string(line) + "行：吾輩は猫である。名前はまだ無い。ｶﾀｶﾅ混じりの「文章」を";
        for (int repeat = 0; repeat < line % 4; ++repeat) {
            text += "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で泣いていた事だけは記憶している。";
        }
        text += " ABC-xyz\n";
    }
    return text;
}

// The characters of `text` in `codePage` before each of `offsets` (byte offsets).
std::vector<int> CharacterOffsets(const AnsiString& text, TCodePage codePage, const std::vector<int>& offsets)
{
    std::vector<int> characters;
    for (const int offset : offsets) {
        int count = 0;
        const std::string_view before(text.data(), static_cast<std::size_t>(offset));
        if (codePage == TCodePage::cpUtf8) {
            ForEachUtf8Character(before, [&](std::size_t, std::size_t, char32_t) { ++count; });
        } else {
            ForEachCp932Character(before, [&](std::size_t, std::size_t) { ++count; });
        }
        characters.push_back(count);
    }
    return characters;
}

struct PrintedForm {
    // Characters before each page's first byte.
    std::vector<int> pageStarts;
    std::vector<int> pageLines;
    std::vector<QString> pdfPages;
};

class Encodings : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    void TearDown() override { SetPrinter(nullptr); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = QFile::encodeName(folder_.filePath(QString::fromStdString(name))).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Laid out and printed to a PDF of its own, with the same file name in every header and
    // no time stamp, so that only the text can differ.
    PrintedForm Print(const AnsiString& text, TCodePage codePage, const std::string& pdfName)
    {
        const std::string pdf = QFile::encodeName(folder_.filePath(QString::fromStdString(pdfName))).toStdString();
        SetPrinter(MakeEmbeddedPdfFilePrinter(pdf, false));
        TPreviewBox box(nullptr);
        box.SetCodePage(codePage);
        box.SetPrintOption(poFileName | poPageNumber);
        box.SetFileName("sample.txt");
        box.SetText(text);
        box.Print();
        const std::vector<std::int32_t>& starts = TPreviewBoxProbe::FPageStarts(box);
        PrintedForm form{CharacterOffsets(text, codePage, std::vector<int>(starts.begin(), starts.end())),
                         TPreviewBoxProbe::FPageLines(box),
                         {}};
        EXPECT_EQ(Printer().LastOutputPath(), pdf);
        for (int page = 1; page <= box.GetPaperCount(); ++page) {
            form.pdfPages.push_back(pdf_tools::PdfPageText(pdf, page));
        }
        return form;
    }

    QTemporaryDir folder_;
};

TEST_F(Encodings, TheSameTextInEveryEncodingPrintsTheSame)
{
    const std::string utf8 = SampleUtf8();
    const AnsiString cp932 = Utf8ToCp932(utf8);
    ASSERT_EQ(Cp932ToUtf8(cp932), utf8) << "the sample must have a CP932 form";
    const std::string utf16 = Encoded(utf8, "UTF-16LE");
    const struct {
        const char* name;
        std::string bytes;
        TTextEncoding readAs;
        bool named; // --encoding can name it
    } files[] = {
        {"cp932.txt", cp932, TTextEncoding::Cp932, true},
        {"utf8.txt", utf8, TTextEncoding::Utf8, true},
        {"utf8-bom.txt", "\xEF\xBB\xBF" + utf8, TTextEncoding::Utf8, true},
        {"euc-jp.txt", Encoded(utf8, "EUC-JP"), TTextEncoding::EucJp, true},
        {"utf16le.txt", "\xFF\xFE" + utf16, TTextEncoding::Utf16, false},
        {"utf16be.txt", "\xFE\xFF" + Encoded(utf8, "UTF-16BE"), TTextEncoding::Utf16, false},
        {"utf32le.txt", std::string("\xFF\xFE\0\0", 4) + Encoded(utf8, "UTF-32LE"), TTextEncoding::Utf32, false},
    };

    const TBoxText baseline = LoadEncodedTextFile(Write(files[0].name, files[0].bytes), TTextEncoding::Auto);
    ASSERT_EQ(baseline.codePage, TCodePage::cp932);
    const PrintedForm expected = Print(baseline.text, baseline.codePage, "baseline.pdf");
    ASSERT_GE(expected.pdfPages.size(), 3u) << "a text of several sheets";
    EXPECT_TRUE(expected.pdfPages.front().contains(QString::fromUtf8("吾輩は猫である。")))
        << expected.pdfPages.front().toStdString();
    const AnsiString utf8Text = TextWithCrLfLines(utf8);

    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::vector<TTextEncoding> asked = file.named
                                                     ? std::vector<TTextEncoding>{TTextEncoding::Auto, file.readAs}
                                                     : std::vector<TTextEncoding>{TTextEncoding::Auto};
        for (const TTextEncoding encoding : asked) {
            const TBoxText loaded = LoadEncodedTextFile(Write(file.name, file.bytes), encoding);
            EXPECT_EQ(loaded.readAs, file.readAs);
            EXPECT_EQ(loaded.invalidBytes, 0);
            if (file.readAs == TTextEncoding::Cp932) {
                EXPECT_TRUE(loaded.text == baseline.text) << "code page 932 stays as it is";
            } else {
                EXPECT_EQ(loaded.codePage, TCodePage::cpUtf8);
                EXPECT_TRUE(loaded.text == utf8Text) << "the component gets other bytes";
            }
        }
        const TBoxText loaded = LoadEncodedTextFile(Write(file.name, file.bytes), TTextEncoding::Auto);
        const PrintedForm printed = Print(loaded.text, loaded.codePage, std::string(file.name) + ".pdf");
        EXPECT_EQ(printed.pageStarts, expected.pageStarts);
        EXPECT_EQ(printed.pageLines, expected.pageLines);
        EXPECT_EQ(printed.pdfPages, expected.pdfPages);
    }
}

TEST_F(Encodings, CharactersThatCodePage932LacksPrintAsTheyAre)
{
    const std::string path = Write("mixed.txt", "漢字と𠮟る€–\nplain line\n");
    const TBoxText loaded = LoadEncodedTextFile(path, TTextEncoding::Auto);
    EXPECT_EQ(loaded.readAs, TTextEncoding::Utf8);
    EXPECT_EQ(loaded.codePage, TCodePage::cpUtf8);
    EXPECT_EQ(loaded.invalidBytes, 0);
    EXPECT_EQ(loaded.text, "漢字と𠮟る€–\r\nplain line\r\n");
    EXPECT_EQ(InvalidBytesWarning(loaded), "");

    const PrintedForm printed = Print(loaded.text, loaded.codePage, "mixed.pdf");
    ASSERT_EQ(printed.pdfPages.size(), 1u);
    EXPECT_TRUE(printed.pdfPages.front().contains(QString::fromUtf8("漢字と𠮟る€–")))
        << printed.pdfPages.front().toStdString();

    // Bytes that are no character of the declared encoding are counted and said.
    const TBoxText invalid = LoadEncodedTextFile(Write("bad.txt", "a\xFF\xFE😀\n"), TTextEncoding::Utf8);
    EXPECT_EQ(invalid.invalidBytes, 2);
    EXPECT_EQ(invalid.text, "a\xFF\xFE😀\r\n");
    EXPECT_EQ(InvalidBytesWarning(invalid), "2 bytes not valid in utf-8 shown as \"\uFFFD\"");
    EXPECT_EQ(InvalidBytesNotice(invalid), "utf-8 として読めない 2 バイトを「\uFFFD」で表示します");
    const TBoxText c1 = LoadEncodedTextFile(Write("c1.txt", "\xC6\xFC\x85\n"), TTextEncoding::EucJp);
    EXPECT_EQ(c1.invalidBytes, 1);
    EXPECT_EQ(c1.text, "日\uFFFD\r\n");
}

} // namespace

namespace {

// A long file's first lines, laid out while the rest is read, are the whole text's first
// lines read as code page 932; where the rest could make the whole text another encoding's,
// or the lines so far are all there is, there are none.
TEST(TextHead, IsTheWholeTextsBeginningWhereTheWholeTextIsCodePage932)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    constexpr std::size_t kHeadBytes = 4096;
    const std::string cp932 = Encoded(SampleUtf8(), "CP932");
    const std::string utf8 = SampleUtf8();
    const std::string eucJp = Encoded(SampleUtf8(), "EUC-JP");
    const std::string ascii(3 * kHeadBytes, 'a');
    const struct {
        const char* name;
        std::string bytes;
        TTextEncoding encoding;
        bool head;
    } cases[] = {
        {"code page 932", cp932, TTextEncoding::Auto, true},
        {"code page 932 asked for", cp932, TTextEncoding::Cp932, true},
        {"UTF-8 read as code page 932", utf8, TTextEncoding::Cp932, true},
        {"UTF-8", utf8, TTextEncoding::Auto, false},
        {"UTF-8 asked for", cp932, TTextEncoding::Utf8, false},
        {"EUC-JP", eucJp, TTextEncoding::Auto, false},
        // Valid in EUC-JP so far and code page 932 only later: not known from the first lines.
        {"EUC-JP, then code page 932", eucJp.substr(0, 2 * kHeadBytes) + cp932, TTextEncoding::Auto, false},
        {"ASCII, then UTF-8", ascii.substr(0, kHeadBytes - 10) + "\n" + ascii + "\n" + utf8, TTextEncoding::Auto, false},
        {"code page 932 with a NUL early", cp932.substr(0, 100) + std::string(1, '\0') + cp932, TTextEncoding::Auto,
         false},
        {"no line end in the first bytes", ascii + "\n" + cp932, TTextEncoding::Auto, false},
        {"shorter than the first bytes", cp932.substr(0, kHeadBytes - 1), TTextEncoding::Auto, false},
        {"UTF-16", "\xFF\xFE" + cp932, TTextEncoding::Auto, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::string path = QFile::encodeName(folder.filePath("head.txt")).toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << testCase.bytes;
        const std::optional<TBoxText> head = LoadCp932TextHead(path, testCase.encoding, kHeadBytes);
        ASSERT_EQ(head.has_value(), testCase.head);
        if (head) {
            const TBoxText whole = LoadEncodedTextFile(path, testCase.encoding);
            EXPECT_EQ(whole.codePage, TCodePage::cp932);
            EXPECT_EQ(head->codePage, TCodePage::cp932);
            EXPECT_GT(head->text.size(), kHeadBytes / 2);
            EXPECT_TRUE(head->text.ends_with("\r\n"));
            EXPECT_EQ(whole.text.substr(0, head->text.size()), head->text);
        }
    }
}

} // namespace
