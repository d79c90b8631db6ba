// Playback of recorded pictures onto Qt: exact pixels at a scale of one, the GDI edge rules
// (Right and Bottom outside), the opaque text cell, nested pictures with their own state,
// and scaling with hairlines that stay visible.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>

#include <functional>
#include <memory>

#include "platform/Canvas.h"
#include "platform/Errors.h"
#include "platform/Metafile.h"
#include "platform/ScriptedPrinter.h"
#include "platform/TextDevice.h"
#include "platform/print/PdfCanvas.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtPainting.h"
#include "platform/qt/QtPrintFonts.h"
#include "platform/qt/QtTextDevice.h"
#include "tests/integration/platform_qt_support.h"

using namespace platform_qt_test;

namespace {

// Records drawing calls into a picture, plays the picture onto a QImage and checks single pixels
// against the four colours below. Most of the tests go through Record, which hands a canvas to a
// lambda and returns the finished picture, then RenderMetafile at the picture's own size or a
// smaller one, then At. The pixels are picked on both sides of an edge, so a shift by one pixel
// shows. The last test leaves pixels aside: it checks that drawing a missing picture throws and
// leaves neither a record nor page content.
const QColor white(255, 255, 255);
const QColor black(0, 0, 0);
const QColor red(255, 0, 0);
const QColor yellow(255, 255, 0);

// The picture gets its size before the canvas is made on it, and the canvas is closed before the
// picture is returned. The reference printer is static: it is built at the first call and shared
// by the later ones.
TMetafile Record(int width, int height, const std::function<void(TCanvas&)>& draw)
{
    // 600 pixels per inch, measured with the real fonts.
    static TScriptedPrinter reference(TScriptedPrinterMetrics{}, MakeQtTextDevice());
    TMetafile picture;
    picture.SetSize(width, height);
    TMetafileCanvas canvas(picture, reference);
    draw(canvas);
    canvas.Close();
    return picture;
}

QColor At(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

TEST(QtPlayback, RectangleOutlinesLeftToRightMinusOneAndFillsInside)
{
    const TMetafile picture = Record(40, 40, [](TCanvas& canvas) {
        canvas.Brush().Color = RGB(255, 0, 0);
        // The rectangle takes the pixels 10 to 19 each way: the outline lies on 10 and 19, the
        // fill on 11 to 18, and 20 is already outside.
        canvas.Rectangle(10, 10, 20, 20);
    });
    const QImage image = RenderMetafile(picture, 40, 40);
    // The four corners show that the outline closes on all sides; (15, 10) lies within the top
    // edge.
    for (const QPoint outline : {QPoint(10, 10), QPoint(19, 10), QPoint(10, 19), QPoint(19, 19), QPoint(15, 10)}) {
        EXPECT_EQ(At(image, outline.x(), outline.y()), black) << outline.x() << "," << outline.y();
    }
    EXPECT_EQ(At(image, 15, 15), red);
    EXPECT_EQ(At(image, 11, 11), red);
    for (const QPoint outside : {QPoint(20, 15), QPoint(15, 20), QPoint(20, 20), QPoint(9, 9)}) {
        EXPECT_EQ(At(image, outside.x(), outside.y()), white) << outside.x() << "," << outside.y();
    }
}

TEST(QtPlayback, PenStylesClearAndDotted)
{
    const TMetafile picture = Record(60, 40, [](TCanvas& canvas) {
        canvas.Brush().Color = RGB(255, 0, 0);
        canvas.Pen().Style = TPenStyle::psClear;
        canvas.Rectangle(0, 0, 10, 10);
        canvas.Pen().Style = TPenStyle::psDot;
        // With a clear brush the second rectangle leaves only pen marks, so row 0 shows the dots
        // alone.
        canvas.Brush().Style = TBrushStyle::bsClear;
        canvas.Rectangle(20, 0, 60, 10);
    });
    const QImage image = RenderMetafile(picture, 60, 40);
    // No outline: the fill stops one pixel short, as with a null pen.
    EXPECT_EQ(At(image, 0, 0), red);
    EXPECT_EQ(At(image, 8, 8), red);
    EXPECT_EQ(At(image, 9, 9), white);
    // A dotted top edge: some pixels drawn, some left, and nothing filled inside.
    int drawn = 0;
    for (int x = 20; x < 60; ++x) {
        drawn += At(image, x, 0) == black ? 1 : 0;
    }
    // The edge has 40 pixels, 20 to 59. Between 6 and 34 of them must be black, which rules out
    // both a missing and a solid line without fixing the dot pattern.
    EXPECT_GT(drawn, 5);
    EXPECT_LT(drawn, 35);
    EXPECT_EQ(At(image, 40, 5), white);
}

TEST(QtPlayback, FillRectExcludesRightAndBottomAndAClearBrushFillsNothing)
{
    const TMetafile picture = Record(20, 20, [](TCanvas& canvas) {
        canvas.Brush().Color = RGB(255, 0, 0);
        // Fills the pixels 5 to 7 each way: (7, 7) is the last red one, while (8, 7) tests the
        // right edge and (7, 8) the bottom one.
        canvas.FillRect(TRect{5, 5, 8, 8});
        canvas.Brush().Style = TBrushStyle::bsClear;
        canvas.FillRect(TRect{10, 10, 15, 15});
    });
    const QImage image = RenderMetafile(picture, 20, 20);
    EXPECT_EQ(At(image, 5, 5), red);
    EXPECT_EQ(At(image, 7, 7), red);
    EXPECT_EQ(At(image, 8, 7), white);
    EXPECT_EQ(At(image, 7, 8), white);
    EXPECT_EQ(At(image, 12, 12), white);
}

TEST(QtPlayback, TextSitsInAnOpaqueCellWithItsTopAtY)
{
    // IPAGothic 12 pt at 600 ppi: a cell of 100 × 108 per full-width character.
    const auto draw = [](TBrushStyle style) {
        // Only the brush style differs between the two pictures, so a difference between the
        // images comes from the cell's background.
        return Record(400, 200, [style](TCanvas& canvas) {
            canvas.Font() = WindowsFont("ＭＳ ゴシック", 12);
            canvas.Font().SetColor(RGB(255, 0, 0));
            canvas.Brush().Color = RGB(255, 255, 0);
            canvas.Brush().Style = style;
            canvas.TextOut(50, 40, Sjis("一"));
        });
    };
    const QImage opaque = RenderMetafile(draw(TBrushStyle::bsSolid), 400, 200);
    // Cell corners inside, the pixels just outside untouched.
    EXPECT_EQ(At(opaque, 50, 40), yellow);
    // The cell starts at (50, 40) and is 100 by 108, so its last pixel is (50 + 99, 40 + 107).
    EXPECT_EQ(At(opaque, 149, 147), yellow);
    EXPECT_EQ(At(opaque, 150, 100), white);
    EXPECT_EQ(At(opaque, 100, 148), white);
    EXPECT_EQ(At(opaque, 49, 100), white);
    EXPECT_EQ(At(opaque, 100, 39), white);
    // "一" is one horizontal stroke a little above the middle of the em: find its rows.
    int strokeTop = -1;
    int strokeBottom = -1;
    for (int y = 40; y < 148; ++y) {
        // A row counts only when its pixel is pure red; a row blended with the yellow behind it is
        // passed over. The first hit fixes the top, each later one moves the bottom.
        if (At(opaque, 100, y) == red) {
            strokeTop = strokeTop < 0 ? y : strokeTop;
            strokeBottom = y;
        }
    }
    ASSERT_GE(strokeTop, 0) << "no text drawn";
    EXPECT_GT(strokeTop, 40 + 20);
    EXPECT_LT(strokeBottom, 40 + 88);

    const QImage transparent = RenderMetafile(draw(TBrushStyle::bsClear), 400, 200);
    EXPECT_EQ(At(transparent, 50, 40), white);
    // Looks at the middle of the stroke found in the opaque image: without its background the text
    // must still be drawn at the same place.
    EXPECT_EQ(At(transparent, 100, (strokeTop + strokeBottom) / 2), red);
}

TEST(QtPlayback, NestedPicturesAreOffsetAndStartFromTheDefaultState)
{
    const auto inner = std::make_shared<const TMetafile>(Record(10, 10, [](TCanvas& canvas) {
        // The default brush: solid white.
        canvas.FillRect(TRect{0, 0, 4, 4});
        canvas.Brush().Color = RGB(0, 0, 0);
        canvas.FillRect(TRect{4, 4, 6, 6});
    }));
    const TMetafile outer = Record(40, 40, [&inner](TCanvas& canvas) {
        canvas.Brush().Color = RGB(255, 0, 0);
        canvas.FillRect(TRect{0, 0, 40, 40});
        // At this offset the inner white square covers x 20 to 23 and y 10 to 13, the black one x
        // 24 to 25 and y 14 to 15. Had the outer red brush carried over into the nested picture,
        // (21, 11) would be red.
        canvas.Draw(20, 10, inner);
        // The nested picture's brush does not leak out.
        canvas.FillRect(TRect{0, 30, 10, 40});
    });
    QImage image = RenderMetafile(outer, 40, 40);
    EXPECT_EQ(At(image, 21, 11), white);
    EXPECT_EQ(At(image, 24, 14), black);
    EXPECT_EQ(At(image, 26, 16), red);
    EXPECT_EQ(At(image, 19, 9), red);
    EXPECT_EQ(At(image, 5, 35), red);
}

TEST(QtPlayback, ScaledPlaybackFillsTheTargetAndKeepsHairlinesVisible)
{
    const TMetafile picture = Record(1000, 500, [](TCanvas& canvas) {
        canvas.Brush().Style = TBrushStyle::bsClear;
        canvas.Rectangle(0, 0, 1000, 500);
        canvas.Brush().Style = TBrushStyle::bsSolid;
        canvas.Brush().Color = RGB(255, 0, 0);
        canvas.FillRect(TRect{500, 250, 1000, 500});
    });
    // A tenth of the recorded size: the one pixel outline would shrink to 0.1 pixel but must still
    // come out black. (75, 37) stands for about (750, 370) in the filled lower right quarter, (45,
    // 20) for (450, 200) in the empty part.
    const QImage image = RenderMetafile(picture, 100, 50);
    EXPECT_EQ(At(image, 0, 25), black);
    EXPECT_EQ(At(image, 30, 0), black);
    EXPECT_EQ(At(image, 75, 37), red);
    EXPECT_EQ(At(image, 45, 20), white);

    QImage offset(300, 300, QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, so the checks for white need this fill.
    offset.fill(Qt::white);
    QPainter painter(&offset);
    TQtFontCache fonts;
    // The scale is 0.2 here, so the red quarter starts at 100 + 500 × 0.2 = 200 across and 100 +
    // 250 × 0.2 = 150 down; (199, 149) is the last pixel before it.
    PlayMetafileScaled(painter, picture, QRectF(100, 100, 200, 100), fonts);
    painter.end();
    EXPECT_EQ(At(offset, 250, 175), red);
    EXPECT_EQ(At(offset, 199, 149), white);
    EXPECT_EQ(At(offset, 100, 150), black);
    EXPECT_EQ(At(offset, 99, 150), white);
}

TEST(QtPlayback, BadBytesDrawAsReplacementCharacters)
{
    // 0x81 is the first byte of a two-byte character whose second byte is absent; it becomes one
    // U+FFFD, EF BF BD in UTF-8, and the A before it is kept.
    EXPECT_EQ(Cp932ToQString(std::string("A\x81", 2)), QString::fromUtf8("A\xEF\xBF\xBD"));
    EXPECT_EQ(Cp932ToQString(Sjis("漢字")), QString::fromUtf8("漢字"));
    EXPECT_EQ(QStringToCp932(QString::fromUtf8("×")), std::string("\x81\x7E"));
    // A picture holding such text plays back without failing.
    const TMetafile picture = Record(400, 200, [](TCanvas& canvas) {
        canvas.Font() = WindowsFont("ＭＳ ゴシック", 12);
        canvas.TextOut(0, 0, std::string("\xFF\x81", 2));
    });
    EXPECT_FALSE(RenderMetafile(picture, 400, 200).isNull());
}

// Every surface answers a picture that does not exist alike, and draws nothing for it.
TEST(QtPlayback, EverySurfaceRefusesAPictureThatDoesNotExist)
{
    TScriptedPrinter reference(TScriptedPrinterMetrics{}, MakeQtTextDevice());
    TMetafile recorded;
    TMetafileCanvas recording(recorded, reference);
    EXPECT_THROW(recording.Draw(0, 0, std::shared_ptr<const TMetafile>()), EDrawError);
    recording.Close();
    // The refusal must come before anything is recorded, or a later playback would meet a record
    // without a picture.
    EXPECT_TRUE(recorded.Records().empty());

    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    TQtPrintFonts fonts;
    // The document writes through the file's handle, so the file has to be open already and stay
    // open until Finish.
    TPdfDocument document(file.handle(), u"refusal");
    document.BeginPage(100, 100, 0.12, 0, 0);
    TPdfCanvas page(document, fonts);
    EXPECT_THROW(page.Draw(0, 0, std::shared_ptr<const TMetafile>()), EDrawError);
    ASSERT_TRUE(document.Finish());
    // Closing and opening again makes readAll start at the beginning; a QTemporaryFile keeps its
    // file until the object is destroyed.
    file.close();
    ASSERT_TRUE(file.open());
    const QByteArray written = file.readAll();
    // The page's content holds only the page's own transform: nothing was drawn.
    EXPECT_TRUE(written.contains("/Count 1")) << written.left(400).toStdString();
    EXPECT_FALSE(written.contains("/Font <</F")) << written.left(400).toStdString();
}
