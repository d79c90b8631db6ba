#include "platform/print/PdfCanvas.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <string>

#include "platform/print/TrueTypeSubset.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontTables.h"

namespace {

unsigned ReadUnsigned16(const QByteArray& table, std::size_t offset)
{
    return ReadFontNumber(std::string_view(table.constData(), static_cast<std::size_t>(table.size())), offset, 2);
}

// What tells faces apart in a file: the family and style Qt names and the face's header, which
// holds its revision, dates and checksum.
std::string FaceKey(const QRawFont& face)
{
    std::string key = (face.familyName() + "\n" + face.styleName()).toStdString();
    key += '\n';
    key += face.fontTable("head").toStdString();
    return key;
}

std::int32_t ToSixtyFourths(qreal pixels)
{
    return static_cast<std::int32_t>(std::lround(pixels * 64.0));
}

} // namespace

const TQtPdfCanvas::TFaceEntry& TQtPdfCanvas::FaceEntry(const QRawFont& face)
{
    for (const TFaceEntry& entry : faces_) {
        if (entry.face == face) {
            return entry;
        }
    }
    TFaceEntry entry;
    entry.face = face;
    entry.documentFace = document_.Face(FaceKey(face), [&face] { return std::make_unique<TQtFontTables>(face); });
    // A face is bold from its weight class (semibold and heavier) and italic from its selection
    // flags (italic or oblique) or, in older fonts, its header's style bits.
    const QByteArray os2 = face.fontTable("OS/2");
    const QByteArray head = face.fontTable("head");
    entry.bold = ReadUnsigned16(os2, 4) >= 600 || (ReadUnsigned16(head, 44) & 1u) != 0;
    entry.italic = (ReadUnsigned16(os2, 62) & 0x201u) != 0 || (ReadUnsigned16(head, 44) & 2u) != 0;
    faces_.push_back(std::move(entry));
    return faces_.back();
}

bool TQtPdfCanvas::ShowGlyphs(const QRawFont& face, const std::vector<TPlacedGlyph>& glyphs, const QFont& requested,
                              TColor color, double x, double baselineY)
{
    if (glyphs.empty()) {
        return true;
    }
    const TFaceEntry& entry = FaceEntry(face);
    TPdfPageContent& content = document_.Content();
    if (document_.Embeddable(entry.documentFace)) {
        const int font = document_.Font(entry.documentFace, static_cast<int>(std::lround(face.pixelSize())));
        const bool syntheticBold = requested.weight() >= QFont::DemiBold && !entry.bold;
        const bool syntheticItalic = requested.style() != QFont::StyleNormal && !entry.italic;
        content.ShowGlyphs(font, color, x, baselineY, glyphs, syntheticBold, syntheticItalic);
        return true;
    }
    for (const TPlacedGlyph& glyph : glyphs) {
        const QPainterPath outline = face.pathForGlyph(glyph.glyph);
        const double originX = x + glyph.x64 / 64.0;
        for (int index = 0; index < outline.elementCount(); ++index) {
            const QPainterPath::Element element = outline.elementAt(index);
            if (element.isMoveTo()) {
                content.MoveTo(originX + element.x, baselineY + element.y);
            } else if (element.isLineTo()) {
                content.LineTo(originX + element.x, baselineY + element.y);
            } else if (element.isCurveTo() && index + 2 < outline.elementCount()) {
                const QPainterPath::Element second = outline.elementAt(index + 1);
                const QPainterPath::Element third = outline.elementAt(index + 2);
                content.CurveTo(originX + element.x, baselineY + element.y, originX + second.x, baselineY + second.y,
                                originX + third.x, baselineY + third.y);
                index += 2;
            }
        }
        if (outline.elementCount() > 0) {
            content.FillPath(color);
        }
    }
    return false;
}

void TQtPdfCanvas::ShowShapedText(const QFont& qfont, const QString& text, TColor color, double x, double baselineY,
                                  double width)
{
    QTextLayout layout(text, qfont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setNumColumns(static_cast<int>(text.size()));
    }
    layout.endLayout();
    if (!line.isValid()) {
        return;
    }
    TPdfPageContent& content = document_.Content();
    content.BeginActualText(text.toStdU16String());
    // Where glyphs go as outlines, the mark of the text's place comes before the first glyphs
    // a reader extracts, or after all of them: the span runs from the first glyph's start to
    // the last one's end.
    bool outlinesShown = false;
    bool glyphsShown = false;
    bool placeMarked = false;
    const auto markPlace = [&] {
        content.MarkTextPlace(x, baselineY, width, qfont.pixelSize());
        placeMarked = true;
    };
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = face.advancesForGlyphIndexes(indexes);
        // One run of glyphs per baseline: positions are from the layout's top, its baseline
        // at the line's ascent.
        qsizetype start = 0;
        while (start < indexes.size()) {
            const qreal y = positions[start].y();
            shaped_.clear();
            qsizetype end = start;
            for (; end < indexes.size() && positions[end].y() == y; ++end) {
                shaped_.push_back(TPlacedGlyph{static_cast<std::uint16_t>(indexes[end]),
                                               ToSixtyFourths(positions[end].x()),
                                               end < advances.size() ? ToSixtyFourths(advances[end].x()) : 0, 0});
            }
            const bool extractable = ShowGlyphs(face, shaped_, qfont, color, x, baselineY + y - line.ascent());
            if (!extractable && !glyphsShown && !placeMarked) {
                markPlace();
            }
            outlinesShown = outlinesShown || !extractable;
            glyphsShown = glyphsShown || extractable;
            start = end;
        }
    }
    if (outlinesShown && !placeMarked) {
        markPlace();
    }
    content.EndActualText();
}

