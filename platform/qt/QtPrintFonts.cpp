#include "platform/qt/QtPrintFonts.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/FontFace.h"
#include "platform/Utf8Text.h"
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

// What the glyphs of one face's run give back as text: each glyph its own text (ToUnicode),
// and a span (ActualText) with the cluster's characters where its glyphs and characters do
// not map one to one.
struct TClusterTexts {
    std::vector<std::u16string> texts;
    // Which glyphs begin and end a span, and the text of the span each begins.
    std::vector<bool> beginsSpan;
    std::vector<std::u16string> spanTexts;
    std::vector<bool> endsSpan;
};

// Glyphs are grouped by the grapheme clusters they were drawn for; glyphs drawn for characters
// of several clusters (a ligature) join those clusters into one group. In a group, each
// character goes to one glyph at most: a glyph keeps the character it is the face's own glyph
// of, another glyph the characters it was drawn for that no glyph before has, and the group's
// first glyph its base character where nothing else took it. So a reader of glyph texts alone
// gives each character once, in order, leaving out only what no glyph shows (a joiner, a
// selector, a mark drawn within its base); a reader of spans gives the cluster exactly.
TClusterTexts ClusterTexts(const QString& text, const std::vector<std::pair<qsizetype, qsizetype>>& characters,
                           const std::vector<std::size_t>& clusterOf, const std::vector<std::size_t>& clusterStarts,
                           const std::vector<TQtPrintFonts::TGlyphCharacters>& drawnFor)
{
    std::vector<bool> taken(characters.size());
    const std::size_t glyphs = drawnFor.size();
    TClusterTexts result{std::vector<std::u16string>(glyphs), std::vector<bool>(glyphs),
                         std::vector<std::u16string>(glyphs), std::vector<bool>(glyphs)};
    const auto characterText = [&](std::size_t character) {
        return text.mid(characters[character].first, characters[character].second).toStdU16String();
    };
    std::size_t groupStart = 0;
    while (groupStart < glyphs) {
        // Clusters [low, high] of the group; a glyph drawn for nothing joins the group it is in.
        std::size_t low = SIZE_MAX;
        std::size_t high = 0;
        std::size_t groupEnd = groupStart;
        for (; groupEnd < glyphs; ++groupEnd) {
            const std::vector<std::size_t>& drawn = drawnFor[groupEnd].characters;
            if (drawn.empty()) {
                continue;
            }
            std::size_t glyphLow = SIZE_MAX;
            std::size_t glyphHigh = 0;
            for (const std::size_t character : drawn) {
                glyphLow = std::min(glyphLow, clusterOf[character]);
                glyphHigh = std::max(glyphHigh, clusterOf[character]);
            }
            if (low != SIZE_MAX && (glyphLow > high || glyphHigh < low)) {
                break;
            }
            low = std::min(low, glyphLow);
            high = std::max(high, glyphHigh);
        }
        if (low == SIZE_MAX) {
            break;
        }
        const std::size_t firstCharacter = clusterStarts[low];
        const std::size_t endCharacter = high + 1 < clusterStarts.size() ? clusterStarts[high + 1] : characters.size();
        // One past the last character each glyph took, 0 for none.
        std::vector<std::size_t> tookUpTo(groupEnd - groupStart);
        const auto take = [&](std::size_t glyph, std::size_t character) {
            if (character >= firstCharacter && character < endCharacter && !taken[character]) {
                taken[character] = true;
                result.texts[glyph] += characterText(character);
                tookUpTo[glyph - groupStart] = std::max(tookUpTo[glyph - groupStart], character + 1);
            }
        };
        for (std::size_t glyph = groupStart; glyph < groupEnd; ++glyph) {
            if (drawnFor[glyph].nominal) {
                take(glyph, drawnFor[glyph].characters.front());
            }
        }
        for (std::size_t glyph = groupStart; glyph < groupEnd; ++glyph) {
            if (!drawnFor[glyph].nominal) {
                for (const std::size_t character : drawnFor[glyph].characters) {
                    take(glyph, character);
                }
            }
        }
        // A glyph that got nothing (the first, or a space drawn for a hidden joiner) takes the
        // next character that no glyph took, after the ones the glyphs before it took.
        std::size_t reached = firstCharacter;
        for (std::size_t glyph = groupStart; glyph < groupEnd; ++glyph) {
            if (result.texts[glyph].empty()) {
                while (reached < endCharacter && taken[reached]) {
                    ++reached;
                }
                take(glyph, reached);
            }
            reached = std::max(reached, tookUpTo[glyph - groupStart]);
        }
        // A glyph drawn for several characters, one beyond the basic plane, keeps its first
        // one: mupdf and Ghostscript misread such an entry of the character map.
        for (std::size_t glyph = groupStart; glyph < groupEnd; ++glyph) {
            std::u16string& glyphText = result.texts[glyph];
            const std::size_t firstLength = !glyphText.empty() && QChar::isHighSurrogate(glyphText[0]) ? 2 : 1;
            if (glyphText.size() > firstLength && std::any_of(glyphText.begin(), glyphText.end(),
                                                              [](char16_t unit) { return QChar::isSurrogate(unit); })) {
                glyphText.resize(firstLength);
            }
        }
        std::u16string clusterText;
        for (std::size_t character = firstCharacter; character < endCharacter; ++character) {
            clusterText += characterText(character);
        }
        std::u16string glyphTexts;
        bool oneToOne = groupEnd - groupStart == endCharacter - firstCharacter;
        for (std::size_t glyph = groupStart; glyph < groupEnd; ++glyph) {
            glyphTexts += result.texts[glyph];
            oneToOne = oneToOne && !result.texts[glyph].empty();
        }
        if (!oneToOne || glyphTexts != clusterText) {
            result.beginsSpan[groupStart] = true;
            result.spanTexts[groupStart] = clusterText;
            result.endsSpan[groupEnd - 1] = true;
        }
        groupStart = groupEnd;
    }
    return result;
}

