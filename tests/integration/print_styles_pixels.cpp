// Preview = print for bold and italic text, in pixels: see the test below.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ByteText.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtFontCache.h"
#include "platform/qt/QtPainting.h"
#include "preview/PrevBox.h"
#include "tests/support/PdfTools.h"

namespace {

constexpr int kPixelsPerInch = TEmbeddedPdfMetrics::kPixelsPerInch;
constexpr int kStrip = TEmbeddedPdfMetrics::kStrip;

// Ink (darkness, 0 to 255 a pixel) summed down each column or along each row.
std::vector<double> Ink(const QImage& image, bool byColumn)
{
    std::vector<double> ink(static_cast<std::size_t>(byColumn ? image.width() : image.height()), 0.0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink[static_cast<std::size_t>(byColumn ? x : y)] += 255 - qGray(image.pixel(x, y));
        }
    }
    return ink;
}

double Total(const std::vector<double>& ink)
{
    double total = 0;
    for (const double value : ink) {
        total += value;
    }
    return total;
}

// How far two ink profiles differ, as a share of the first one's ink.
double Difference(const std::vector<double>& printed, const std::vector<double>& painted)
{
    double difference = 0;
    for (std::size_t index = 0; index < printed.size() && index < painted.size(); ++index) {
        difference += std::abs(printed[index] - painted[index]);
    }
    return difference / std::max(1.0, Total(printed));
}

// Bold and italic in faces that have no such style (IPAGothic, the default face), in one that
// has them (DejaVu Sans), and both at once: the screen's painting of the sheet at 1:1 in
// printer pixels inks as poppler's rendering of the printed page at 600 pixels per inch, column
// by column and row by row.
TEST(StyledPreviewEqualsPrint, BoldAndItalicInkAsThePrintedPageDoes)
{
    struct Case {
        const char* face;
        TFontStyles style;
    };
    const Case cases[] = {
        {"ＭＳ ゴシック", fsBold}, {"ＭＳ ゴシック", fsItalic}, {"ＭＳ ゴシック", fsBold | fsItalic | fsUnderline},
        {"DejaVu Sans", fsBold},   {"DejaVu Sans", fsItalic},
    };
    const std::string text = Utf8ToCp932("日本語の太字と斜体 Bold AVAST 123\r\nかな漢字 ABC xyz\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " style " + std::to_string(c.style));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string pdf = folder.filePath("styled.pdf").toStdString();
        SetPrinter(MakeEmbeddedPdfFilePrinter(pdf, false));
        {
            TPreviewBox box(nullptr);
            box.SetPrintOption(0);
            TFont font = *box.GetFont();
            font.SetName(Utf8ToCp932(c.face));
            font.SetStyle(c.style);
            box.SetFont(&font);
            box.SetText(text);
            ASSERT_EQ(box.GetPageCount(), 1);
            box.Print();
            ASSERT_EQ(Printer().LastOutputPath(), pdf);
            const auto sheet = box.MakeSheet(1);
            ASSERT_NE(sheet, nullptr);
            const std::vector<TRecordedText> drawn = RecordedTexts(*sheet);
            ASSERT_EQ(drawn.size(), 2u);
            TQtFontCache fonts;
            for (const TRecordedText& row : drawn) {
                TQtFont& qtFont = fonts.For(row.Font);
                const int height = static_cast<int>(std::ceil(qtFont.Metrics().ascent() + qtFont.Metrics().descent()));
                const QRect region(kStrip + row.X - 20, kStrip + row.Y, 2600, height);
                QImage painted(region.size(), QImage::Format_Grayscale8);
                painted.fill(Qt::white);
                {
                    QPainter painter(&painted);
                    painter.translate(kStrip - region.x(), kStrip - region.y());
                    PlayMetafile(painter, *sheet, fonts);
                }
                const QImage printed = pdf_tools::RenderPdfRegion(pdf, 1, kPixelsPerInch, region);
                ASSERT_FALSE(printed.isNull());
                const std::vector<double> paintedColumns = Ink(painted, true);
                const std::vector<double> printedColumns = Ink(printed, true);
                ASSERT_GT(Total(paintedColumns), 0);
                // The same amount of ink (a bold that is not drawn differs by 40 % and more) ...
                EXPECT_NEAR(Total(paintedColumns) / Total(printedColumns), 1.0, 0.05);
                // ... in the same places.
                EXPECT_LT(Difference(printedColumns, paintedColumns), 0.05);
                EXPECT_LT(Difference(Ink(printed, false), Ink(painted, false)), 0.05);
            }
        }
        SetPrinter(nullptr);
    }
}

} // namespace
