/*
 * Turns drawing records into Qt painter calls, taking the geometry of fills, frames and text cells
 * from the shared picture rules. PaintTextOut tries three ways in turn: a glyph run at the
 * measured advances, outlines for bold or italic text, and Qt's own text drawing for the rest.
 * PlayMetafile sends a picture's records through TPainterPlayer to these same functions,
 * PlayMetafileScaled fits them into a target, and RenderMetafile does so on a new image. The font
 * cache comes from the caller, except in RenderMetafile, which makes its own.
 */
#include "platform/qt/QtPainting.h"

#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/PictureRules.h"
#include "platform/SyntheticStyle.h"
#include "platform/qt/QtBridge.h"

// Red is the lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128, blue 255. Bits
// above the 24th are ignored.
QColor ToQColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

namespace {

// The glyphs of `text` in the font's own face at its summed advances; false, painting nothing,
// where they cannot be placed so. `originForWidth` receives the sum, unrounded, as Qt's measure gives
// it, and answers the origin on the baseline.
bool PaintGlyphRun(QPainter& painter, TQtFont& qtFont, const TFont& font, std::string_view text,
                   const std::function<QPointF(qreal)>& originForWidth)
{
    std::vector<TPlacedGlyph> placed;
    std::vector<TQtFont::TFaceSpan> faceSpans;
    std::int64_t width64 = 0;
    if (!qtFont.PlaceGlyphs(text, placed, width64, nullptr, &faceSpans)) {
        return false;
    }
    // Each face's run would draw its own decorations, at its own position and thickness.
    const bool decorated = qtFont.Font().underline() || qtFont.Font().strikeOut();
    if (faceSpans.size() > 1 && decorated) {
        return false;
    }
    // Called only after the last return of false: the callback also fills the text's background,
    // which would otherwise be painted a second time by the caller's fallback.
    const QPointF origin = originForWidth(static_cast<qreal>(width64) / 64.0);
    // No spans means that all glyphs come from the font's own face, which has number 0, so one
    // span covers them.
    if (faceSpans.empty()) {
        faceSpans.push_back(TQtFont::TFaceSpan{0, 0});
    }
    painter.setPen(ToQColor(font.Color()));
    for (std::size_t span = 0; span < faceSpans.size(); ++span) {
        const std::size_t first = faceSpans[span].firstGlyph;
        // A span ends where the next begins: with 8 glyphs and spans starting at 0 and 5, the runs
        // hold glyphs 0 to 4 and 5 to 7.
        const std::size_t end = span + 1 < faceSpans.size() ? faceSpans[span + 1].firstGlyph : placed.size();
        if (first >= end) {
            continue;
        }
        QList<quint32> runGlyphs;
        QList<QPointF> positions;
        runGlyphs.reserve(static_cast<qsizetype>(end - first));
        positions.reserve(static_cast<qsizetype>(end - first));
        for (std::size_t index = first; index < end; ++index) {
            runGlyphs.push_back(placed[index].glyph);
            // Advances are in 64ths of a unit, so 96 becomes 1.5. They count from the start of the
            // whole text, not of the run, which is why the runs share one origin.
            positions.push_back(QPointF(static_cast<qreal>(placed[index].x64) / 64.0, 0));
        }
        QGlyphRun run;
        run.setRawFont(faceSpans[span].face == 0 ? qtFont.Face() : qtFont.FallbackFace(faceSpans[span].face));
        run.setGlyphIndexes(runGlyphs);
        run.setPositions(positions);
        run.setUnderline(qtFont.Font().underline());
        run.setStrikeOut(qtFont.Font().strikeOut());
        painter.drawGlyphRun(origin, run);
    }
    return true;
}

// Reads a big-endian 16-bit number: the bytes 02 58 give 600. Beyond the table's end it answers 0,
// so a missing table counts as having no style bits and no weight.
std::uint32_t TableNumber(const QByteArray& table, qsizetype offset)
{
    if (offset + 2 > table.size()) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<unsigned char>(table[offset]) << 8 |
                                      static_cast<unsigned char>(table[offset + 1]));
}

