// A sheet image of a Japanese text, laid out and drawn with the real font engine (IPAGothic in
// place of "ＭＳ ゴシック") on the embedded PDF printer's metrics (A4 at 600 pixels per inch,
// strips of 50 pixels), rendered to a PNG under the build folder for a person to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ByteText.h"
#include "platform/Printer.h"
#include "platform/PrinterSelection.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtControls.h"
#include "platform/qt/QtEmbeddedPdfPrinter.h"
#include "platform/qt/QtPainting.h"
#include "tests/support/Probe.h"

namespace {

using P = TPreviewBoxProbe;

QString OutputFolder()
{
    const char* binaryDir = std::getenv("PP_BINARY_DIR");
    QDir folder(binaryDir != nullptr ? QString::fromLocal8Bit(binaryDir) : QDir::currentPath());
    folder.mkpath("sheet_qt_render");
    return folder.filePath("sheet_qt_render");
}

AnsiString JapaneseText()
{
    const char* const lines[] = {
        "吾輩は猫である。名前はまだ無い。",
        "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。",
        "Plain ASCII text: the quick brown fox jumps over the lazy dog 0123456789.",
        "\t字下げ\tタブ\t区切り",
        "",
        "ｶﾀｶﾅ（半角）と全角のカタカナ、漢字、ひらがなが混ざった行。",
    };
    AnsiString text;
    for (int repeat = 0; repeat < 40; ++repeat) {
        for (const char* line : lines) {
            text += Utf8ToCp932(line) + "\r\n";
        }
    }
    return text;
}

class PrinterScope {
public:
    PrinterScope() : previous_(SetPrinter(MakeEmbeddedPdfPrinter(OutputFolder().toStdString()))) {}
    ~PrinterScope() { SetPrinter(std::move(previous_)); }

private:
    std::unique_ptr<TPrinter> previous_;
};

// Pixels darker than `grayBelow` in the image rectangle [left, right) × [top, bottom). The
// shadow is grey 128, so the default threshold counts text and frame lines only.
int DarkPixels(const QImage& image, int left, int top, int right, int bottom, int grayBelow = 96)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x) {
            count += qGray(image.pixel(x, y)) < grayBelow ? 1 : 0;
        }
    }
    return count;
}

TEST(SheetImageRender, JapaneseTextLiesInsideThePrintableAreaAndNothingOutsideThePaper)
{
    PrinterScope printer;
    TPreviewBox box(nullptr);
    P::FPartition(box) = 2;
    P::FLineNumber(box) = 4;
    P::FPrintOption(box) = poFileName | poTimeStamp | poPageNumber;
    P::FFileName(box) = Utf8ToCp932("資料/吾輩は猫である.txt");
    P::FText(box) = JapaneseText();
    box.Paginate();
    ASSERT_GE(box.GetPageCount(), 2);
    ASSERT_GE(box.GetImageCount(), 1);

    const TImage* image = box.SheetImage(1);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->Picture(), nullptr);
    const TMetafile& picture = *image->Picture();
    const int paperWidth = TEmbeddedPdfMetrics::kPaperWidth;
    const int paperHeight = TEmbeddedPdfMetrics::kPaperHeight;
    const int strip = TEmbeddedPdfMetrics::kStrip;
    ASSERT_EQ(picture.ReferenceWidth(), paperWidth + 150);
    ASSERT_EQ(picture.ReferenceHeight(), paperHeight + 150);

    // A quarter of the printer's pixels: the 12-point text is 25 pixels high.
    constexpr int kDivisor = 4;
    const QImage rendered =
        RenderMetafile(picture, picture.ReferenceWidth() / kDivisor, picture.ReferenceHeight() / kDivisor);
    const QString pngPath = OutputFolder() + "/sheet1.png";
    ASSERT_TRUE(rendered.save(pngPath)) << pngPath.toStdString();
    const double scale = double(rendered.width()) / picture.ReferenceWidth();
    auto at = [scale](int printerPixels) { return int(printerPixels * scale); };

    // Printable area inside its dotted frame, and the paper.
    const int printableLeft = at(50 + strip) + 2;
    const int printableTop = at(50 + strip) + 2;
    const int printableRight = at(50 + paperWidth - strip) - 2;
    const int printableBottom = at(50 + paperHeight - strip) - 2;
    EXPECT_GT(DarkPixels(rendered, printableLeft, printableTop, printableRight, printableBottom), 20000)
        << "text is drawn inside the printable area";

    const int paperLeft = at(50) - 2;
    const int paperTop = at(50) - 2;
    const int paperRight = at(50 + paperWidth) + 2;
    const int paperBottom = at(50 + paperHeight) + 2;
    EXPECT_EQ(DarkPixels(rendered, 0, 0, rendered.width(), paperTop), 0) << "above the paper";
    EXPECT_EQ(DarkPixels(rendered, 0, 0, paperLeft, rendered.height()), 0) << "left of the paper";
    EXPECT_EQ(DarkPixels(rendered, paperRight, 0, rendered.width(), rendered.height()), 0) << "right of the paper";
    EXPECT_EQ(DarkPixels(rendered, 0, paperBottom, rendered.width(), rendered.height()), 0) << "below the paper";
    // The unprintable strip at the paper's left, between paper edge and printable frame.
    EXPECT_EQ(DarkPixels(rendered, at(50) + 2, printableTop, at(50 + strip) - 2, printableBottom), 0);

    // The shadow shows grey to the right of the paper.
    const QRgb shadow = rendered.pixel(at(50 + paperWidth + 25), at(paperHeight / 2));
    EXPECT_NEAR(qGray(shadow), 128, 8);

    // The sheet image widget paints its picture scaled to its own size (163 × 229 pixels at
    // 20 percent, where text is a light grey blur).
    QWidget* widget = NativeWidget(*image);
    ASSERT_NE(widget, nullptr);
    const QImage shown = widget->grab().toImage();
    ASSERT_EQ(shown.width(), image->Width());
    ASSERT_EQ(shown.height(), image->Height());
    EXPECT_TRUE(shown.save(OutputFolder() + "/sheet1-widget.png"));
    EXPECT_GT(DarkPixels(shown, shown.width() / 10, shown.height() / 10, shown.width() * 9 / 10,
                         shown.height() * 9 / 10, 200),
              1000)
        << "the scaled sheet shows its text";
}

} // namespace
