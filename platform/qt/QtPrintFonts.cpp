#include "platform/qt/QtPrintFonts.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontTables.h"

namespace {

std::int32_t ToSixtyFourths(qreal pixels)
{
    return static_cast<std::int32_t>(std::lround(pixels * 64.0));
}

std::string TableBytes(const QRawFont& face, const char* tag)
{
    const QByteArray table = face.fontTable(tag);
    return std::string(table.constData(), static_cast<std::size_t>(table.size()));
}

} // namespace

int TQtPrintFonts::FaceNumber(const QRawFont& face)
{
    for (std::size_t index = 0; index < faces_.size(); ++index) {
        if (faces_[index] == face) {
            return static_cast<int>(index);
        }
    }
    faces_.push_back(face);
    return static_cast<int>(faces_.size() - 1);
}

TPrintFace TQtPrintFonts::Face(int face)
{
    const QRawFont& rawFont = faces_.at(static_cast<std::size_t>(face));
    TPrintFace described;
    auto tables = std::make_unique<TQtFontTables>(rawFont);
    described.byCharacter = tables->ByCharacter();
    described.file = std::move(tables);
    described.name = (FamilyOf(rawFont) + " " + rawFont.styleName()).toStdString();
    described.emPixels = static_cast<int>(std::lround(rawFont.pixelSize()));
    described.os2Table = TableBytes(rawFont, "OS/2");
    described.headTable = TableBytes(rawFont, "head");
    described.toolkitBold = rawFont.weight() >= QFont::DemiBold;
    described.toolkitItalic = rawFont.style() != QFont::StyleNormal;
    described.bitmapsOnly = rawFont.fontTable("glyf").isEmpty() && rawFont.fontTable("CFF ").isEmpty() &&
                            rawFont.fontTable("CFF2").isEmpty() &&
                            (!rawFont.fontTable("CBDT").isEmpty() || !rawFont.fontTable("sbix").isEmpty());
    return described;
}

TPrintFontMetrics TQtPrintFonts::Metrics(const TFont& font)
{
    TQtFont& qtFont = textDevice_.Fonts().For(font);
    const QFontMetricsF& metrics = qtFont.Metrics();
    TPrintFontMetrics described;
    described.ascent = metrics.ascent();
    described.descent = metrics.descent();
    described.lineWidth = metrics.lineWidth();
    described.underlinePosition = metrics.underlinePos();
    described.strikeOutPosition = metrics.strikeOutPos();
    described.underline = qtFont.Font().underline();
    described.strikeOut = qtFont.Font().strikeOut();
    described.bold = qtFont.Font().weight() >= QFont::DemiBold;
    described.italic = qtFont.Font().style() != QFont::StyleNormal;
    return described;
}

bool TQtPrintFonts::PlaceGlyphs(const TFont& font, std::string_view text, TPrintGlyphRun& run, std::int64_t& width64)
{
    TQtFont& qtFont = textDevice_.Fonts().For(font);
    if (!qtFont.PlaceGlyphs(text, run.glyphs, width64, &run.texts)) {
        return false;
    }
    run.face = FaceNumber(qtFont.Face());
    run.baselineOffset = 0;
    return true;
}

double TQtPrintFonts::ShapeText(const TFont& font, std::string_view text, std::vector<TPrintGlyphRun>& runs)
{
    runs.clear();
    TQtFont& qtFont = textDevice_.Fonts().For(font);
    const QFont& qfont = qtFont.Font();
    const QString decoded = TextToQString(text, font);
    const double width = qtFont.Width(text);
    QTextLayout layout(decoded, qfont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setNumColumns(static_cast<int>(decoded.size()));
    }
    layout.endLayout();
    if (!line.isValid()) {
        return width;
    }
    // The text's characters (code points): where each starts and how many UTF-16 units it takes.
    std::vector<std::pair<qsizetype, qsizetype>> characters;
    for (qsizetype offset = 0; offset < decoded.size();) {
        const qsizetype length = decoded[offset].isHighSurrogate() && offset + 1 < decoded.size() ? 2 : 1;
        characters.emplace_back(offset, length);
        offset += length;
    }
    for (const QGlyphRun& glyphRun : line.glyphRuns()) {
        // Characters that no installed face has come in Qt's face of boxes, which has no file to
        // embed: they print as the font's own missing glyph, a box too, at the boxes' places.
        const bool boxes = IsBoxFace(glyphRun.rawFont());
        const QRawFont face = boxes ? qtFont.Face() : glyphRun.rawFont();
        const int faceNumber = FaceNumber(face);
        const QList<quint32> shapedIndexes = glyphRun.glyphIndexes();
        const QList<quint32> indexes = boxes ? QList<quint32>(shapedIndexes.size(), 0) : shapedIndexes;
        const QList<QPointF> positions = glyphRun.positions();
        const QList<QPointF> advances = glyphRun.rawFont().advancesForGlyphIndexes(shapedIndexes);
        const std::vector<std::u16string> texts =
            GlyphTexts(line, decoded, characters, glyphRun.rawFont(), shapedIndexes, positions);
        // One run of glyphs per baseline: positions are from the layout's top, its baseline
        // at the line's ascent.
        qsizetype start = 0;
        while (start < indexes.size()) {
            const qreal y = positions[start].y();
            TPrintGlyphRun& run = runs.emplace_back();
            run.face = faceNumber;
            run.baselineOffset = y - line.ascent();
            qsizetype end = start;
            for (; end < indexes.size() && positions[end].y() == y; ++end) {
                run.glyphs.push_back(TPlacedGlyph{static_cast<std::uint16_t>(indexes[end]),
                                                  ToSixtyFourths(positions[end].x()),
                                                  end < advances.size() ? ToSixtyFourths(advances[end].x()) : 0, 0});
                run.texts.push_back(texts[static_cast<std::size_t>(end)]);
            }
            start = end;
        }
    }
    return width;
}

std::vector<std::u16string> TQtPrintFonts::GlyphTexts(const QTextLine& line, const QString& text,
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

std::unique_ptr<TPrintFonts> MakeQtPrintFonts()
{
    return std::make_unique<TQtPrintFonts>();
}
