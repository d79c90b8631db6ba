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

#include "platform/Errors.h"
#include "platform/FontFace.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontTables.h"

namespace {

unsigned ReadUnsigned16(const QByteArray& table, std::size_t offset)
{
    return ReadFontNumber(std::string_view(table.constData(), static_cast<std::size_t>(table.size())), offset, 2);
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
    auto tables = std::make_unique<TQtFontTables>(face);
    entry.byCharacter = tables->ByCharacter();
    entry.documentFace = document_.Face(std::move(tables));
    if (!document_.Embeddable(entry.documentFace)) {
        throw EPrinterError("Cannot embed the font \"" + (face.familyName() + " " + face.styleName()).toStdString() +
                            "\" in the PDF file: no TrueType or OpenType file of it was found");
    }
    // A face is bold from its weight class (semibold and heavier) and italic from its selection
    // flags (italic or oblique) or, in older fonts, its header's style bits; a face without
    // tables from its style.
    const QByteArray os2 = face.fontTable("OS/2");
    const QByteArray head = face.fontTable("head");
    if (head.isEmpty()) {
        entry.bold = face.weight() >= QFont::DemiBold;
        entry.italic = face.style() != QFont::StyleNormal;
    } else {
        entry.bold = ReadUnsigned16(os2, 4) >= 600 || (ReadUnsigned16(head, 44) & 1u) != 0;
        entry.italic = (ReadUnsigned16(os2, 62) & 0x201u) != 0 || (ReadUnsigned16(head, 44) & 2u) != 0;
    }
    faces_.push_back(std::move(entry));
    return faces_.back();
}

void TQtPdfCanvas::ShowGlyphs(const QRawFont& face, std::vector<TPlacedGlyph>& glyphs,
                              const std::vector<std::u16string>* texts, const QFont& requested, TColor color, double x,
                              double baselineY)
{
    if (glyphs.empty()) {
        return;
    }
    const TFaceEntry& entry = FaceEntry(face);
    if (entry.byCharacter) {
        for (std::size_t index = 0; index < glyphs.size(); ++index) {
            const std::u16string_view text = texts != nullptr ? std::u16string_view((*texts)[index])
                                                              : std::u16string_view(&glyphs[index].character, 1);
            const QString decoded = QString::fromStdU16String(std::u16string(text));
            glyphs[index].glyph =
                decoded.isEmpty() ? 0 : document_.GlyphOf(entry.documentFace, decoded.toUcs4().value(0));
        }
    }
    const int font = document_.Font(entry.documentFace, static_cast<int>(std::lround(face.pixelSize())));
    const bool syntheticBold = requested.weight() >= QFont::DemiBold && !entry.bold;
    const bool syntheticItalic = requested.style() != QFont::StyleNormal && !entry.italic;
    document_.Content().ShowGlyphs(font, color, x, baselineY, glyphs, texts, syntheticBold, syntheticItalic);
}

void TQtPdfCanvas::ShowShapedText(const QFont& qfont, const QString& text, TColor color, double x, double baselineY)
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
    // The text's characters (code points): where each starts and how many UTF-16 units it takes.
    std::vector<std::pair<qsizetype, qsizetype>> characters;
    for (qsizetype offset = 0; offset < text.size();) {
        const qsizetype length = text[offset].isHighSurrogate() && offset + 1 < text.size() ? 2 : 1;
        characters.emplace_back(offset, length);
        offset += length;
    }
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = face.advancesForGlyphIndexes(indexes);
        const std::vector<std::u16string> texts = GlyphTexts(line, text, characters, face, indexes, positions);
        // One run of glyphs per baseline: positions are from the layout's top, its baseline
        // at the line's ascent.
        qsizetype start = 0;
        while (start < indexes.size()) {
            const qreal y = positions[start].y();
            shaped_.clear();
            shapedTexts_.clear();
            qsizetype end = start;
            for (; end < indexes.size() && positions[end].y() == y; ++end) {
                shaped_.push_back(TPlacedGlyph{static_cast<std::uint16_t>(indexes[end]),
                                               ToSixtyFourths(positions[end].x()),
                                               end < advances.size() ? ToSixtyFourths(advances[end].x()) : 0, 0});
                shapedTexts_.push_back(texts[static_cast<std::size_t>(end)]);
            }
            ShowGlyphs(face, shaped_, &shapedTexts_, qfont, color, x, baselineY + y - line.ascent());
            start = end;
        }
    }
}

std::vector<std::u16string> TQtPdfCanvas::GlyphTexts(const QTextLine& line, const QString& text,
                                                     const std::vector<std::pair<qsizetype, qsizetype>>& characters,
                                                     const QRawFont& face, const QList<quint32>& indexes,
                                                     const QList<QPointF>& positions)
{
    // A glyph that the face's character map gives a character stands for that character: a run
    // holds one face's glyphs in the text's order, so each is matched to the next character that
    // maps to it. A glyph that no character maps to (a ligature, a contextual form) stands for the
    // characters whose cluster holds it, as the layout reports glyphs by character range.
    std::vector<std::u16string> texts(static_cast<std::size_t>(indexes.size()));
    std::vector<quint32> nominal(characters.size(), 0);
    for (std::size_t index = 0; index < characters.size(); ++index) {
        quint32 glyph = 0;
        int count = 1;
        if (face.glyphIndexesForChars(text.constData() + characters[index].first,
                                      static_cast<int>(characters[index].second), &glyph, &count) &&
            count == 1) {
            nominal[index] = glyph;
        }
    }
    std::size_t next = 0;
    bool unmatched = false;
    for (qsizetype glyph = 0; glyph < indexes.size(); ++glyph) {
        std::size_t found = next;
        while (found < nominal.size() && nominal[found] != indexes[glyph]) {
            ++found;
        }
        if (found == nominal.size()) {
            unmatched = true;
            continue;
        }
        texts[static_cast<std::size_t>(glyph)] =
            text.mid(characters[found].first, characters[found].second).toStdU16String();
        next = found + 1;
    }
    if (!unmatched) {
        return texts;
    }
    std::vector<bool> byCluster(texts.size());
    for (std::size_t glyph = 0; glyph < texts.size(); ++glyph) {
        byCluster[glyph] = texts[glyph].empty();
    }
    for (const auto& [offset, length] : characters) {
        for (const QGlyphRun& part : line.glyphRuns(static_cast<int>(offset), static_cast<int>(length))) {
            if (part.rawFont() != face) {
                continue;
            }
            const QList<quint32> partIndexes = part.glyphIndexes();
            const QList<QPointF> partPositions = part.positions();
            for (qsizetype partGlyph = 0; partGlyph < partIndexes.size(); ++partGlyph) {
                for (qsizetype glyph = 0; glyph < indexes.size(); ++glyph) {
                    if (byCluster[static_cast<std::size_t>(glyph)] && indexes[glyph] == partIndexes[partGlyph] &&
                        positions[glyph] == partPositions[partGlyph]) {
                        texts[static_cast<std::size_t>(glyph)] += text.mid(offset, length).toStdU16String();
                        break;
                    }
                }
            }
        }
    }
    return texts;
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
        ShowGlyphs(qtFont.Face(), placed_, nullptr, qtFont.Font(), font.Color(), x, baselineY);
        Decorate(qtFont.Font(), metrics, font.Color(), x, baselineY, width);
        return;
    }
    const QString decoded = TextToQString(text, font);
    const double width = metrics.horizontalAdvance(decoded);
    fillCell(width);
    ShowShapedText(qtFont.Font(), decoded, font.Color(), x, baselineY);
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
