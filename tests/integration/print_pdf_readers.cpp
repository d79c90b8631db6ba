// Every reader gets the text back: rows printed on the embedded PDF printer at their summed
// advances (IPAGothic) and through the shaped path (a kerning face, its bold and oblique faces,
// bold and italic synthesised, characters from a fallback face, ∑ that the IPA faces lack,
// CFF faces, a Type 1 face, ligatures, one glyph standing for two different characters), read
// back by poppler (pdftotext), mupdf (mutool draw -F txt), pdf.js (its text layer, under node)
// and Ghostscript (txtwrite). The same file follows the PDF rules as parsers of its content
// streams read them: each face embedded once, paths closed before their colour is set, one
// text object for the rows, the paper's exact size and the header's version.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "preview/PrevBox.h"
#include "tests/integration/platform_qt_support.h"

using namespace platform_qt_test;

namespace {

struct TReadRow {
    const char* face;
    TFontStyles style;
    // UTF-8; the row is printed as code page 932 unless `utf8` says so.
    const char* text;
    bool utf8 = false;
    // Ghostscript 10.0's text device reads a glyph that stands for several characters (a
    // ligature, a composed mark) with their UTF-16 bytes swapped and reads no marked text; the
    // other readers read the same map right.
    bool ghostscriptReadsIt = true;
};

const TReadRow kRows[] = {
    {"IPAGothic", 0, "Plain ASCII"},
    {"IPAGothic", 0, "日本語の印刷、ｶﾅとABC"},
    {"DejaVu Sans", 0, "AVAST To Wave"},
    {"DejaVu Sans", fsBold, "Bold AVAST"},
    {"DejaVu Sans", fsItalic, "Oblique AVAST"},
    {"IPAGothic", fsBold, "太字 Bold"},
    {"IPAGothic", fsItalic, "斜体 Slant"},
    {"IPAGothic", 0, "合計∑漢字"},
    {"ＭＳ 明朝", 0, "明朝∑体"},
    {"DejaVu Sans", 0, "AV 漢字 end"},
    {"Nimbus Sans", 0, "Type One"},
    {"URW Gothic", 0, "AVAST Gothic"},
    // DejaVu Sans draws U+2014 and U+2015 with one glyph, ~ and ˜ too.
    {"DejaVu Sans", 0, "dash—bar―tilde~accent˜", true},
    {"DejaVu Sans", 0, "office fine flow", false, false},
    // Decomposed marks, drawn as a composed glyph and a mark: marked with their characters,
    // and each character in one glyph's entry, so that no reader gives a mark twice.
    {"DejaVu Sans", 0, "Tie\u0302\u0301ng Vie\u0323\u0302t", true, false},
};

QString WithoutSpaces(QString text)
{
    text.remove(QRegularExpression(R"(\s)"));
    return text;
}

class ReadersGetTheText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        ASSERT_TRUE(folder_->isValid());
        pdf_ = folder_->filePath("readers.pdf").toStdString();
        SetPrinter(MakeEmbeddedPdfFilePrinter(pdf_, false));
        Printer().BeginDoc();
        TCanvas& canvas = Printer().Canvas();
        int top = 100;
        for (const TReadRow& row : kRows) {
            TFont font = WindowsFont(row.face, 12);
            font.SetStyle(row.style);
            if (row.utf8) {
                font.SetCharset(UTF8_CHARSET);
            }
            canvas.Font() = font;
            canvas.TextOut(200, top, row.utf8 ? AnsiString(row.text) : Sjis(row.text));
            top += 180;
        }
        Printer().EndDoc();
        SetPrinter(nullptr);
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }

    static QTemporaryDir* folder_;
    static std::string pdf_;
};

QTemporaryDir* ReadersGetTheText::folder_ = nullptr;
std::string ReadersGetTheText::pdf_;

TEST_F(ReadersGetTheText, EveryReaderGivesBackEveryRow)
{
    const std::map<std::string, QString> readers = {
        {"poppler", pdf_tools::PdfPageText(pdf_, 1)},
        {"mupdf", pdf_tools::MupdfText(pdf_)},
        {"pdf.js", pdf_tools::PdfJsText(pdf_)},
        {"Ghostscript", pdf_tools::GhostscriptText(pdf_)},
    };
    for (const auto& [reader, text] : readers) {
        SCOPED_TRACE(reader);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
        const QString read = WithoutSpaces(text);
        qsizetype from = 0;
        for (const TReadRow& row : kRows) {
            if (reader == "Ghostscript" && !row.ghostscriptReadsIt) {
                continue;
            }
            const QString expected = WithoutSpaces(QString::fromUtf8(row.text));
            const qsizetype at = read.indexOf(expected, from);
            EXPECT_GE(at, 0) << row.text << " not in, or out of order in: " << text.toStdString();
            from = at < 0 ? from : at + expected.size();
        }
    }
}

// The file's objects as qpdf writes them out uncompressed, with every content stream parsed
// and written again: a content stream qpdf cannot read makes it warn, and RunTool fail.
QString NormalisedFile(const std::string& pdf, const QString& out)
{
    pdf_tools::RunTool(
        "qpdf", {"--qdf", "--object-streams=disable", "--normalize-content=y", QString::fromStdString(pdf), out});
    QFile file(out);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromLatin1(file.readAll());
}