// The font cache's measures as the print fonts hand them on, with the faces of the fonts
// that measured them.
class TQtPrintFontMeasures final : public TPrintFontMeasures {
public:
    TQtPrintFontMeasures(std::shared_ptr<const TQtFontCache::TMeasures> measured,
                         TQtPrintFonts::TFaceDescriptions described)
        : measured_(std::move(measured)),
          described_(std::move(described))
    {}
    const std::shared_ptr<const TQtFontCache::TMeasures>& Measured() const { return measured_; }
    const TQtPrintFonts::TFaceDescriptions& Described() const { return described_; }

private:
    std::shared_ptr<const TQtFontCache::TMeasures> measured_;
    TQtPrintFonts::TFaceDescriptions described_;
};

// A face's font file as a description names it, for a face that has one.
class TDescribedFontFile final : public TPdfFace {
public:
    explicit TDescribedFontFile(const TQtPrintFonts::TFaceDescription& described)
        : path_(described.filePath),
          faceIndex_(described.faceIndex),
          name_(described.fileName)
    {}
    std::string FilePath() const override { return path_; }
    unsigned FaceIndex() const override { return faceIndex_; }
    TFontTable Table(const char*) const override { return TFontTable(); }
    std::string Name() const override { return name_; }

private:
    std::string path_;
    unsigned faceIndex_ = 0;
    std::string name_;
};

// `rawFont` as described through `tables`, its font file found for it.
TQtPrintFonts::TFaceDescription Describe(const QRawFont& rawFont, const TQtFontTables& tables)
{
    TQtPrintFonts::TFaceDescription described;
    described.filePath = tables.FilePath();
    described.faceIndex = tables.FaceIndex();
    described.traits.byCharacter = tables.ByCharacter();
    described.fileName = tables.Name();
    described.traits.name = (FamilyOf(rawFont) + " " + rawFont.styleName()).toStdString();
    described.traits.emPixels = static_cast<int>(std::lround(rawFont.pixelSize()));
    described.traits.os2Table = TableBytes(rawFont, "OS/2");
    described.traits.headTable = TableBytes(rawFont, "head");
    described.traits.toolkitBold = rawFont.weight() >= QFont::DemiBold;
    described.traits.toolkitItalic = rawFont.style() != QFont::StyleNormal;
    // Qt hands out a copy of a whole table: the bitmap tables, which most faces lack, are
    // asked for first, and the outlines (megabytes in a Japanese face) only of a face that has them.
    described.traits.bitmapsOnly = (!rawFont.fontTable("CBDT").isEmpty() || !rawFont.fontTable("sbix").isEmpty()) &&
                                   rawFont.fontTable("glyf").isEmpty() && rawFont.fontTable("CFF ").isEmpty() &&
                                   rawFont.fontTable("CFF2").isEmpty();
    return described;
}

} // namespace

