// Printing text that does not go as one run at its summed advances, on the embedded PDF printer
// next to text that does (IPAGothic): a kerning face (DejaVu Sans), its bold and oblique faces,
// bold and italic synthesised from IPAGothic, underline and strikeout, characters from a
// fallback face, and faces that are not TrueType (Nimbus Sans, a Type 1 font embedded from its
// OpenType twin; URW Gothic, CFF with kerning), embedded as CFF. Read back with poppler: the
// same text, at Qt's layout, in embedded subsets, in a valid file, drawn as Qt paints it.
//
// Canvas and rendered pixels are printer pixels (600 per inch); the canvas origin is the
// printable area's corner, kStrip pixels from the paper's; word boxes are in points.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "tests/integration/platform_qt_support.h"
#include "tests/support/InkProfile.h"

using namespace platform_qt_test;

namespace {

constexpr int kPixelsPerInch = TEmbeddedPdfMetrics::kPixelsPerInch;
constexpr int kStrip = TEmbeddedPdfMetrics::kStrip;
constexpr double kPointsPerPixel = 72.0 / kPixelsPerInch;
constexpr int kLeft = 200;
constexpr int kFirstTop = 100;
constexpr int kRowPitch = 180;

struct TPrintedText {
    const char* what;
    const char* face;
    TFontStyles style;
    const char* text;
};

const TPrintedText kTexts[] = {
    {"widths that add up", "IPAGothic", 0, "日本語の印刷 ABC"},
    {"kerning", "DejaVu Sans", 0, "AVAST To Wave"},
    {"a bold face", "DejaVu Sans", fsBold, "Bold AVAST"},
    {"an oblique face", "DejaVu Sans", fsItalic, "Oblique AVAST"},
    {"synthesised bold", "IPAGothic", fsBold, "太字 Bold"},
    {"synthesised italic", "IPAGothic", fsItalic, "斜体 Slant"},
    {"underline and strikeout", "IPAGothic", fsUnderline | fsStrikeOut, "下線 と 取消"},
    {"kerning, underline and strikeout", "DejaVu Sans", fsUnderline | fsStrikeOut, "WAVE Too"},
    {"a character from a fallback face", "IPAGothic", 0, "合計∑漢字"},
    {"kerning with characters from a fallback face", "DejaVu Sans", 0, "AV 漢字 end"},
    {"a Type 1 face", "Nimbus Sans", 0, "Type One"},
    {"a CFF face with kerning", "URW Gothic", 0, "AVAST Gothic"},
};

TFont FontOf(const TPrintedText& printed)
{
    TFont font = WindowsFont(printed.face, 12);
    font.SetStyle(printed.style);
    return font;
}

int TopOf(std::size_t row)
{
    return kFirstTop + static_cast<int>(row) * kRowPitch;
}

// Qt's layout of the text in its font: where the pen is after the character at `index`
// (after the whole text by default), in pixels from the text's origin.
double QtLayoutX(const TPrintedText& printed, int index = -1)
{
    const QString text = QString::fromUtf8(printed.text);
    QTextLayout layout(text, ToQFont(FontOf(printed)));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(text.size()));
    layout.endLayout();
    return line.cursorToX(index < 0 ? static_cast<int>(text.size()) : index + 1);
}

// The text's row on the paper, in pixels, with room on either side.
QRect RowOnPaper(std::size_t row, const TPrintedText& printed)
{
    const QFontMetricsF metrics(ToQFont(FontOf(printed)));
    const int margin = 40;
    return QRect(kStrip + kLeft - margin, kStrip + TopOf(row), static_cast<int>(QtLayoutX(printed)) + 2 * margin,
                 static_cast<int>(std::ceil(metrics.ascent() + metrics.descent())));
}

// The text as Qt itself paints it at the place it was printed, on a white image of `region`.
QImage QtPainted(std::size_t row, const TPrintedText& printed, const QRect& region)
{
    const QFont font = ToQFont(FontOf(printed));
    QImage image(region.size(), QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(-region.topLeft());
    painter.drawText(QPointF(kStrip + kLeft, kStrip + TopOf(row) + QFontMetricsF(font).ascent()),
                     QString::fromUtf8(printed.text));
    return image;
}

using ink_profile::Difference;
using ink_profile::Ink;
using ink_profile::Total;

// The first and last columns holding more than `least` ink.
std::pair<int, int> InkedColumns(const std::vector<double>& columns, double least = 255)
{
    int first = -1;
    int last = -1;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (columns[index] > least) {
            first = first < 0 ? static_cast<int>(index) : first;
            last = static_cast<int>(index);
        }
    }
    return {first, last};
}

// The ink of the rows from `top` to `bottom` (excluded) over the columns from `left` to
// `right`: its centre, in pixels from the image's top, and how many rows of full ink it makes.
struct TBand {
    double centre = 0;
    double thickness = 0;
};