void TQtPdfCanvas::Decorate(const QFont& qfont, const QFontMetricsF& metrics, TColor color, double x, double baselineY,
                            double width)
{
    const double thickness = metrics.lineWidth();
    if (qfont.underline()) {
        document_.Content().FillRect(color, x, baselineY + metrics.underlinePos() - thickness / 2, width, thickness);
    }
    if (qfont.strikeOut()) {
        document_.Content().FillRect(color, x, baselineY - metrics.strikeOutPos() - thickness / 2, width, thickness);
    }
}

void TQtPdfCanvas::PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush)
{
    TQtFont& qtFont = textDevice_.Fonts().For(font);
    const QFontMetricsF& metrics = qtFont.Metrics();
    const double baselineY = y + metrics.ascent();
    const auto fillCell = [&](double width) {
        if (brush.Style == TBrushStyle::bsSolid && width > 0) {
            document_.Content().FillRect(brush.Color, x, y, width, metrics.ascent() + metrics.descent());
        }
    };
    std::int64_t width64 = 0;
    if (qtFont.PlaceGlyphs(text, placed_, width64)) {
        const double width = static_cast<double>(width64) / 64.0;
        fillCell(width);
        // Glyphs of a face that is not embedded go as outlines, with the text's place marked.
        const bool outlined = !placed_.empty() && !document_.Embeddable(FaceEntry(qtFont.Face()).documentFace);
        if (outlined) {
            document_.Content().BeginActualText(TextToQString(text, font).toStdU16String());
        }
        ShowGlyphs(qtFont.Face(), placed_, qtFont.Font(), font.Color(), x, baselineY);
        if (outlined) {
            document_.Content().MarkTextPlace(x, baselineY, width, qtFont.Font().pixelSize());
            document_.Content().EndActualText();
        }
        Decorate(qtFont.Font(), metrics, font.Color(), x, baselineY, width);
        return;
    }
    const QString decoded = TextToQString(text, font);
    const double width = metrics.horizontalAdvance(decoded);
    fillCell(width);
    ShowShapedText(qtFont.Font(), decoded, font.Color(), x, baselineY, width);
    Decorate(qtFont.Font(), metrics, font.Color(), x, baselineY, width);
}

void TQtPdfCanvas::PlayFillRect(const TRect& rect, const TBrush& brush)
{
    if (brush.Style != TBrushStyle::bsSolid || rect.Right <= rect.Left || rect.Bottom <= rect.Top) {
        return;
    }
    document_.Content().FillRect(brush.Color, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

void TQtPdfCanvas::PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen)
{
    const int width = rect.Right - rect.Left;
    const int height = rect.Bottom - rect.Top;
    if (width <= 0 || height <= 0) {
        return;
    }
    TPdfPageContent& content = document_.Content();
    if (pen.Style == TPenStyle::psClear) {
        // Without an outline the fill stops one pixel short on the right and at the bottom.
        if (brush.Style == TBrushStyle::bsSolid && width > 1 && height > 1) {
            content.FillRect(brush.Color, rect.Left, rect.Top, width - 1, height - 1);
        }
        return;
    }
    if (brush.Style == TBrushStyle::bsSolid) {
        content.FillRect(brush.Color, rect.Left, rect.Top, width, height);
    }
    // A pen of one pixel is the thinnest line the device draws, as on screen.
    content.StrokeRect(pen.Color, pen.Width <= 1 ? 0 : pen.Width, pen.Style == TPenStyle::psDot, rect.Left, rect.Top,
                       width - 1, height - 1);
}

void TQtPdfCanvas::BeginPicture(int x, int y)
{
    document_.Content().SaveAndTranslate(x, y);
}

void TQtPdfCanvas::EndPicture()
{
    document_.Content().Restore();
}

void TQtPdfCanvas::DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture)
{
    BeginPicture(x, y);
    PlayPicture(*picture, *this);
    EndPicture();
}
