// Preview = print for bold and italic text, in pixels: see the test below.
#include <gtest/gtest.h>

#include <QImage>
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
#include "tests/support/InkProfile.h"
#include "tests/support/PdfTools.h"

namespace {

constexpr int kPixelsPerInch = TEmbeddedPdfMetrics::kPixelsPerInch;
constexpr int kStrip = TEmbeddedPdfMetrics::kStrip;

using ink_profile::Difference;
using ink_profile::Ink;
using ink_profile::Total;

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
                const QImage painted = ink_profile::PaintedRegion(*sheet, fonts, region, kStrip);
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