TBand Band(const QImage& image, int left, int right, int top, int bottom)
{
    double moment = 0;
    double total = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double ink = 255 - qGray(image.pixel(x, y));
            moment += (y + 0.5) * ink;
            total += ink;
        }
    }
    return TBand{moment / std::max(1.0, total), total / (255.0 * (right - left))};
}

class ShapedTextPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        pdf_ = folder_.filePath("shaped.pdf").toStdString();
        SetPrinter(MakeEmbeddedPdfFilePrinter(pdf_, false));
        Printer().BeginDoc();
        TCanvas& canvas = Printer().Canvas();
        for (std::size_t row = 0; row < std::size(kTexts); ++row) {
            canvas.Font() = FontOf(kTexts[row]);
            canvas.TextOut(kLeft, TopOf(row), Sjis(kTexts[row].text));
        }
        Printer().EndDoc();
        ASSERT_EQ(Printer().LastOutputPath(), pdf_);
    }
    void TearDown() override { SetPrinter(nullptr); }

    // Where the rendering of all the rows starts on the paper, in pixels.
    static int RenderedTop() { return kStrip + kFirstTop; }
    // The part of the page that holds the rows, rendered once for all of them.
    QImage RenderedRows() const
    {
        return pdf_tools::RenderPdfRegion(
            pdf_, 1, kPixelsPerInch,
            QRect(0, RenderedTop(), kStrip + kLeft + 1200, static_cast<int>(std::size(kTexts) + 1) * kRowPitch));
    }

    QTemporaryDir folder_;
    std::string pdf_;
};

// Each text reads back whole, from where it was drawn to where Qt's layout of it ends: kerning
// and fallback glyphs placed as Qt places them.
TEST_F(ShapedTextPrinting, EveryTextReadsBackSpanningQtsLayoutOfIt)
{
    const QStringList lines = PdfPageText(pdf_, 1).split('\n', Qt::SkipEmptyParts);
    std::vector<std::string> texts;
    for (const QString& line : lines) {
        texts.push_back(line.trimmed().toStdString());
    }
    std::vector<std::string> printedTexts;
    for (const TPrintedText& printed : kTexts) {
        printedTexts.push_back(printed.text);
    }
    EXPECT_EQ(texts, printedTexts);

    const std::vector<PdfWord> words = PdfWords(pdf_, 1);
    for (std::size_t row = 0; row < std::size(kTexts); ++row) {
        const TPrintedText& printed = kTexts[row];
        SCOPED_TRACE(printed.what);
        const QFontMetricsF metrics(ToQFont(FontOf(printed)));
        const double baselinePoints = (kStrip + TopOf(row) + metrics.ascent()) * kPointsPerPixel;
        std::vector<PdfWord> rowWords;
        for (const PdfWord& word : words) {
            if (word.yMinPoints < baselinePoints && baselinePoints < word.yMaxPoints) {
                rowWords.push_back(word);
            }
        }
        ASSERT_FALSE(rowWords.empty());
        QStringList rowText;
        for (const PdfWord& word : rowWords) {
            rowText.push_back(word.text);
        }
        EXPECT_EQ(rowText.join(' ').toStdString(), printed.text);
        const double leftPoints = (kStrip + kLeft) * kPointsPerPixel;
        EXPECT_NEAR(rowWords.front().xMinPoints, leftPoints, 0.02);
        EXPECT_NEAR(rowWords.back().xMaxPoints, leftPoints + QtLayoutX(printed) * kPointsPerPixel, 0.02);
    }
}

TEST_F(ShapedTextPrinting, FontsAreEmbeddedSubsetsInAValidFile)
{
    EXPECT_EQ(PdfInfoField(pdf_, "Pages").trimmed(), "1");
    // A failure unless qpdf finds neither errors nor warnings.
    pdf_tools::RunTool("qpdf", {"--check", QString::fromStdString(pdf_)});

    std::set<std::string> faces;
    for (const pdf_tools::PdfFont& font : pdf_tools::PdfFonts(pdf_)) {
        SCOPED_TRACE(font.name.toStdString());
        EXPECT_TRUE(font.embedded);
        EXPECT_TRUE(font.subset);
        // Every glyph maps back to the characters it was drawn for, shaped or not.
        EXPECT_TRUE(font.toUnicode);
        const QRegularExpressionMatch name = QRegularExpression(R"(^[A-Z]{6}\+(.+)$)").match(font.name);
        ASSERT_TRUE(name.hasMatch());
        faces.insert(name.captured(1).toStdString());
        const bool cff = name.captured(1) == "NimbusSans-Regular" || name.captured(1) == "URWGothic-Book";
        EXPECT_EQ(font.type, cff ? "CID Type 0C" : "CID TrueType");
    }
    // The styles from the faces that have them; IPAGothic's synthesised from its one face. The
    // Type 1 face goes as its OpenType twin, with CFF outlines like URW Gothic's.
    EXPECT_EQ(faces, (std::set<std::string>{"IPAGothic", "DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique",
                                            "NimbusSans-Regular", "URWGothic-Book"}));
}