std::shared_ptr<const TPrintFontMeasures> TQtPrintFonts::Measures()
{
    const std::shared_ptr<const TQtFontCache::TMeasures> measured = textDevice_.Fonts().Measures();
    // Each face of the fonts kept is described here, once for as long as its font is kept, where
    // it has a file that can be read: a thread's fonts of it then need no face from Qt to draw
    // the characters measured.
    TFaceDescriptions described;
    textDevice_.Fonts().ForEachFont([&](TQtFont& font) {
        const std::shared_ptr<const TQtFont::TFaceFacts>& facts = font.Facts();
        if (facts == nullptr || !facts->advancesAddUp) {
            return;
        }
        for (const auto& [describedFacts, description] : described_) {
            if (describedFacts == facts) {
                described.emplace_back(facts, description);
                return;
            }
        }
        auto description = std::make_shared<const TFaceDescription>(Describe(font.Face(), TQtFontTables(font.Face())));
        if (description->filePath.empty() || !TFontFace::FromFile(description->filePath, description->faceIndex)) {
            return;
        }
        described.emplace_back(facts, std::move(description));
    });
    described_ = described;
    return std::make_shared<const TQtPrintFontMeasures>(measured, std::move(described));
}

void TQtPrintFonts::StartFrom(const std::shared_ptr<const TPrintFontMeasures>& measured)
{
    if (const auto* qtMeasured = dynamic_cast<const TQtPrintFontMeasures*>(measured.get())) {
        textDevice_.Fonts().StartFrom(qtMeasured->Measured());
        described_ = qtMeasured->Described();
    }
}

const TQtPrintFonts::TFaceDescription* TQtPrintFonts::Described(const TQtFont::TFaceFacts* facts) const
{
    for (const auto& [describedFacts, description] : described_) {
        if (describedFacts.get() == facts) {
            return description.get();
        }
    }
    return nullptr;
}

int TQtPrintFonts::FaceNumber(const QRawFont& face)
{
    for (std::size_t index = 0; index < faces_.size(); ++index) {
        if (faces_[index].face == face) {
            return static_cast<int>(index);
        }
    }
    faces_.push_back(TFaceEntry{face, nullptr});
    return static_cast<int>(faces_.size() - 1);
}

int TQtPrintFonts::FontFaceNumber(const TQtFont& font)
{
    const std::shared_ptr<const TQtFont::TFaceFacts>& facts = font.Facts();
    if (facts != nullptr) {
        for (std::size_t index = 0; index < faces_.size(); ++index) {
            if (faces_[index].facts == facts) {
                // A face met before its font had it from Qt is the same face as Qt's.
                if (!faces_[index].face.isValid() && font.HasFace()) {
                    faces_[index].face = font.Face();
                }
                return static_cast<int>(index);
            }
        }
        if (!font.HasFace() && Described(facts.get()) != nullptr) {
            faces_.push_back(TFaceEntry{QRawFont(), facts});
            return static_cast<int>(faces_.size() - 1);
        }
    }
    const int number = FaceNumber(font.Face());
    if (faces_[static_cast<std::size_t>(number)].facts == nullptr) {
        faces_[static_cast<std::size_t>(number)].facts = facts;
    }
    return number;
}

TPrintFace TQtPrintFonts::Face(int face)
{
    const TFaceEntry& entry = faces_.at(static_cast<std::size_t>(face));
    TPrintFace printed;
    if (const TFaceDescription* shared = entry.face.isValid() ? nullptr : Described(entry.facts.get())) {
        static_cast<TPrintFaceTraits&>(printed) = shared->traits;
        printed.file = std::make_unique<TDescribedFontFile>(*shared);
        return printed;
    }
    // The file is found once, for the description and the embedding alike.
    auto tables = std::make_unique<TQtFontTables>(entry.face);
    static_cast<TPrintFaceTraits&>(printed) = Describe(entry.face, *tables).traits;
    printed.file = std::move(tables);
    return printed;
}

std::unique_ptr<TPdfFace> TQtPrintFonts::ForeseenFace(const TFont& font)
{
    const TQtFont& qtFont = textDevice_.Fonts().For(font);
    // A face whose lone characters keep their glyphs places each character's own glyph, the
    // one its character map gives it, where its widths add up.
    const std::shared_ptr<const TQtFont::TFaceFacts>& facts = qtFont.Facts();
    if (facts == nullptr || !facts->glyphAdvances) {
        return nullptr;
    }
    // The file of a face described for the page threads is known already.
    if (const TFaceDescription* shared = Described(facts.get())) {
        return shared->traits.byCharacter ? nullptr : std::make_unique<TDescribedFontFile>(*shared);
    }
    auto tables = std::make_unique<TQtFontTables>(qtFont.Face());
    if (tables->FilePath().empty() || tables->ByCharacter()) {
        return nullptr;
    }
    return tables;
}