TEST_F(ReadersGetTheText, TheFileFollowsThePdfRules)
{
    QFile original(QString::fromStdString(pdf_));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // CID-keyed fonts and CFF font programs are PDF 1.3; the marked text of the ligatures and
    // the composed marks (ActualText) is PDF 1.5.
    EXPECT_EQ(original.read(9).toStdString(), "%PDF-1.5\n");

    // mupdf reads every content stream and says what it cannot.
    const QString cleaned = folder_->filePath("cleaned.pdf");
    QProcess mutool;
    mutool.start("mutool", {"clean", "-s", QString::fromStdString(pdf_), cleaned});
    ASSERT_TRUE(mutool.waitForFinished(30000));
    EXPECT_EQ(mutool.exitCode(), 0);
    EXPECT_TRUE(mutool.readAllStandardError().isEmpty());

    const QString file = NormalisedFile(pdf_, folder_->filePath("normalised.pdf"));
    // A4 as its millimetres give it.
    const QRegularExpressionMatch box =
        QRegularExpression(R"(/MediaBox \[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])").match(file);
    ASSERT_TRUE(box.hasMatch());
    EXPECT_NEAR(box.captured(1).toDouble(), 210 * 72 / 25.4, 0.001);
    EXPECT_NEAR(box.captured(2).toDouble(), 297 * 72 / 25.4, 0.001);

    // Each face's program once, however many sizes and names it was drawn with.
    EXPECT_EQ(file.count("/FontFile2"), 3 + 2) << "IPAGothic, DejaVu Sans, its bold and oblique, IPAMincho";
    EXPECT_EQ(file.count("/FontFile3"), 2) << "Nimbus Sans and URW Gothic";
    EXPECT_EQ(file.count("/Type3"), 0);

    // Content: no colour set while a path is being built, and the rows in one text object.
    const QRegularExpression operators(
        R"((?:^|\s)(m|l|c|v|y|h|re|f|f\*|S|s|B|B\*|b|b\*|n|g|rg|G|RG|k|K|BT|ET)(?=\s|$))");
    const qsizetype streamStart = file.indexOf("%% Contents for page 1\n");
    ASSERT_GE(streamStart, 0);
    const qsizetype streamEnd = file.indexOf("endstream", streamStart);
    const QString content = file.mid(streamStart, streamEnd - streamStart);
    bool inPath = false;
    int textObjects = 0;
    const std::set<QString> construction{"m", "l", "c", "v", "y", "h", "re"};
    const std::set<QString> colour{"g", "rg", "G", "RG", "k", "K"};
    for (auto it = operators.globalMatch(content); it.hasNext();) {
        const QString op = it.next().captured(1);
        if (construction.count(op) != 0) {
            inPath = true;
        } else if (colour.count(op) != 0) {
            EXPECT_FALSE(inPath) << "colour " << op.toStdString() << " set inside a path";
        } else if (op != "BT" && op != "ET") {
            inPath = false;
        }
        textObjects += op == "BT" ? 1 : 0;
    }
    EXPECT_EQ(textObjects, 1);
}

// A job in IPAGothic whose header is in ＭＳ ゴシック, another name of the same file, at
// another size: the face is embedded once. Its page is compact: its rows and header in one
// text object, and the white cells of the rows, which paint white paper white, left out.
TEST(OneFacePerJob, TheBodyAndTheHeaderShareTheFace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    SetPrinter(MakeEmbeddedPdfPrinter(folder.path().toStdString()));
    std::string pdf;
    {
        TPreviewBox box(nullptr);
        TFont font = WindowsFont("IPAGothic", 12);
        box.SetFont(&font);
        box.SetFileName("one.txt");
        box.SetPrintOption(poFileName | poPageNumber);
        box.SetText(Sjis("あ\r\n二行目\r\n"));
        box.Print();
        pdf = Printer().LastOutputPath();
    }
    SetPrinter(nullptr);
    const QString file = NormalisedFile(pdf, folder.filePath("normalised.pdf"));
    EXPECT_EQ(file.count("/FontFile2"), 1);
    std::set<std::string> names;
    for (const pdf_tools::PdfFont& font : pdf_tools::PdfFonts(pdf)) {
        names.insert(font.name.toStdString());
    }
    EXPECT_EQ(names.size(), 1u) << "one subset of IPAGothic";
    EXPECT_LT(QFileInfo(QString::fromStdString(pdf)).size(), 20000);

    const qsizetype streamStart = file.indexOf("%% Contents for page 1\n");
    ASSERT_GE(streamStart, 0);
    const QString content = file.mid(streamStart, file.indexOf("endstream", streamStart) - streamStart);
    EXPECT_EQ(content.count(QRegularExpression(R"((^|\s)BT(\s|$))")), 1) << content.toStdString();
    EXPECT_FALSE(content.contains(QRegularExpression(R"((^|\s)1 g(\s|$))"))) << content.toStdString();
    EXPECT_TRUE(content.contains(" TJ")) << content.toStdString();
}

} // namespace