// Poppler's rendering of each text against Qt's own painting of it: the same ink column by
// column (glyph places, slant, outlines, fallback glyphs) and row by row (baselines). Qt does
// not embolden IPAGothic at this size: the synthesised bold is darker than Qt's glyphs and
// reaches a little beyond them on either side. Underlined text is checked on its own below.
TEST_F(ShapedTextPrinting, TextDrawsAsQtPaintsIt)
{
    const QImage page = RenderedRows();
    ASSERT_FALSE(page.isNull());
    for (std::size_t row = 0; row < std::size(kTexts); ++row) {
        const TPrintedText& printed = kTexts[row];
        if ((printed.style & (fsUnderline | fsStrikeOut)) != 0) {
            continue;
        }
        SCOPED_TRACE(printed.what);
        const QRect region = RowOnPaper(row, printed);
        const QImage rendered = page.copy(region.translated(0, -RenderedTop()));
        const QImage painted = QtPainted(row, printed, region);
        const std::vector<double> renderedColumns = Ink(rendered, true);
        const std::vector<double> paintedColumns = Ink(painted, true);
        ASSERT_GT(Total(paintedColumns), 0);
        const bool emboldenedOnlyInPrint = printed.face == std::string("IPAGothic") && (printed.style & fsBold) != 0;
        if (emboldenedOnlyInPrint) {
            EXPECT_GT(Total(renderedColumns), 1.15 * Total(paintedColumns));
            const auto [renderedFirst, renderedLast] = InkedColumns(renderedColumns);
            const auto [paintedFirst, paintedLast] = InkedColumns(paintedColumns);
            EXPECT_GE(paintedFirst - renderedFirst, 1);
            EXPECT_LE(paintedFirst - renderedFirst, 4);
            EXPECT_GE(renderedLast - paintedLast, 1);
            EXPECT_LE(renderedLast - paintedLast, 4);
            continue;
        }
        EXPECT_LT(Difference(renderedColumns, paintedColumns), 0.1);
        EXPECT_LT(Difference(Ink(rendered, false), Ink(painted, false)), 0.1);
    }
}

// Underline and strikeout as the font's metrics give them (Qt's painting snaps them to whole
// pixels): across the spaces, clear of glyphs, two bands of the font's line width centred
// where its underline and strikeout go, the underline from the text's origin to its end.
TEST_F(ShapedTextPrinting, UnderlineAndStrikeoutRunAcrossTheText)
{
    const QImage page = RenderedRows();
    ASSERT_FALSE(page.isNull());
    int spaces = 0;
    for (std::size_t row = 0; row < std::size(kTexts); ++row) {
        const TPrintedText& printed = kTexts[row];
        if ((printed.style & (fsUnderline | fsStrikeOut)) == 0) {
            continue;
        }
        SCOPED_TRACE(printed.what);
        const QFontMetricsF metrics(ToQFont(FontOf(printed)));
        const QRect region = RowOnPaper(row, printed);
        const QImage rendered = page.copy(region.translated(0, -RenderedTop()));
        const int origin = kStrip + kLeft - region.x();
        const auto baseline = static_cast<int>(metrics.ascent());
        const QString text = QString::fromUtf8(printed.text);
        for (int index = 1; index < text.size(); ++index) {
            if (text[index] != ' ') {
                continue;
            }
            ++spaces;
            const int left = origin + static_cast<int>(std::ceil(QtLayoutX(printed, index - 1))) + 6;
            const int right = origin + static_cast<int>(QtLayoutX(printed, index)) - 6;
            ASSERT_GT(right - left, 8);
            const TBand underline = Band(rendered, left, right, baseline, rendered.height());
            EXPECT_NEAR(underline.centre, metrics.ascent() + metrics.underlinePos(), 0.25);
            EXPECT_NEAR(underline.thickness, metrics.lineWidth(), 0.25);
            const TBand strikeOut = Band(rendered, left, right, 0, baseline);
            EXPECT_NEAR(strikeOut.centre, metrics.ascent() - metrics.strikeOutPos(), 0.25);
            EXPECT_NEAR(strikeOut.thickness, metrics.lineWidth(), 0.25);
        }
        const QImage underlineRow =
            rendered.copy(0, static_cast<int>(metrics.ascent() + metrics.underlinePos()), rendered.width(), 1);
        const auto [first, last] = InkedColumns(Ink(underlineRow, true), 128);
        EXPECT_NEAR(first, origin, 1);
        EXPECT_NEAR(last + 1, origin + QtLayoutX(printed), 1);
    }
    EXPECT_EQ(spaces, 3);
}

} // namespace
