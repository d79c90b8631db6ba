// A face whose characters the job was told of before its pages (ForeseeText), on the built-in
// PDF printer with Qt's fonts: its program is made ahead and written where every glyph the pages
// drew is in it, and the face is subset at the end as ever where one is not. Either way the file
// reads back with the text drawn and draws the same pixels; a face foreseen with exactly the
// glyphs drawn gives the file of a job told nothing; a job discarded while its program is being
// made leaves nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/print/PdfPrinter.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "preview/Cp932Texts.h"
#include "preview/PrevBox.h"
#include "tests/integration/print_checks.h"
#include "tests/support/PdfTools.h"

namespace {

using print_checks::JapaneseText;
using print_checks::PdfBytesWithoutCreationDate;
using print_checks::WithoutSpaces;

// The first page's top as poppler draws it, where the texts of the tests are.
QImage PageTop(const std::string& pdf)
{
    return pdf_tools::RenderPdfRegion(pdf, 1, 72, QRect(0, 0, 595, 200));
}

TCharacterCodes CodesOf(const AnsiString& text)
{
    TCharacterCodes codes;
    codes.AddText(text, TCodePage::cp932);
    return codes;
}

class ForeseenFaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
    void TearDown() override { SetPrinter(nullptr); }

    TPdfPrinter& SelectPrinter(const std::string& name)
    {
        SetPrinter(MakeEmbeddedPdfFilePrinter(folder_.filePath(QString::fromStdString(name)).toStdString(), true));
        auto* printer = dynamic_cast<TPdfPrinter*>(&Printer());
        EXPECT_NE(printer, nullptr);
        return *printer;
    }

    QStringList FilesInFolder() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    QTemporaryDir folder_;
};

// One line of Japanese and Latin in 12-point Gothic (IPAGothic), told beforehand of the
// characters of `foreseen` where it is not null.
std::string DrawLine(TPdfPrinter& printer, const AnsiString& drawn, const AnsiString* foreseen)
{
    printer.SetTitle("foresee");
    printer.BeginDoc();
    TCanvas& canvas = printer.Canvas();
    canvas.Font().SetName(AnsiString(kGothicFaceName));
    canvas.Font().SetSize(12);
    canvas.Font().SetCharset(SHIFTJIS_CHARSET);
    if (foreseen != nullptr) {
        printer.ForeseeText({TForeseenText{canvas.Font(), CodesOf(*foreseen)}});
    }
    canvas.TextOut(300, 300, drawn);
    printer.EndDoc();
    return printer.LastOutputPath();
}