TPrintFontMetrics TQtPrintFonts::Metrics(const TFont& font)
{
    TQtFont& qtFont = textDevice_.Fonts().For(font);
    const TQtFont::TLineFigures& figures = qtFont.LineFigures();
    TPrintFontMetrics described;
    described.ascent = figures.ascent;
    described.descent = figures.descent;
    described.lineWidth = figures.lineWidth;
    described.underlinePosition = figures.underlinePosition;
    described.strikeOutPosition = figures.strikeOutPosition;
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
    run.face = FontFaceNumber(qtFont);
    run.baselineOffset = 0;
    return true;
}

double TQtPrintFonts::ShapeText(const TFont& font, std::string_view text, std::vector<TPrintGlyphRun>& runs)
{
    runs.clear();
    TQtFont& qtFont = textDevice_.Fonts().For(font);
    // Text with characters from fallback faces whose widths are their sums: the glyphs at the
    // sums, a run per face.
    std::int64_t width64 = 0;
    if (qtFont.PlaceGlyphs(text, placedAcrossFaces_, width64, nullptr, &faceSpans_) && !faceSpans_.empty()) {
        for (std::size_t span = 0; span < faceSpans_.size(); ++span) {
            const std::size_t first = faceSpans_[span].firstGlyph;
            const std::size_t end =
                span + 1 < faceSpans_.size() ? faceSpans_[span + 1].firstGlyph : placedAcrossFaces_.size();
            if (first >= end) {
                continue;
            }
            TPrintGlyphRun& run = runs.emplace_back();
            run.face = faceSpans_[span].face == 0 ? FontFaceNumber(qtFont)
                                                  : FaceNumber(qtFont.FallbackFace(faceSpans_[span].face));
            run.glyphs.assign(placedAcrossFaces_.begin() + static_cast<std::ptrdiff_t>(first),
                              placedAcrossFaces_.begin() + static_cast<std::ptrdiff_t>(end));
        }
        return static_cast<double>(width64) / 64.0;
    }
    // The glyph runs' faces are Qt's: the font's own face is its entry's from here on.
    qtFont.Face();
    FontFaceNumber(qtFont);
    const QFont& qfont = qtFont.Font();
    const QString decoded = TextToQString(text, font);
    const double width = qtFont.Width(text);
    QTextLayout layout(decoded, qfont);
    const QTextLine line = LayOutOneLine(layout);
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
    // The extended grapheme cluster of each character, and where each cluster begins.
    std::vector<std::size_t> clusterOf(characters.size());
    std::vector<std::size_t> clusterStarts;
    TGraphemeBreaks breaks;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        const auto [offset, length] = characters[index];
        const char32_t codePoint =
            length == 2 ? QChar::surrogateToUcs4(decoded[offset], decoded[offset + 1]) : decoded[offset].unicode();
        if (breaks.BreakBefore(codePoint) || clusterStarts.empty()) {
            clusterStarts.push_back(index);
        }
        clusterOf[index] = clusterStarts.size() - 1;
    }
    // The runs come in the text's order: a run's glyphs stand for characters after the ones the
    // runs before it reached. A cluster's glyphs may be in several runs (a mark from a fallback
    // face), so clusters are found over the line's glyphs, run after run.
    const QList<QGlyphRun> glyphRuns = line.glyphRuns();
    std::vector<TGlyphCharacters> drawnFor;
    std::size_t runsReach = 0;
    for (const QGlyphRun& glyphRun : glyphRuns) {
        std::vector<TGlyphCharacters> runDrawnFor = GlyphCharacters(
            line, decoded, characters, glyphRun.rawFont(), glyphRun.glyphIndexes(), glyphRun.positions(), runsReach);
        for (TGlyphCharacters& glyph : runDrawnFor) {
            for (const std::size_t character : glyph.characters) {
                runsReach = std::max(runsReach, character + 1);
            }
            drawnFor.push_back(std::move(glyph));
        }
    }
    const TClusterTexts clusterTexts = ClusterTexts(decoded, characters, clusterOf, clusterStarts, drawnFor);
    std::size_t lineGlyph = 0;
    for (const QGlyphRun& glyphRun : glyphRuns) {
        // Characters that no installed face has come in Qt's face of boxes, which has no file to
        // embed: they print as the font's own missing glyph, a box too, at the boxes' places.
        const bool boxes = IsBoxFace(glyphRun.rawFont());
        const QRawFont face = boxes ? qtFont.Face() : glyphRun.rawFont();
        const int faceNumber = FaceNumber(face);
        const QList<quint32> shapedIndexes = glyphRun.glyphIndexes();
        const QList<quint32> indexes = boxes ? QList<quint32>(shapedIndexes.size(), 0) : shapedIndexes;
        const QList<QPointF> positions = glyphRun.positions();
        const QList<QPointF> advances = glyphRun.rawFont().advancesForGlyphIndexes(shapedIndexes);
        // One run of glyphs per baseline: positions are from the layout's top, its baseline
        // at the line's ascent.
        qsizetype start = 0;
        while (start < indexes.size()) {
            const qreal y = positions[start].y();
            TPrintGlyphRun& run = runs.emplace_back();
            run.face = faceNumber;
            run.baselineOffset = y - line.ascent();
            qsizetype end = start;
            for (; end < indexes.size() && positions[end].y() == y; ++end, ++lineGlyph) {
                run.glyphs.push_back(TPlacedGlyph{static_cast<std::uint16_t>(indexes[end]),
                                                  ToSixtyFourths(positions[end].x()),
                                                  end < advances.size() ? ToSixtyFourths(advances[end].x()) : 0, 0});
                if (clusterTexts.beginsSpan[lineGlyph]) {
                    run.spans.begins.emplace_back(run.glyphs.size() - 1, clusterTexts.spanTexts[lineGlyph]);
                }
                if (clusterTexts.endsSpan[lineGlyph]) {
                    run.spans.ends.push_back(run.glyphs.size() - 1);
                }
                run.texts.push_back(clusterTexts.texts[lineGlyph]);
            }
            start = end;
        }
    }
    return width;
}