// Bold and italic text as the printed page draws it: each run's glyphs from its face, a style
// the face lacks synthesised as the PDF writer does it (outlines stroked 1/30 em wide as well as
// filled; slanted by 0.2 of the height above the baseline), and the decorations across the
// text's measured width.
void PaintStyledText(QPainter& painter, TQtFont& qtFont, const QColor& color, QPointF baselineOrigin,
                     const QString& text, double width)
{
    const QFont& qfont = qtFont.Font();
    QTextLayout layout(text, qfont);
    const QTextLine line = LayOutOneLine(layout);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Without a valid line no glyphs are drawn, but the decorations below still are.
    if (line.isValid()) {
        for (const QGlyphRun& run : line.glyphRuns()) {
            // Characters that the layout gave to the box face are drawn as glyph 0, the
            // missing-glyph shape, of the font's own face.
            const QRawFont face = IsBoxFace(run.rawFont()) ? qtFont.Face() : run.rawFont();
            // In OS/2 the weight class lies at byte 4 and the selection flags at 62, where 0x201
            // covers italic and oblique. In head the style bits lie at byte 44: 1 for bold, 2 for
            // italic.
            const QByteArray os2 = face.fontTable("OS/2");
            const QByteArray head = face.fontTable("head");
            // As the print canvas tells a face's own style: from its tables, else from Qt.
            const bool faceBold = head.isEmpty() ? face.weight() >= QFont::DemiBold
                                                 : TableNumber(os2, 4) >= 600 || (TableNumber(head, 44) & 1u) != 0;
            const bool faceItalic = head.isEmpty()
                                        ? face.style() != QFont::StyleNormal
                                        : (TableNumber(os2, 62) & 0x201u) != 0 || (TableNumber(head, 44) & 2u) != 0;
            const bool syntheticBold = qfont.bold() && !faceBold;
            const bool syntheticItalic = qfont.italic() && !faceItalic;
            // Qt may slant a face without an italic style itself (fontconfig's synthetic
            // oblique): the outlines come from the face upright, and are slanted once, here.
            QRawFont outlineFace = face;
            if (syntheticItalic) {
                QFont upright(FamilyOf(face));
                // Qt takes whole pixel sizes above zero here, so 12.6 becomes 13 and 0.3 becomes
                // 1.
                upright.setPixelSize(std::max(1, static_cast<int>(std::lround(face.pixelSize()))));
                upright.setWeight(static_cast<QFont::Weight>(face.weight()));
                upright.setItalic(false);
                upright.setHintingPreference(QFont::PreferNoHinting);
                const QRawFont uprightFace = QRawFont::fromFont(upright);
                // Font matching may answer with another family, whose glyph ids would stand for
                // other shapes. The upright face is used only when the family is the same;
                // otherwise the run's face stays.
                if (!IsBoxFace(uprightFace) && FamilyOf(uprightFace) == FamilyOf(face)) {
                    outlineFace = uprightFace;
                }
            }
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            QPainterPath outlines;
            for (qsizetype index = 0; index < indexes.size(); ++index) {
                const quint32 glyph = IsBoxFace(run.rawFont()) ? 0 : indexes[index];
                // Positions are from the layout's top; its baseline lies at the line's ascent.
                const QPointF at(baselineOrigin.x() + positions[index].x(),
                                 baselineOrigin.y() + positions[index].y() - line.ascent());
                QPainterPath outline = outlineFace.pathForGlyph(glyph);
                if (syntheticItalic) {
                    // y grows downwards, so points above the baseline have negative y and move
                    // right: at a slant of 0.2, a point 10 above it moves by 2. Slanting comes
                    // before the translation, so that each glyph leans about its own baseline
                    // origin.
                    outline = QTransform(1, 0, -kSyntheticItalicSlant, 1, 0, 0).map(outline);
                }
                outlines.addPath(outline.translated(at));
            }
            // Glyphs of the run share one path, and the default odd-even rule would leave holes
            // where contours overlap.
            outlines.setFillRule(Qt::WindingFill);
            painter.fillPath(outlines, color);
            if (syntheticBold) {
                // The stroke is centred on the outline, so half its width grows outwards: at 30
                // pixels per em and 1/30 em the pen is 1 pixel wide and adds half a pixel on each
                // side.
                QPen pen(color, face.pixelSize() * kSyntheticBoldStrokeEms, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                pen.setMiterLimit(10);
                painter.strokePath(outlines, pen);
            }
        }
    }
    const QFontMetricsF& metrics = qtFont.Metrics();
    const double thickness = metrics.lineWidth();
    if (qfont.underline()) {
        // The underline position counts down from the baseline and the strike-out position up from
        // it, hence the opposite signs. Half the thickness centres the line: baseline 100,
        // position 2 and thickness 1 put the underline's top at 101.5.
        painter.fillRect(
            QRectF(baselineOrigin.x(), baselineOrigin.y() + metrics.underlinePos() - thickness / 2, width, thickness),
            color);
    }
    if (qfont.strikeOut()) {
        painter.fillRect(
            QRectF(baselineOrigin.x(), baselineOrigin.y() - metrics.strikeOutPos() - thickness / 2, width, thickness),
            color);
    }
    painter.restore();
}

} // namespace