TEST_F(ForeseenFaces, AFaceIsWrittenFromItsProgramMadeAheadWhereItHoldsEveryGlyphDrawn)
{
    const AnsiString drawn = Utf8ToCp932("日本語の印刷ABC");
    TPdfPrinter& told = SelectPrinter("unforeseen.pdf");
    const std::string unforeseen = DrawLine(told, drawn, nullptr);
    EXPECT_EQ(told.FacesForeseen(), 0);
    const QImage unforeseenPixels = PageTop(unforeseen);
    ASSERT_FALSE(unforeseenPixels.isNull());

    struct Case {
        const char* name;
        const char* foreseen;
        int facesForeseen;
    };
    const std::vector<Case> cases = {
        {"as drawn", "日本語の印刷ABC", 1},
        {"with characters never drawn, and some the face lacks", "ABC日本語の印刷、かなXYZ☃", 1},
        {"without one drawn", "日本語の印ABC", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPdfPrinter& printer = SelectPrinter(std::string(c.name) + ".pdf");
        const AnsiString foreseen = Utf8ToCp932(c.foreseen);
        const std::string pdf = DrawLine(printer, drawn, &foreseen);
        EXPECT_EQ(printer.FacesForeseen(), c.facesForeseen);
        const QString expected = QString::fromUtf8("日本語の印刷ABC");
        EXPECT_TRUE(WithoutSpaces(pdf_tools::RunTool("pdftotext", {QString::fromStdString(pdf), "-"})).contains(expected));
        EXPECT_TRUE(WithoutSpaces(pdf_tools::MupdfText(pdf)).contains(expected)) << pdf_tools::MupdfText(pdf).toStdString();
        EXPECT_TRUE(PageTop(pdf) == unforeseenPixels) << "the glyphs drawn are not the face's";
        // A program of the glyphs drawn, made ahead or at the end, is one program.
        if (std::string(c.name) != "with characters never drawn, and some the face lacks") {
            EXPECT_TRUE(PdfBytesWithoutCreationDate(pdf) == PdfBytesWithoutCreationDate(unforeseen));
        }
    }
}

// A text printed as it is laid out foresees its face with the characters of its rows, line
// numbers, file name, time stamp and page numbers: the program made ahead is written, and the
// file reads and draws as the job of the same text printed after its layout, which was told
// nothing. A face whose characters do not tell its glyphs (DejaVu Sans kerns and forms
// ligatures) is subset at the end, while the labels' face beside it is still foreseen.
TEST_F(ForeseenFaces, ATextPrintedAsItIsLaidOutIsWrittenWithItsFacesMadeAhead)
{
    // One moment for both jobs' time stamps.
    SetDateTimeTextSource([] { return Utf8ToCp932("2026年01月01日 00時00分"); });
    AnsiString latin;
    for (int line = 1; line <= 400; ++line) {
        latin += "Office affine waffle, line " + std::to_string(line) + "\r\n";
    }
    struct Case {
        const char* name;
        const char* fontName;
        AnsiString text;
        int facesEmbedded;
    };
    const std::vector<Case> cases = {
        {"Gothic", "ＭＳ ゴシック", JapaneseText(200) + "Office affine waffle\r\n", 1},
        {"DejaVu Sans", "DejaVu Sans", latin, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> outputs;
        for (const bool whileLaidOut : {false, true}) {
            TPdfPrinter& printer = SelectPrinter(std::string(c.name) + (whileLaidOut ? "-told.pdf" : ".pdf"));
            TPreviewBox box(nullptr);
            TFont font = *box.GetFont();
            font.SetName(Utf8ToCp932(c.fontName));
            box.SetFont(&font);
            box.SetFileName(Utf8ToCp932("報告書.txt"));
            box.SetPrintOption(poFileName | poTimeStamp | poPageNumber);
            box.SetLineNumber(4);
            box.SetPartition(2);
            const AnsiString& text = c.text;
            if (whileLaidOut) {
                ASSERT_TRUE(box.PrintText(AnsiString(text)));
                EXPECT_EQ(printer.FacesForeseen(), 1);
            } else {
                box.SetText(text);
                box.Print();
                EXPECT_EQ(printer.FacesForeseen(), 0);
            }
            outputs.push_back(Printer().LastOutputPath());
            const std::vector<pdf_tools::PdfFont> fonts = pdf_tools::PdfFonts(outputs.back());
            EXPECT_EQ(static_cast<int>(fonts.size()), c.facesEmbedded);
            for (const pdf_tools::PdfFont& embedded : fonts) {
                EXPECT_TRUE(embedded.embedded && embedded.subset && embedded.toUnicode) << embedded.name.toStdString();
            }
        }
        const QString plain = pdf_tools::RunTool("pdftotext", {QString::fromStdString(outputs[0]), "-"});
        EXPECT_TRUE(plain.contains(QString::fromUtf8("報告書.txt")));
        EXPECT_EQ(pdf_tools::RunTool("pdftotext", {QString::fromStdString(outputs[1]), "-"}).toStdString(),
                  plain.toStdString());
        EXPECT_EQ(pdf_tools::GhostscriptText(outputs[1]).toStdString(), pdf_tools::GhostscriptText(outputs[0]).toStdString());
        EXPECT_EQ(pdf_tools::MupdfText(outputs[1]).toStdString(), pdf_tools::MupdfText(outputs[0]).toStdString());
        const QImage top = PageTop(outputs[0]);
        ASSERT_FALSE(top.isNull());
        EXPECT_TRUE(PageTop(outputs[1]) == top);
    }
}

// A job discarded while the program of a face told of is still being made, or before the face
// was drawn at all, ends at once and leaves no file.
TEST_F(ForeseenFaces, AJobDiscardedWhileItsProgramIsMadeLeavesNothing)
{
    TPdfPrinter& printer = SelectPrinter("discarded.pdf");
    const AnsiString characters = JapaneseText(300);
    for (const bool drawn : {false, true}) {
        printer.SetTitle("discarded");
        printer.BeginDoc();
        TCanvas& canvas = printer.Canvas();
        canvas.Font().SetName(AnsiString(kGothicFaceName));
        canvas.Font().SetCharset(SHIFTJIS_CHARSET);
        printer.ForeseeText({TForeseenText{canvas.Font(), CodesOf(characters)}});
        if (drawn) {
            canvas.TextOut(300, 300, characters.substr(0, 40));
        }
        printer.Abort();
        EXPECT_FALSE(printer.Printing());
        EXPECT_TRUE(FilesInFolder().isEmpty()) << FilesInFolder().join(' ').toStdString();
    }
}

} // namespace