std::vector<TQtPrintFonts::TGlyphCharacters> TQtPrintFonts::GlyphCharacters(
    const QTextLine& line, const QString& text, const std::vector<std::pair<qsizetype, qsizetype>>& characters,
    const QRawFont& face, const QList<quint32>& indexes, const QList<QPointF>& positions, std::size_t firstCharacter)
{
    // A glyph that the face's character map gives a character stands for that character: a run
    // holds one face's glyphs in the text's order, so each is matched to the next character that
    // maps to it. A glyph that no character maps to (a ligature, a contextual form) stands for the
    // characters whose cluster holds it, as the layout reports glyphs by character range.
    std::vector<TGlyphCharacters> drawnFor(static_cast<std::size_t>(indexes.size()));
    std::vector<quint32> nominal(characters.size(), 0);
    for (std::size_t index = 0; index < characters.size(); ++index) {
        // Room for a glyph per UTF-16 unit, as the toolkit asks; a character beyond the basic
        // plane gives one.
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        if (face.glyphIndexesForChars(text.constData() + characters[index].first,
                                      static_cast<int>(characters[index].second), glyphs, &count) &&
            count == 1) {
            nominal[index] = glyphs[0];
        }
    }
    std::size_t next = firstCharacter;
    bool unmatched = false;
    for (qsizetype glyph = 0; glyph < indexes.size(); ++glyph) {
        std::size_t found = next;
        while (found < nominal.size() && nominal[found] != indexes[glyph]) {
            ++found;
        }
        // A glyph that would skip characters to reach a space is the space the shaper draws for
        // a joiner or selector it hides: the layout's clusters tell what it stands for.
        if (found == nominal.size() || (found > next && text[characters[found].first].isSpace())) {
            unmatched = true;
            continue;
        }
        drawnFor[static_cast<std::size_t>(glyph)] = TGlyphCharacters{{found}, true};
        next = found + 1;
    }
    if (!unmatched) {
        return drawnFor;
    }
    std::vector<bool> byCluster(drawnFor.size());
    for (std::size_t glyph = 0; glyph < drawnFor.size(); ++glyph) {
        byCluster[glyph] = drawnFor[glyph].characters.empty();
    }
    for (std::size_t character = 0; character < characters.size(); ++character) {
        const auto [offset, length] = characters[character];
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
                        drawnFor[static_cast<std::size_t>(glyph)].characters.push_back(character);
                        break;
                    }
                }
            }
        }
    }
    return drawnFor;
}

std::unique_ptr<TPrintFonts> MakeQtPrintFonts()
{
    return std::make_unique<TQtPrintFonts>();
}