void PaintTextOut(QPainter& painter, TQtFontCache& fonts, const TFont& font, const TBrush& brush, int x, int y,
                  std::string_view text)
{
    TQtFont& qtFont = fonts.For(font);
    const QFontMetricsF& metrics = qtFont.Metrics();
    // Fills the background cell, if the brush gives one, and returns the baseline origin. It has
    // to run before any glyph is drawn, or the cell would cover the text, and it runs once for
    // each text.
    const auto placed = [&](qreal advanceWidth) {
        const TTextDrawing drawing = TextDrawing(x, y, metrics.ascent(), metrics.descent(), advanceWidth, brush);
        if (drawing.cell) {
            painter.fillRect(QRectF(drawing.cell->left, drawing.cell->top, drawing.cell->width, drawing.cell->height),
                             ToQColor(drawing.cell->color));
        }
        return QPointF(drawing.baselineX, drawing.baselineY);
    };
    if (PaintGlyphRun(painter, qtFont, font, text, placed)) {
        return;
    }
    const QString decoded = TextToQString(text, font);
    // The cell and the decorations use this measured width, not the width of the shaped line.
    const double width = qtFont.Width(text);
    const QPointF baselineOrigin = placed(width);
    if (qtFont.Font().bold() || qtFont.Font().italic()) {
        PaintStyledText(painter, qtFont, ToQColor(font.Color()), baselineOrigin, decoded, width);
        return;
    }
    painter.setFont(qtFont.Font());
    painter.setPen(ToQColor(font.Color()));
    painter.drawText(baselineOrigin, decoded);
}

namespace {

void PaintArea(QPainter& painter, const TPixelArea& area)
{
    painter.fillRect(QRect(area.left, area.top, area.width, area.height), ToQColor(area.color));
}

} // namespace

void PaintFillRect(QPainter& painter, const TBrush& brush, const TRect& rect)
{
    if (const std::optional<TPixelArea> area = FillRectArea(rect, brush)) {
        PaintArea(painter, *area);
    }
}

void PaintRectangle(QPainter& painter, const TBrush& brush, const TPen& pen, const TRect& rect)
{
    const TRectangleDrawing drawing = RectangleDrawing(rect, brush, pen);
    if (drawing.fill) {
        // The fill comes first so that the frame lies on top of it.
        PaintArea(painter, *drawing.fill);
    }
    if (!drawing.frame) {
        return;
    }
    const TFrameLine& frame = *drawing.frame;
    QPen qpen(ToQColor(frame.color));
    qpen.setStyle(frame.dotted ? Qt::DotLine : Qt::SolidLine);
    // A cosmetic pen of width 0 draws a line one device pixel wide whatever the painter's scale;
    // other widths scale with the picture.
    if (frame.lineWidth == 0) {
        qpen.setWidth(0);
        qpen.setCosmetic(true);
    } else {
        qpen.setWidth(frame.lineWidth);
    }
    painter.save();
    painter.setPen(qpen);
    painter.setBrush(Qt::NoBrush);
    // The outline covers the rectangle's size plus the pen's width: a width of 9 with a pen of 1
    // takes up 10 columns.
    painter.drawRect(QRect(frame.left, frame.top, frame.width, frame.height));
    painter.restore();
}

namespace {

// Passes records on to the painting functions above. BeginPicture and EndPicture must come in
// pairs, as they save and restore the painter; nested pictures add up their offsets. Painter and
// font cache are only referenced and must outlive the player.
class TPainterPlayer final : public TPicturePlayer {
public:
    TPainterPlayer(QPainter& painter, TQtFontCache& fonts) : painter_(painter), fonts_(fonts) {}

    void PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush) override
    {
        PaintTextOut(painter_, fonts_, font, brush, x, y, text);
    }
    void PlayFillRect(const TRect& rect, const TBrush& brush) override { PaintFillRect(painter_, brush, rect); }
    void PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen) override
    {
        PaintRectangle(painter_, brush, pen, rect);
    }
    void BeginPicture(int x, int y) override
    {
        painter_.save();
        painter_.translate(x, y);
    }
    void EndPicture() override { painter_.restore(); }

private:
    QPainter& painter_;
    TQtFontCache& fonts_;
};

} // namespace

void PlayMetafile(QPainter& painter, const TMetafile& picture, TQtFontCache& fonts)
{
    TPainterPlayer player(painter, fonts);
    PlayPicture(picture, player);
}

void PlayMetafileScaled(QPainter& painter, const TMetafile& picture, const QRectF& target, TQtFontCache& fonts)
{
    // A reference size of zero would divide by zero below; such a picture, or an empty target,
    // paints nothing.
    if (picture.ReferenceWidth() <= 0 || picture.ReferenceHeight() <= 0 || target.isEmpty()) {
        return;
    }
    painter.save();
    // Shifting before scaling keeps the target's corner itself unscaled. A reference width of 400
    // on a target 200 wide gives a factor of 0.5, so x = 100 lands 50 to the right of the target's
    // left edge. Width and height scale separately, so proportions can change.
    painter.translate(target.topLeft());
    painter.scale(target.width() / picture.ReferenceWidth(), target.height() / picture.ReferenceHeight());
    PlayMetafile(painter, picture, fonts);
    painter.restore();
}

QImage RenderMetafile(const TMetafile& picture, int widthPixels, int heightPixels)
{
    if (widthPixels <= 0 || heightPixels <= 0) {
        return QImage();
    }
    QImage image(widthPixels, heightPixels, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    TQtFontCache fonts;
    PlayMetafileScaled(painter, picture, QRectF(0, 0, widthPixels, heightPixels), fonts);
    // Painting must be over before the image is handed to the caller.
    painter.end();
    return image;
}
