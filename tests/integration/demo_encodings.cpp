// The same Japanese text read as code page 932, UTF-8 (with and without its byte-order mark)
// and EUC-JP: the same bytes for the component, the same page index and the same printed text,
// on the real font engine and the built-in PDF printer read back with poppler. Characters
// without a code page 932 form are counted and print as "〓".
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
#include "platform/TextInput.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/support/PdfTools.h"
#include "tests/support/Probe.h"

namespace {

std::string ToEucJp(const std::string& utf8)
{
    const IconvHandle encoder("EUC-JP", "UTF-8");
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(encoder.Get(), &in, &inLeft, &to, &outLeft), static_cast<std::size_t>(-1)) << "not EUC-JP";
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

struct PrintedForm {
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
    PrintedForm Print(const AnsiString& text, const std::string& pdfName)
    {
        const std::string pdf = QFile::encodeName(folder_.filePath(QString::fromStdString(pdfName))).toStdString();
        SetPrinter(MakeEmbeddedPdfFilePrinter(pdf, false));
        TPreviewBox box(nullptr);
        box.SetPrintOption(poFileName | poPageNumber);
        box.SetFileName("sample.txt");
        box.SetText(text);
        box.Print();
        PrintedForm form{TPreviewBoxProbe::FPageStarts(box), TPreviewBoxProbe::FPageLines(box), {}};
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
    const struct {
        const char* name;
        std::string bytes;
        TTextEncoding readAs;
    } files[] = {
        {"cp932.txt", cp932, TTextEncoding::Cp932},
        {"utf8.txt", utf8, TTextEncoding::Utf8},
        {"utf8-bom.txt", "\xEF\xBB\xBF" + utf8, TTextEncoding::Utf8},
        {"euc-jp.txt", ToEucJp(utf8), TTextEncoding::EucJp},
    };

    const TCp932Text baseline = LoadEncodedTextFile(Write(files[0].name, files[0].bytes), TTextEncoding::Auto);
    const PrintedForm expected = Print(baseline.text, "baseline.pdf");
    ASSERT_GE(expected.pdfPages.size(), 3u) << "a text of several sheets";
    EXPECT_TRUE(expected.pdfPages.front().contains(QString::fromUtf8("吾輩は猫である。")))
        << expected.pdfPages.front().toStdString();

    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        for (const TTextEncoding asked : {TTextEncoding::Auto, file.readAs}) {
            const TCp932Text loaded = LoadEncodedTextFile(Write(file.name, file.bytes), asked);
            EXPECT_EQ(loaded.readAs, file.readAs);
            EXPECT_EQ(loaded.Replaced(), 0);
            EXPECT_TRUE(loaded.text == baseline.text) << "the component gets other bytes";
        }
        const TCp932Text loaded = LoadEncodedTextFile(Write(file.name, file.bytes), TTextEncoding::Auto);
        const PrintedForm printed = Print(loaded.text, std::string(file.name) + ".pdf");
        EXPECT_EQ(printed.pageStarts, expected.pageStarts);
        EXPECT_EQ(printed.pageLines, expected.pageLines);
        EXPECT_EQ(printed.pdfPages, expected.pdfPages);
    }
}

TEST_F(Encodings, CharactersWithoutACp932FormAreCountedAndPrintAsGetaMarks)
{
    const std::string path = Write("mixed.txt", "絵文字😀と한국어\nplain line\n");
    const TCp932Text loaded = LoadEncodedTextFile(path, TTextEncoding::Auto);
    EXPECT_EQ(loaded.readAs, TTextEncoding::Utf8);
    EXPECT_EQ(loaded.unrepresentableCharacters, 4);
    EXPECT_EQ(loaded.invalidBytes, 0);
    EXPECT_EQ(Cp932ToUtf8(loaded.text), "絵文字〓と〓〓〓\r\nplain line\r\n");
    EXPECT_EQ(ReplacementWarning(loaded), "4 characters without a CP932 form replaced by \"〓\"");
    EXPECT_EQ(ReplacementNotice(loaded), "CP932 で表せない 4 文字を「〓」で表示します");

    const PrintedForm printed = Print(loaded.text, "mixed.pdf");
    ASSERT_EQ(printed.pdfPages.size(), 1u);
    EXPECT_TRUE(printed.pdfPages.front().contains(QString::fromUtf8("絵文字〓と〓〓〓")))
        << printed.pdfPages.front().toStdString();

    // Invalid bytes in a declared encoding are counted apart.
    const TCp932Text invalid = LoadEncodedTextFile(Write("bad.txt", "a\xFF\xFE😀\n"), TTextEncoding::Utf8);
    EXPECT_EQ(invalid.invalidBytes, 2);
    EXPECT_EQ(invalid.unrepresentableCharacters, 1);
    EXPECT_EQ(ReplacementWarning(invalid),
              "1 character without a CP932 form and 2 bytes not valid in utf-8 replaced by \"〓\"");
    EXPECT_EQ(ReplacementNotice(invalid),
              "CP932 で表せない 1 文字と、utf-8 として読めない 2 バイトを「〓」で表示します");
}

} // namespace
