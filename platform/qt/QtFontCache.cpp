#include "platform/qt/QtFontCache.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>

#include "platform/ByteText.h"
#include "platform/Errors.h"
#include "platform/FontFace.h"
#include "platform/Utf8Text.h"
#include "platform/qt/QtBridge.h"
#include "platform/qt/QtFontTables.h"

namespace {

// Bytes of a code page 932 character by its first byte, where another byte follows it.
constexpr std::array<unsigned char, 256> kCp932CharacterBytes = [] {
    std::array<unsigned char, 256> bytes{};
    for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
        bytes[byte] = IsCp932LeadByte(static_cast<unsigned char>(byte)) ? 2 : 1;
    }
    return bytes;
}();

constexpr std::size_t kCodes = 1u << 16;

std::uint32_t ReadBigEndian(const QByteArray& table, qsizetype offset, int bytes)
{
    return ReadFontNumber(std::string_view(table.constData(), static_cast<std::size_t>(table.size())),
                          static_cast<std::size_t>(offset), bytes);
}

// Whether every feature of the glyph substitution table leaves the advances of horizontal
// text alone: features that shaping applies only on request or only to vertical text, and the
// composition of a base with combining marks, of which code page 932 has none. Ligatures,
// contextual and localised forms change what a string's width is.
bool SubstitutionsKeepAdvances(const QByteArray& gsub)
{
    if (gsub.isEmpty()) {
        return true;
    }
    if (gsub.size() < 10) {
        return false;
    }
    static const char* const kHarmless[] = {"ccmp", "vert", "vrt2", "vkna", "vrtr", "aalt", "salt", "jp78", "jp83",
                                            "jp90", "jp04", "nlck", "expt", "trad", "smpl", "hojo", "fwid", "hwid",
                                            "pwid", "qwid", "twid", "ruby", "hkna", "ital", "zero", "dlig", "hlig",
                                            "sups", "subs", "ornm", "frac", "numr", "dnom", "swsh", "titl", "smcp"};
    const qsizetype featureList = ReadBigEndian(gsub, 6, 2);
    if (featureList + 2 > gsub.size()) {
        return false;
    }
    const qsizetype featureCount = ReadBigEndian(gsub, featureList, 2);
    if (featureList + 2 + featureCount * 6 > gsub.size()) {
        return false;
    }
    for (qsizetype index = 0; index < featureCount; ++index) {
        const std::uint32_t tag = ReadBigEndian(gsub, featureList + 2 + index * 6, 4);
        const bool harmless = std::any_of(std::begin(kHarmless), std::end(kHarmless),
                                          [tag](const char* name) { return FontTagNumber(name) == tag; });
        if (!harmless) {
            return false;
        }
    }
    return true;
}

// Whether a face's advances add up: no pair positioning, no substitution that changes widths.
bool FaceAdvancesAddUp(const QRawFont& face)
{
    return face.isValid() && face.fontTable("GPOS").isEmpty() && face.fontTable("kern").isEmpty() &&
           SubstitutionsKeepAdvances(face.fontTable("GSUB"));
}

// Whether a lookup of a glyph substitution table leaves a lone glyph as it is: ligatures of
// two glyphs or more (directly or through an extension). Other kinds may replace one glyph.
bool LookupLeavesLoneGlyphs(const QByteArray& gsub, qsizetype lookup)
{
    const auto fits = [&](qsizetype offset, qsizetype bytes) { return offset >= 0 && offset + bytes <= gsub.size(); };
    if (!fits(lookup, 6)) {
        return false;
    }
    const std::uint32_t type = ReadBigEndian(gsub, lookup, 2);
    const qsizetype subtables = ReadBigEndian(gsub, lookup + 4, 2);
    if (!fits(lookup + 6, subtables * 2)) {
        return false;
    }
    for (qsizetype index = 0; index < subtables; ++index) {
        qsizetype subtable = lookup + ReadBigEndian(gsub, lookup + 6 + index * 2, 2);
        std::uint32_t subtableType = type;
        if (type == 7) {
            if (!fits(subtable, 8) || ReadBigEndian(gsub, subtable, 2) != 1) {
                return false;
            }
            subtableType = ReadBigEndian(gsub, subtable + 2, 2);
            subtable += ReadBigEndian(gsub, subtable + 4, 4);
        }
        if (subtableType != 4 || !fits(subtable, 6) || ReadBigEndian(gsub, subtable, 2) != 1) {
            return false;
        }
        const qsizetype ligatureSets = ReadBigEndian(gsub, subtable + 4, 2);
        if (!fits(subtable + 6, ligatureSets * 2)) {
            return false;
        }
        for (qsizetype set = 0; set < ligatureSets; ++set) {
            const qsizetype ligatureSet = subtable + ReadBigEndian(gsub, subtable + 6 + set * 2, 2);
            if (!fits(ligatureSet, 2)) {
                return false;
            }
            const qsizetype ligatures = ReadBigEndian(gsub, ligatureSet, 2);
            if (!fits(ligatureSet + 2, ligatures * 2)) {
                return false;
            }
            for (qsizetype ligature = 0; ligature < ligatures; ++ligature) {
                const qsizetype entry = ligatureSet + ReadBigEndian(gsub, ligatureSet + 2 + ligature * 2, 2);
                if (!fits(entry, 4) || ReadBigEndian(gsub, entry + 2, 2) < 2) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Whether a lone character of horizontal text shapes as its own glyph in a face whose advances
// add up (SubstitutionsKeepAdvances): of the features there, shaping applies only the
// composition of glyphs (ccmp) by default, which in Japanese faces joins a kana and a sound
// mark, and leaves one glyph alone where its lookups are all ligatures.
bool LoneCharactersKeepTheirGlyphs(const QByteArray& gsub)
{
    if (gsub.isEmpty()) {
        return true;
    }
    // Version 1.0: no variations of the features.
    if (gsub.size() < 10 || ReadBigEndian(gsub, 0, 4) != 0x00010000u) {
        return false;
    }
    const qsizetype featureList = ReadBigEndian(gsub, 6, 2);
    const qsizetype lookupList = ReadBigEndian(gsub, 8, 2);
    if (lookupList + 2 > gsub.size()) {
        return false;
    }
    const qsizetype lookups = ReadBigEndian(gsub, lookupList, 2);
    const qsizetype featureCount = ReadBigEndian(gsub, featureList, 2);
    for (qsizetype index = 0; index < featureCount; ++index) {
        if (ReadBigEndian(gsub, featureList + 2 + index * 6, 4) != FontTagNumber("ccmp")) {
            continue;
        }
        const qsizetype feature = featureList + ReadBigEndian(gsub, featureList + 2 + index * 6 + 4, 2);
        if (feature + 4 > gsub.size()) {
            return false;
        }
        const qsizetype featureLookups = ReadBigEndian(gsub, feature + 2, 2);
        if (feature + 4 + featureLookups * 2 > gsub.size()) {
            return false;
        }
        for (qsizetype lookup = 0; lookup < featureLookups; ++lookup) {
            const qsizetype lookupIndex = ReadBigEndian(gsub, feature + 4 + lookup * 2, 2);
            if (lookupIndex >= lookups || lookupList + 2 + (lookupIndex + 1) * 2 > gsub.size() ||
                !LookupLeavesLoneGlyphs(gsub, lookupList + ReadBigEndian(gsub, lookupList + 2 + lookupIndex * 2, 2))) {
                return false;
            }
        }
    }
    return true;
}

// Characters whose advance alone shaping may set otherwise than the face's advance of its
// glyph: marks (zeroed without a base), format characters and the fillers and selectors that
// shaping hides, line and paragraph separators.
bool ShapingMayChangeAdvance(char16_t unit)
{
    switch (QChar::category(unit)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return unit == 0x115F || unit == 0x1160 || unit == 0x3164 || unit == 0xFFA0 || (unit >= 0x180B && unit <= 0x180F);
    }
}

// Outlines, not only colour bitmaps (an emoji face), which a PDF cannot hold as glyphs. The
// tables are looked for in the face's own file where it has one: Qt hands out a copy of a whole
// table, and the outlines of a Japanese face are megabytes.
bool HasOutlines(const QRawFont& face)
{
    const TQtFontTables file(face);
    if (!file.FilePath().empty() && !file.ByCharacter()) {
        if (const std::unique_ptr<TFontFace> mapped = TFontFace::FromFile(file.FilePath(), file.FaceIndex())) {
            return !mapped->Table("glyf").Bytes().empty() || !mapped->Table("CFF ").Bytes().empty() ||
                   !mapped->Table("CFF2").Bytes().empty();
        }
    }
    return !face.fontTable("glyf").isEmpty() || !face.fontTable("CFF ").isEmpty() || !face.fontTable("CFF2").isEmpty();
}

// Qt's advance of a string as the whole number of 1/64 pixels it holds, or -1 when it is not one.
std::int32_t Advance64(const QFontMetricsF& metrics, const QString& text)
{
    const double advance64 = metrics.horizontalAdvance(text) * 64.0;
    const double whole = std::round(advance64);
    if (whole != advance64 || whole < 0 || whole > 1e9) {
        return -1;
    }
    return static_cast<std::int32_t>(whole);
}

// C0 and C1 controls but the tab, which is measured as the spaces it expands to.
bool IsDrawnAsControl(char16_t unit)
{
    return (unit < 0x20 && unit != u'\t') || (unit >= 0x7F && unit < 0xA0);
}

// How each word shapes is kept for the next time it occurs, for up to this many words.
constexpr std::size_t kKeptWords = 1u << 18;
// Words with ligatures keep their glyphs too: fewer of them, each larger.
constexpr std::size_t kKeptShapedWords = 1u << 14;

// The Qt font of `font`, named by the installed family that stands in for its name where Qt
// has no face of that name. Qt would look for the name first and, missing it, sort every
// installed face as a stand-in for the name and then again for its substitute (some 2 ms on a
// slow machine at the first font); the substitute it finds first is the face it takes then too,
// and the faces that stand in for characters that face lacks are sorted when one is first met.
QFont InstalledQFont(const TFont& font)
{
    QFont qfont = ToQFont(font);
    const QString name = qfont.family();
    const QStringList substitutes = QFont::substitutes(name);
    if (substitutes.isEmpty() || QFontDatabase::hasFamily(name)) {
        return qfont;
    }
    for (const QString& substitute : substitutes) {
        if (QFontDatabase::hasFamily(substitute)) {
            qfont.setFamily(substitute);
            break;
        }
    }
    return qfont;
}

std::size_t CodeOf(std::string_view character)
{
    const auto first = static_cast<unsigned char>(character[0]);
    return character.size() == 1 ? first : (first << 8) | static_cast<unsigned char>(character[1]);
}

} // namespace

TQtFont::TQtFont(const TFont& font, std::shared_ptr<const TMeasures> measured)
    : utf8_(CodePageOfCharset(font.Charset()) == TCodePage::cpUtf8), qfont_(InstalledQFont(font)), metrics_(qfont_)
{
    // A font of a face whose advances add up, started from the entries of a font of the same
    // key, takes that font's figures of the face: it asks Qt for its face (on its thread, under
    // a lock the fonts of every thread share) only when it meets a character that is not among
    // the entries, which the threads that draw the pages of a job measured ahead never do.
    if (measured != nullptr && measured->characters.size() == kCodes && measured->facts != nullptr &&
        measured->facts->advancesAddUp) {
        facts_ = measured->facts;
        lineFigures_ = facts_->lineFigures;
        missingGlyphAdvance64_ = facts_->missingGlyphAdvance64;
        advancesAddUp_ = true;
        glyphAdvances_ = facts_->glyphAdvances;
    } else {
        MakeFace(font);
    }
    if (advancesAddUp_ || kernsPairs_) {
        if (measured != nullptr && measured->characters.size() == kCodes) {
            if (measured->fallbackEntries) {
                auto own = std::make_shared<TMeasures>(*measured);
                for (TCharacter& entry : own->characters) {
                    if (entry.face != 0) {
                        entry = TCharacter{kNotLookedUp, 0, 0};
                    }
                }
                own->fallbackEntries = false;
                ownMeasures_ = own.get();
                measured = std::move(own);
            }
            sharedWords_ = measured->words;
            measures_ = std::move(measured);
        } else {
            auto own = std::make_shared<TMeasures>();
            own->facts = facts_;
            own->characters.assign(kCodes, TCharacter{kNotLookedUp, 0, 0});
            if (!utf8_ || advancesAddUp_) {
                own->knownAdvances64.assign(kCodes, kNotLookedUp);
            }
            ownMeasures_ = own.get();
            measures_ = std::move(own);
        }
        loneLeadByteAdvance64_ = kNotLookedUp;
        characters_ = measures_->characters.data();
        knownAdvances64_ = measures_->knownAdvances64.empty() ? nullptr : measures_->knownAdvances64.data();
    }
}

void TQtFont::MakeFace(const TFont& font)
{
    lineFigures_ = TLineFigures{metrics_.ascent(), metrics_.descent(), metrics_.lineWidth(), metrics_.underlinePos(),
                                metrics_.strikeOutPos()};
    face_ = QRawFont::fromFont(qfont_);
    faceMade_ = true;
    // Without a face nothing can be measured or drawn: where fontconfig finds no font at all,
    // Qt hands out its face of empty boxes.
    if (IsBoxFace(face_)) {
        const std::string name = Cp932ToUtf8(font.Name());
        const bool mincho = name.find("明朝") != std::string::npos || name.find("Mincho") != std::string::npos;
        throw EFontError("no font for \"" + name + "\" and no fallback face: install " +
                         (mincho ? "fonts-ipafont-mincho" : "fonts-ipafont-gothic"));
    }
    {
        const QList<QPointF> missingGlyph = face_.advancesForGlyphIndexes(QList<quint32>{0});
        if (missingGlyph.size() == 1 && missingGlyph[0].x() >= 0 && missingGlyph[0].x() < 1e6) {
            missingGlyphAdvance64_ = static_cast<std::int32_t>(std::lround(missingGlyph[0].x() * 64.0));
        }
    }
    advancesAddUp_ = FaceAdvancesAddUp(face_);
    // SubstitutionsKeepAdvances has checked the table's bounds.
    glyphAdvances_ = advancesAddUp_ && LoneCharactersKeepTheirGlyphs(face_.fontTable("GSUB"));
    if (face_.isValid() && !advancesAddUp_) {
        // The face's own file, for shaping words as Qt shapes them with the same glyph ids.
        const TQtFontTables file(face_);
        if (!file.FilePath().empty() && !file.ByCharacter()) {
            shaping_ = TFontFace::FromFile(file.FilePath(), file.FaceIndex());
        }
        kernsPairs_ = shaping_ != nullptr && shaping_->PositionsPairwise();
        if (kernsPairs_) {
            densePairs_.assign(kDensePairCodes * kDensePairCodes, kNotLookedUp);
            substitutions_ = std::make_unique<TWordSubstitutions>(*shaping_);
            wordRoles_.assign(kCodes, kRoleNotFound);
        }
    }
    facts_ = std::make_shared<const TFaceFacts>(
        TFaceFacts{lineFigures_, missingGlyphAdvance64_, advancesAddUp_, glyphAdvances_});
}

const QRawFont& TQtFont::QtFace() const
{
    if (!faceMade_) {
        face_ = QRawFont::fromFont(qfont_);
        faceMade_ = true;
    }
    return face_;
}

std::shared_ptr<const TQtFont::TMeasures> TQtFont::Measures()
{
    if (measures_ == nullptr) {
        return nullptr;
    }
    if (!words_.empty() || !shapedWords_.empty()) {
        // The words shared before stay, unless they and the new ones would be more than the
        // font keeps.
        auto words = sharedWords_ != nullptr && sharedWords_->shapes.size() + words_.size() < kKeptWords
                         ? std::make_shared<TWords>(*sharedWords_)
                         : std::make_shared<TWords>();
        words->shapes.merge(words_);
        words->shapedWords.merge(shapedWords_);
        words->ownWidths.merge(ownWidths_);
        words_.clear();
        shapedWords_.clear();
        ownWidths_.clear();
        sharedWords_ = std::move(words);
    }
    if (measures_->words != sharedWords_) {
        OwnMeasures().words = sharedWords_;
    }
    ownMeasures_ = nullptr;
    return measures_;
}

void TQtFont::MeasureAhead(const TCharacterCodes& codes, std::size_t fromCode, std::size_t toCode)
{
    if (characters_ == nullptr) {
        return;
    }
    // Characters whose advance is their glyph's are looked up together.
    std::vector<std::size_t> mappedCodes;
    std::vector<QChar> mappedUnits;
    const bool together = glyphAdvances_ && faceMade_ && LinearAdvances() != nullptr;
    for (std::size_t code = fromCode; code < std::min(toCode, kCodes); ++code) {
        if (!codes.Holds(code) || characters_[code].advance64 != kNotLookedUp) {
            continue;
        }
        if (utf8_) {
            const auto unit = static_cast<char16_t>(code);
            if (together && StandsAlone(static_cast<char32_t>(code)) && TakesGlyphAdvance(unit)) {
                mappedCodes.push_back(code);
                mappedUnits.push_back(QChar(unit));
            } else {
                Utf8Character(static_cast<char32_t>(code));
            }
            continue;
        }
        if (code < 0x100 && IsCp932LeadByte(static_cast<unsigned char>(code))) {
            // A lead byte alone takes the replacement character's advance, not an entry.
            continue;
        }
        const std::string character = Cp932BytesOfCode(code);
        if (together) {
            const std::u16string decoded = Cp932ToUtf16(character);
            if (decoded.size() == 1 && TakesGlyphAdvance(decoded[0])) {
                mappedCodes.push_back(code);
                mappedUnits.push_back(QChar(decoded[0]));
                continue;
            }
        }
        if (Character(character).advance64 == kSplitPair) {
            // The walk then measures the second byte as a character of its own.
            Character(std::string_view(character).substr(1));
        }
    }
    MeasureMappedAhead(mappedCodes, mappedUnits);
}

void TQtFont::MeasureMappedAhead(const std::vector<std::size_t>& codes, const std::vector<QChar>& units)
{
    if (codes.empty()) {
        return;
    }
    std::vector<quint32> glyphs(units.size(), 0);
    int glyphCount = static_cast<int>(glyphs.size());
    const bool mapped = QtFace().glyphIndexesForChars(units.data(), static_cast<int>(units.size()), glyphs.data(),
                                                      &glyphCount) &&
                        glyphCount == static_cast<int>(units.size());
    // The first characters are looked up as the walk would too: where the advances differ,
    // the face scales otherwise than the tables tell, and every character goes the walk's way.
    constexpr std::size_t kCompared = 4;
    bool agrees = mapped;
    std::size_t compared = 0;
    for (std::size_t index = 0; agrees && index < codes.size() && compared < kCompared; ++index) {
        if (glyphs[index] == 0) {
            continue;
        }
        const TCharacter alone = LookUpUnit(units[index].unicode());
        const TCharacter together =
            GlyphEntry(units[index].unicode(), glyphs[index], linearAdvances_->Advance64(glyphs[index]) / 64.0);
        agrees = alone.advance64 == together.advance64 && alone.glyph == together.glyph;
        ++compared;
    }
    if (!agrees) {
        linearAdvances_.reset();
    }
    measuredAheadFromTables_ = measuredAheadFromTables_ || (agrees && compared > 0);
    for (std::size_t index = 0; index < codes.size(); ++index) {
        const std::size_t code = codes[index];
        if (!agrees || glyphs[index] == 0) {
            // A character the face lacks: a fallback face's, or measured whole.
            if (utf8_) {
                Utf8Character(static_cast<char32_t>(code));
            } else {
                Character(Cp932BytesOfCode(code));
            }
            continue;
        }
        Enter(code, GlyphEntry(units[index].unicode(), glyphs[index],
                               linearAdvances_->Advance64(glyphs[index]) / 64.0));
    }
}

std::int32_t TQtFont::TLinearAdvances::Advance64(std::uint32_t glyph) const
{
    const std::uint32_t metric = std::min(glyph, longMetrics - 1);
    const auto units = static_cast<std::int64_t>(ReadBigEndian(horizontalMetrics, qsizetype{4} * metric, 2));
    // FreeType's linear advance, units × scale / 64 rounded (16.16 pixels), as Qt takes it in
    // 1/64 pixel (shifted, not rounded).
    const std::int64_t linear = (units * scale + 32) / 64;
    return static_cast<std::int32_t>(linear >> 10);
}

const TQtFont::TLinearAdvances* TQtFont::LinearAdvances()
{
    if (linearAdvancesRead_) {
        return linearAdvances_ ? &*linearAdvances_ : nullptr;
    }
    linearAdvancesRead_ = true;
    // Qt lays out an unhinted face with FreeType's linear advances (its design metrics): the
    // horizontal metrics table's advance scaled from the em to the font's pixel size. That holds
    // for TrueType outlines without variations at a whole number of pixels, in a style Qt
    // draws from the face as it is (no emboldening or slant of its own, no stretch).
    const QRawFont& face = QtFace();
    const int emPixels = qfont_.pixelSize();
    if (qfont_.hintingPreference() != QFont::PreferNoHinting || qfont_.bold() || qfont_.italic() ||
        (qfont_.stretch() != 0 && qfont_.stretch() != 100) || emPixels <= 0 || emPixels > 0xFFFF) {
        return nullptr;
    }
    const QByteArray head = face.fontTable("head");
    const QByteArray maximumProfile = face.fontTable("maxp");
    const QByteArray horizontalHeader = face.fontTable("hhea");
    TLinearAdvances advances{face.fontTable("hmtx"), 0, 0};
    if (head.size() < 54 || maximumProfile.size() < 6 || ReadBigEndian(maximumProfile, 0, 4) != 0x00010000u ||
        horizontalHeader.size() < 36 || !face.fontTable("fvar").isEmpty()) {
        return nullptr;
    }
    const std::int64_t unitsPerEm = ReadBigEndian(head, 18, 2);
    advances.longMetrics = ReadBigEndian(horizontalHeader, 34, 2);
    if (unitsPerEm < 16 || advances.longMetrics == 0 ||
        advances.horizontalMetrics.size() < qsizetype{4} * advances.longMetrics) {
        return nullptr;
    }
    // FreeType's scale of a size of so many 1/64 pixels, in 16.16, rounded.
    const std::int64_t size64 = std::int64_t{emPixels} * 64;
    advances.scale = ((size64 << 16) + unitsPerEm / 2) / unitsPerEm;
    linearAdvances_ = std::move(advances);
    return &*linearAdvances_;
}

void TQtFont::TakeEntries(const TQtFont& other)
{
    if (characters_ == nullptr || other.characters_ == nullptr || other.utf8_ != utf8_) {
        return;
    }
    for (std::size_t code = 0; code < kCodes; ++code) {
        const TCharacter& entry = other.characters_[code];
        if (entry.advance64 != kNotLookedUp && entry.face == 0 && characters_[code].advance64 == kNotLookedUp) {
            Enter(code, entry);
        }
    }
}

TQtFont::TMeasures& TQtFont::OwnMeasures()
{
    if (ownMeasures_ == nullptr) {
        // The entries shared stay while this font lives: a walk may hold one of them across
        // the look-up that copies them.
        measuresShared_ = measures_;
        auto own = std::make_shared<TMeasures>(*measures_);
        ownMeasures_ = own.get();
        characters_ = own->characters.data();
        knownAdvances64_ = own->knownAdvances64.empty() ? nullptr : own->knownAdvances64.data();
        measures_ = std::move(own);
    }
    return *ownMeasures_;
}

std::int32_t TQtFont::FindPairAdjustment(const TCharacter& first, const TCharacter& second)
{
    std::int32_t* entry = nullptr;
    if (first.character < kDensePairCodes && second.character < kDensePairCodes) {
        entry = &densePairs_[first.character * kDensePairCodes + second.character];
    } else {
        const auto [found, added] = otherPairs_.try_emplace(
            (static_cast<std::uint32_t>(first.character) << 16) | second.character, kNotLookedUp);
        entry = &found->second;
    }
    if (*entry == kNotLookedUp) {
        const QChar pair[] = {QChar(first.character), QChar(second.character)};
        const std::int32_t together64 = Advance64(metrics_, QString(pair, 2));
        *entry = together64 < 0 ? kNotSummable : together64 - first.advance64 - second.advance64;
    }
    return *entry;
}

TQtFont::TWordShape TQtFont::WordShape(std::string_view bytes, const std::u16string& word, std::size_t plainPrefix,
                                       const std::vector<const TCharacter*>& entries)
{
    if (sharedWords_ != nullptr) {
        if (const auto found = sharedWords_->shapes.find(bytes); found != sharedWords_->shapes.end()) {
            return found->second;
        }
    }
    if (const auto found = words_.find(bytes); found != words_.end()) {
        return found->second;
    }
    if (words_.size() >= kKeptWords) {
        words_.clear();
        ownWidths_.clear();
    }
    TWordShape shape = TWordShape::kCharacterByCharacter;
    if (!shaping_->ShapesCharacterByCharacter(word)) {
        // A ligature or another form: the word's characters take what Qt measures each start
        // of the word to grow by, where that is a whole number of 1/64 pixel, never negative.
        shape = TWordShape::kOwnWidths;
        std::vector<std::int32_t> own64;
        std::int32_t before64 = 0;
        for (std::size_t length = 1; length <= word.size(); ++length) {
            // A start of the word in which no substitution begins measures as its sums.
            std::int32_t adjustment64 = kNotSummable;
            if (length <= plainPrefix && length <= entries.size()) {
                adjustment64 = length > 1 ? PairAdjustment(*entries[length - 2], *entries[length - 1]) : 0;
            }
            const std::int32_t measured64 =
                adjustment64 != kNotSummable
                    ? before64 + entries[length - 1]->advance64 + adjustment64
                    : Advance64(metrics_, QString::fromStdU16String(word.substr(0, length)));
            if (measured64 < before64) {
                shape = TWordShape::kWhole;
                break;
            }
            own64.push_back(measured64 - before64);
            before64 = measured64;
        }
        if (shape == TWordShape::kOwnWidths) {
            ownWidths_.insert_or_assign(std::string(bytes), std::move(own64));
        }
    }
    words_.emplace(std::string(bytes), shape);
    return shape;
}

const std::vector<std::int32_t>* TQtFont::OwnWidths(std::string_view bytes) const
{
    if (sharedWords_ != nullptr) {
        if (const auto found = sharedWords_->ownWidths.find(bytes); found != sharedWords_->ownWidths.end()) {
            return &found->second;
        }
    }
    const auto found = ownWidths_.find(bytes);
    return found != ownWidths_.end() ? &found->second : nullptr;
}

std::uint8_t TQtFont::FindWordRole(const TCharacter& character)
{
    // A control character is measured and drawn apart from its neighbours (see Width).
    const bool summable = character.advance64 >= 0 && character.face == 0 &&
                          ShapingStopsAtSpaces(character.character) && !IsDrawnAsControl(character.character) &&
                          character.glyph == shaping_->GlyphOf(character.character);
    const std::uint8_t role =
        summable ? static_cast<std::uint8_t>(substitutions_->Role(character.character)) : kRoleNotSummable;
    wordRoles_[character.character] = role;
    return role;
}

template <typename Visit, typename EndWord>
bool TQtFont::ForEachKernedCharacter(std::string_view bytes, Visit visit, EndWord endWord)
{
    using TRole = TWordSubstitutions::TRole;
    const TCharacter* previous = nullptr;
    std::size_t wordStart = 0;
    bool inWord = false;
    // Whether a substitution may begin in the word: only then is it looked up, with its
    // characters.
    bool maySubstitute = false;
    // Characters of the word so far, and how many came before a substitution may begin.
    std::size_t wordCharacters = 0;
    std::size_t plainPrefix = 0;
    std::uint8_t roleBefore = 0;
    word_.clear();
    wordOffsets_.clear();
    wordEntries_.clear();
    const auto wordEnds = [&](std::size_t wordEnd) {
        if (!inWord) {
            return true;
        }
        inWord = false;
        const std::string_view wordBytes = bytes.substr(wordStart, wordEnd - wordStart);
        if (!maySubstitute) {
            return endWord(TWordShape::kCharacterByCharacter, wordBytes, word_, wordOffsets_);
        }
        maySubstitute = false;
        const auto add = [&](std::size_t offset, const TCharacter& character) {
            word_.push_back(character.character);
            wordOffsets_.push_back(wordStart + offset);
            wordEntries_.push_back(&character);
            return true;
        };
        if (utf8_) {
            ForEachUtf8Character(wordBytes, [&](std::size_t offset, std::size_t, char32_t codePoint) {
                return add(offset, KnownUtf8Character(codePoint));
            });
        } else {
            ForEachCp932Character(wordBytes, [&](std::size_t offset, std::size_t characterBytes) {
                return add(offset, Character(wordBytes.substr(offset, characterBytes)));
            });
        }
        const bool taken =
            endWord(WordShape(wordBytes, word_, plainPrefix, wordEntries_), wordBytes, word_, wordOffsets_);
        word_.clear();
        wordOffsets_.clear();
        wordEntries_.clear();
        return taken;
    };
    bool summable = true;
    const auto step = [&](std::size_t offset, std::size_t characterBytes, const TCharacter& character) {
        const std::uint8_t role = WordRole(character);
        if (role == kRoleNotSummable) {
            summable = false;
            return false;
        }
        const std::int32_t adjustment64 = previous != nullptr ? PairAdjustment(*previous, character) : 0;
        const std::int64_t entry64 = std::int64_t{character.advance64} + adjustment64;
        // A space kerned against the character before it would not widen alike when a tab
        // expands to several.
        if (adjustment64 == kNotSummable || entry64 < 0 || (character.character == u' ' && adjustment64 != 0)) {
            summable = false;
            return false;
        }
        const bool startsWord = character.character != u' ' && !inWord;
        if (character.character == u' ') {
            if (!wordEnds(offset)) {
                summable = false;
                return false;
            }
        } else {
            const bool mayBefore = maySubstitute;
            if (startsWord) {
                wordStart = offset;
                inWord = true;
                wordCharacters = 0;
            } else if (roleBefore == static_cast<std::uint8_t>(TRole::kWithNext)) {
                maySubstitute = maySubstitute || substitutions_->StartsPair(previous->character, character.character);
            }
            maySubstitute = maySubstitute || role == static_cast<std::uint8_t>(TRole::kAlone);
            if (maySubstitute && !mayBefore) {
                plainPrefix = wordCharacters;
            }
            ++wordCharacters;
            roleBefore = role;
        }
        visit(character, static_cast<std::int32_t>(entry64), adjustment64, offset, characterBytes, startsWord);
        previous = &character;
        return true;
    };
    if (utf8_) {
        ForEachUtf8Character(bytes, [&](std::size_t offset, std::size_t characterBytes, char32_t codePoint) {
            return step(offset, characterBytes, KnownUtf8Character(codePoint));
        });
    } else {
        ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t characterBytes) {
            // A lone lead byte draws the replacement character from a fallback face.
            if (characterBytes == 1 && IsCp932LeadByte(static_cast<unsigned char>(bytes[offset]))) {
                summable = false;
                return false;
            }
            return step(offset, characterBytes, Character(bytes.substr(offset, characterBytes)));
        });
    }
    return summable && wordEnds(bytes.size());
}

bool TQtFont::KernedAdvances(std::string_view bytes, std::int32_t* advances64)
{
    return ForEachKernedCharacter(
        bytes,
        [advances64](const TCharacter&, std::int32_t entry64, std::int32_t, std::size_t offset,
                     std::size_t characterBytes, bool) {
            advances64[offset] = entry64;
            // Written one by one: a fill would call memset for one to three entries.
            for (std::size_t trail = 1; trail < characterBytes; ++trail) {
                advances64[offset + trail] = 0;
            }
        },
        [this, advances64](TWordShape shape, std::string_view wordBytes, const std::u16string&,
                           const std::vector<std::size_t>& offsets) {
            if (shape != TWordShape::kOwnWidths) {
                return shape == TWordShape::kCharacterByCharacter;
            }
            // The first character keeps its pair's adjustment with what comes before the word.
            const std::vector<std::int32_t>& own64 = *OwnWidths(wordBytes);
            for (std::size_t index = 1; index < offsets.size(); ++index) {
                advances64[offsets[index]] = own64[index];
            }
            return true;
        });
}

const TQtFont::TShapedWord& TQtFont::ShapedWord(std::string_view bytes, const std::u16string& word)
{
    if (sharedWords_ != nullptr) {
        if (const auto found = sharedWords_->shapedWords.find(bytes); found != sharedWords_->shapedWords.end()) {
            return found->second;
        }
    }
    if (const auto found = shapedWords_.find(bytes); found != shapedWords_.end()) {
        return found->second;
    }
    TShapedWord shaped;
    const QString text = QString::fromStdU16String(word);
    QTextLayout layout(text, qfont_);
    const QTextLine line = LayOutOneLine(layout);
    const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    const std::vector<TFontFace::TShapedGlyph> clusters = shaping_->Shape(word);
    if (runs.size() == 1 && runs.front().rawFont() == QtFace() &&
        runs.front().glyphIndexes().size() == static_cast<qsizetype>(clusters.size())) {
        const QList<quint32> indexes = runs.front().glyphIndexes();
        const QList<QPointF> positions = runs.front().positions();
        const QList<QPointF> advances = QtFace().advancesForGlyphIndexes(indexes);
        for (qsizetype index = 0; index < indexes.size(); ++index) {
            const auto at = static_cast<std::size_t>(index);
            const std::size_t clusterEnd = at + 1 < clusters.size() ? clusters[at + 1].cluster : word.size();
            if (indexes[index] != clusters[at].glyph || clusterEnd <= clusters[at].cluster || indexes[index] > 0xFFFF) {
                shaped.glyphs.clear();
                shaped.texts.clear();
                break;
            }
            shaped.glyphs.push_back(TPlacedGlyph{static_cast<std::uint16_t>(indexes[index]),
                                                 static_cast<std::int32_t>(std::lround(positions[index].x() * 64)),
                                                 static_cast<std::int32_t>(std::lround(advances[index].x() * 64)),
                                                 word[clusters[at].cluster]});
            shaped.texts.push_back(word.substr(clusters[at].cluster, clusterEnd - clusters[at].cluster));
        }
    }
    if (shapedWords_.size() >= kKeptShapedWords) {
        shapedWords_.clear();
    }
    return shapedWords_.emplace(std::string(bytes), std::move(shaped)).first->second;
}

bool TQtFont::PlaceKernedGlyphs(std::string_view bytes, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64,
                                std::vector<std::u16string>* texts)
{
    // A pair's adjustment moves the pair's second glyph, as shaping adds it to the first one's
    // advance. A word that does not shape character by character takes its glyphs as Qt
    // shapes it alone, from where its first character's glyph would stand.
    std::size_t wordGlyph = 0;
    std::int32_t wordStartAdjustment64 = 0;
    std::int64_t wordEntry64 = 0;
    bool joinedTexts = false;
    if (texts != nullptr) {
        texts->clear();
    }
    const bool placed = ForEachKernedCharacter(
        bytes,
        [&](const TCharacter& character, std::int32_t entry64, std::int32_t adjustment64, std::size_t, std::size_t,
            bool startsWord) {
            if (startsWord) {
                wordGlyph = glyphs.size();
                wordStartAdjustment64 = adjustment64;
                wordEntry64 = width64 + entry64;
            }
            glyphs.push_back(TPlacedGlyph{static_cast<std::uint16_t>(character.glyph),
                                          static_cast<std::int32_t>(width64 + adjustment64), character.advance64,
                                          character.character});
            // Each glyph's characters are given only once a word of ligatures has come.
            if (texts != nullptr && joinedTexts) {
                texts->push_back(std::u16string(1, character.character));
            }
            width64 += entry64;
        },
        [&](TWordShape shape, std::string_view wordBytes, const std::u16string& word, const std::vector<std::size_t>&) {
            if (shape == TWordShape::kCharacterByCharacter) {
                return true;
            }
            // The word's first glyph may be another than its first character's: it is taken
            // only where the space before it kerns nothing.
            if (shape != TWordShape::kOwnWidths || wordStartAdjustment64 != 0) {
                return false;
            }
            const TShapedWord& shaped = ShapedWord(wordBytes, word);
            if (shaped.glyphs.empty()) {
                return false;
            }
            const std::vector<std::int32_t>& own64 = *OwnWidths(wordBytes);
            width64 = std::accumulate(own64.begin() + 1, own64.end(), wordEntry64);
            const std::int32_t wordX64 = glyphs[wordGlyph].x64;
            glyphs.resize(wordGlyph);
            for (TPlacedGlyph glyph : shaped.glyphs) {
                glyph.x64 += wordX64;
                glyphs.push_back(glyph);
            }
            if (texts != nullptr) {
                if (!joinedTexts) {
                    texts->clear();
                    for (std::size_t before = 0; before < wordGlyph; ++before) {
                        texts->push_back(std::u16string(1, glyphs[before].character));
                    }
                }
                texts->resize(wordGlyph);
                texts->insert(texts->end(), shaped.texts.begin(), shaped.texts.end());
            }
            joinedTexts = true;
            return true;
        });
    if (texts != nullptr && (!placed || !joinedTexts)) {
        texts->clear();
    }
    return placed;
}

TQtFont::TCharacter TQtFont::LookUp(std::string_view bytes) const
{
    const TCharacter notSummable{kNotSummable, 0, 0};
    const std::u16string decoded = Cp932ToUtf16(bytes);
    // A lead byte whose next byte can be no trail byte is a replacement character, and that
    // byte a character of its own.
    if (bytes.size() == 2 && decoded.size() == 2 && decoded[0] == 0xFFFD) {
        return TCharacter{kSplitPair, kFallbackGlyph, 0};
    }
    if (decoded.size() != 1) {
        return notSummable;
    }
    return LookUpUnit(decoded[0]);
}

std::int32_t TQtFont::LoneLeadByteAdvance64() const
{
    if (loneLeadByteAdvance64_ == kNotLookedUp) {
        const std::int32_t replacement = Advance64(metrics_, QString(QChar(0xFFFD)));
        loneLeadByteAdvance64_ = replacement >= 0 ? replacement : kNotSummable;
    }
    return loneLeadByteAdvance64_;
}

TQtFont::TCharacter TQtFont::LookUpUnit(char16_t unit) const
{
    const TCharacter notSummable{kNotSummable, 0, 0};
    // Line and page ends measure and draw nothing, other controls the face's missing glyph.
    // Both are this face's own figures: Qt's measure of a control character follows which
    // fallback faces it happens to have loaded by then (a face that maps the character to an
    // empty glyph takes it once loaded for another character), so the same row could measure
    // one width while the pages are cut and another while they are drawn. A tab is measured
    // as the spaces it expands to before it comes here.
    if (unit == u'\r' || unit == u'\n' || unit == u'\f') {
        return TCharacter{0, kNoGlyph, unit};
    }
    if (IsDrawnAsControl(unit)) {
        return missingGlyphAdvance64_ == kNotSummable ? notSummable : TCharacter{missingGlyphAdvance64_, 0, unit};
    }
    // U+FFFD stands for a byte that is no character; it is drawn from a fallback face.
    if (unit == 0xFFFD) {
        const std::int32_t advance64 = LoneLeadByteAdvance64();
        return advance64 == kNotSummable ? notSummable : TCharacter{advance64, kFallbackGlyph, unit};
    }
    if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF)) {
        return notSummable;
    }
    const QChar character(unit);
    if (TakesGlyphAdvance(unit)) {
        // The face's own advance of the character's glyph, which is what shaping the character
        // alone gives here, at a fraction of its cost (a first look-up of each of a Japanese
        // text's thousand characters).
        quint32 glyph = 0;
        int glyphCount = 1;
        QPointF advance;
        if (!QtFace().glyphIndexesForChars(&character, 1, &glyph, &glyphCount) || glyphCount != 1 || glyph == 0 ||
            !QtFace().advancesForGlyphIndexes(&glyph, &advance, 1)) {
            return notSummable;
        }
        return GlyphEntry(unit, glyph, advance.x());
    }
    if (!QtFace().supportsCharacter(character)) {
        return notSummable;
    }
    const QString text(character);
    const QList<quint32> glyphs = QtFace().glyphIndexesForString(text);
    const std::int32_t advance64 = Advance64(metrics_, text);
    if (glyphs.size() != 1 || glyphs[0] == 0 || advance64 < 0) {
        return notSummable;
    }
    return TCharacter{advance64, glyphs[0], unit};
}

bool TQtFont::TakesGlyphAdvance(char16_t unit) const
{
    // The characters LookUpUnit measures otherwise come first there.
    return glyphAdvances_ && unit >= 0x20 && !IsDrawnAsControl(unit) && unit != 0xFFFD &&
           !(unit >= 0xD800 && unit <= 0xDFFF) && !ShapingMayChangeAdvance(unit);
}

TQtFont::TCharacter TQtFont::GlyphEntry(char16_t unit, std::uint32_t glyph, double advance)
{
    const double advance64 = advance * 64.0;
    const double whole = std::round(advance64);
    if (whole != advance64 || whole < 0 || whole > 1e9) {
        return TCharacter{kNotSummable, 0, 0};
    }
    return TCharacter{static_cast<std::int32_t>(whole), glyph, unit};
}

const TQtFont::TCharacter& TQtFont::Character(std::string_view bytes)
{
    const std::size_t code = CodeOf(bytes);
    if (characters_[code].advance64 != kNotLookedUp) {
        return characters_[code];
    }
    return Enter(code, LookUp(bytes));
}

const TQtFont::TCharacter& TQtFont::Enter(std::size_t code, const TCharacter& found)
{
    TMeasures& own = OwnMeasures();
    TCharacter& entry = own.characters[code];
    entry = found;
    if (utf8_) {
        if (entry.face != 0) {
            own.fallbackEntries = true;
        } else if (!own.knownAdvances64.empty()) {
            own.knownAdvances64[code] = entry.advance64;
        }
    } else if (!own.knownAdvances64.empty()) {
        const auto lead = static_cast<unsigned char>(code >> 8);
        if (code >= 0x100) {
            own.knownAdvances64[(code & 0xFF) * std::size_t{256} + lead] = entry.advance64;
        } else if (!IsCp932LeadByte(static_cast<unsigned char>(code))) {
            // A character of one byte whatever byte follows it.
            for (std::size_t next = 0; next < 256; ++next) {
                own.knownAdvances64[next * 256 + code] = entry.advance64;
            }
        }
    }
    return entry;
}

TQtFont::TCharacter TQtFont::LookUpFallback(char16_t unit)
{
    const TCharacter notSummable{kNotSummable, 0, 0};
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        return notSummable;
    }
    const QString text(QChar{unit});
    QTextLayout layout(text, qfont_);
    const QTextLine line = LayOutOneLine(layout);
    const QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) {
        return notSummable;
    }
    const QRawFont face = runs.front().rawFont();
    const quint32 glyph = runs.front().glyphIndexes().front();
    const std::int32_t advance64 = Advance64(metrics_, text);
    if (glyph == 0 || glyph > 0xFFFF || advance64 < 0 || face == QtFace() || IsBoxFace(face) || !HasOutlines(face)) {
        return notSummable;
    }
    std::size_t index = 0;
    while (index < fallbackFaces_.size() && !(fallbackFaces_[index].face == face)) {
        ++index;
    }
    if (index == fallbackFaces_.size()) {
        if (fallbackFaces_.size() >= 0xFF) {
            return notSummable;
        }
        fallbackFaces_.push_back(TFallbackFace{face, FaceAdvancesAddUp(face)});
    }
    return TCharacter{advance64, glyph, unit, static_cast<std::uint8_t>(index + 1)};
}

bool TQtFont::FallbacksAddUp(std::string_view bytes)
{
    bool noScriptFallback = false;
    bool otherScript = false;
    std::uint8_t faceBefore = 0;
    bool addsUp = true;
    ForEachUtf8Character(bytes, [&](std::size_t, std::size_t, char32_t codePoint) {
        const TCharacter& character = KnownUtf8Character(codePoint);
        const QChar::Script script = QChar::script(codePoint);
        otherScript = otherScript || script > QChar::Script_Latin;
        if (character.face != 0) {
            noScriptFallback = noScriptFallback || script <= QChar::Script_Common;
            if (character.face == faceBefore && !fallbackFaces_[character.face - 1u].advancesAddUp) {
                addsUp = false;
                return false;
            }
        }
        faceBefore = character.face;
        return true;
    });
    return addsUp && !(noScriptFallback && otherScript);
}

const TQtFont::TCharacter& TQtFont::Utf8Character(char32_t codePoint)
{
    static const TCharacter notSummable{kNotSummable, 0, 0};
    // Characters outside the basic plane are measured and drawn whole: a placed glyph stands
    // for one UTF-16 unit.
    if (codePoint >= 0x10000) {
        return notSummable;
    }
    if (characters_[codePoint].advance64 != kNotLookedUp) {
        return characters_[codePoint];
    }
    const auto unit = static_cast<char16_t>(codePoint);
    TCharacter found = notSummable;
    // Control characters are the face's own figures, as in code page 932 (see LookUpUnit).
    if (IsDrawnAsControl(unit)) {
        found = LookUpUnit(unit);
    } else if (!StandsAlone(codePoint)) {
        found = notSummable;
    } else if (QtFace().supportsCharacter(QChar{unit})) {
        found = LookUpUnit(unit);
    } else {
        found = LookUpFallback(unit);
    }
    return Enter(codePoint, found);
}

const TQtFont::TCharacter& TQtFont::KnownUtf8Character(char32_t codePoint)
{
    if (codePoint < 0x10000) {
        const TCharacter& entry = characters_[codePoint];
        if (entry.advance64 != kNotLookedUp) {
            return entry;
        }
    }
    return Utf8Character(codePoint);
}

bool TQtFont::Utf8Advances(std::string_view text, std::int32_t* textAdvances64)
{
    // Characters of this face looked up before, in the common forms of one to three bytes,
    // take the table's advance at once; the rest go the whole way below.
    const auto* const codes = reinterpret_cast<const unsigned char*>(text.data());
    const std::int32_t* const table = knownAdvances64_;
    const std::size_t size = text.size();
    std::size_t known = 0;
    while (known < size) {
        const unsigned lead = codes[known];
        if (lead < 0x80) {
            const std::int32_t advance64 = table[lead];
            if (advance64 < 0) {
                break;
            }
            textAdvances64[known] = advance64;
            ++known;
        } else if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && known + 2 < size &&
                   (codes[known + 1] & 0xC0u) == 0x80 && (codes[known + 2] & 0xC0u) == 0x80) {
            const std::int32_t advance64 =
                table[(lead & 0x0Fu) << 12 | (codes[known + 1] & 0x3Fu) << 6 | (codes[known + 2] & 0x3Fu)];
            if (advance64 < 0) {
                break;
            }
            textAdvances64[known] = advance64;
            textAdvances64[known + 1] = 0;
            textAdvances64[known + 2] = 0;
            known += 3;
        } else if (lead >= 0xC2 && lead <= 0xDF && known + 1 < size && (codes[known + 1] & 0xC0u) == 0x80) {
            const std::int32_t advance64 = table[(lead & 0x1Fu) << 6 | (codes[known + 1] & 0x3Fu)];
            if (advance64 < 0) {
                break;
            }
            textAdvances64[known] = advance64;
            textAdvances64[known + 1] = 0;
            known += 2;
        } else {
            break;
        }
    }
    if (known == size) {
        return true;
    }
    const std::string_view bytes = text.substr(known);
    std::int32_t* const advances64 = textAdvances64 + known;
    bool summable = true;
    std::uint8_t fallbackFaces = 0;
    ForEachUtf8Character(bytes, [&](std::size_t offset, std::size_t characterBytes, char32_t codePoint) {
        const TCharacter& character = KnownUtf8Character(codePoint);
        if (character.advance64 < 0) {
            summable = false;
            return false;
        }
        fallbackFaces |= character.face;
        advances64[offset] = character.advance64;
        // Written one by one: a fill would call memset for one to three entries.
        if (characterBytes > 1) {
            advances64[offset + 1] = 0;
            if (characterBytes > 2) {
                advances64[offset + 2] = 0;
                if (characterBytes > 3) {
                    advances64[offset + 3] = 0;
                }
            }
        }
        return true;
    });
    // The script runs are the whole text's.
    return summable && (fallbackFaces == 0 || FallbacksAddUp(text));
}

bool TQtFont::PlaceCharacter(const TCharacter& character, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64)
{
    if (character.advance64 < 0 || character.glyph == kFallbackGlyph || character.face != 0) {
        return false;
    }
    if (character.glyph != kNoGlyph) {
        glyphs.push_back(TPlacedGlyph{static_cast<std::uint16_t>(character.glyph), static_cast<std::int32_t>(width64),
                                      character.advance64, character.character});
    }
    width64 += character.advance64;
    return true;
}

bool TQtFont::PlaceUtf8Glyphs(std::string_view text, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64,
                              std::vector<TFaceSpan>* faceSpans)
{
    // Characters of this face looked up before, in the common forms of one to three bytes (as
    // Utf8Advances walks them), are placed from their entry at once; the rest of the text, from
    // the first other character on, goes the whole way below.
    const auto* const codes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    glyphs.reserve(size);
    std::size_t known = 0;
    std::int64_t knownWidth64 = 0;
    const auto placeKnown = [&](std::size_t codePoint) {
        const TCharacter& character = characters_[codePoint];
        return character.glyph != kNoGlyph && PlaceCharacter(character, glyphs, knownWidth64);
    };
    while (known < size) {
        const unsigned lead = codes[known];
        if (lead < 0x80) {
            if (!placeKnown(lead)) {
                break;
            }
            ++known;
        } else if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && known + 2 < size &&
                   (codes[known + 1] & 0xC0u) == 0x80 && (codes[known + 2] & 0xC0u) == 0x80) {
            if (!placeKnown((lead & 0x0Fu) << 12 | (codes[known + 1] & 0x3Fu) << 6 | (codes[known + 2] & 0x3Fu))) {
                break;
            }
            known += 3;
        } else if (lead >= 0xC2 && lead <= 0xDF && known + 1 < size && (codes[known + 1] & 0xC0u) == 0x80) {
            if (!placeKnown((lead & 0x1Fu) << 6 | (codes[known + 1] & 0x3Fu))) {
                break;
            }
            known += 2;
        } else {
            break;
        }
    }
    width64 = knownWidth64;
    if (known == size) {
        return true;
    }
    const std::string_view bytes = text.substr(known);
    bool placed = true;
    int face = 0;
    const auto enter = [&](int next) {
        if (next == face) {
            return;
        }
        if (faceSpans->empty() && !glyphs.empty()) {
            faceSpans->push_back(TFaceSpan{0, 0});
        }
        faceSpans->push_back(TFaceSpan{glyphs.size(), next});
        face = next;
    };
    ForEachUtf8Character(bytes, [&](std::size_t, std::size_t, char32_t codePoint) {
        const TCharacter& character = KnownUtf8Character(codePoint);
        if (character.face == 0 || character.advance64 < 0) {
            if (face != 0) {
                enter(0);
            }
            placed = PlaceCharacter(character, glyphs, width64);
            return placed;
        }
        if (faceSpans == nullptr) {
            placed = false;
            return false;
        }
        enter(character.face);
        glyphs.push_back(TPlacedGlyph{static_cast<std::uint16_t>(character.glyph), static_cast<std::int32_t>(width64),
                                      character.advance64, character.character});
        width64 += character.advance64;
        return true;
    });
    // The script runs are the whole text's.
    return placed && (faceSpans == nullptr || faceSpans->empty() || FallbacksAddUp(text));
}

bool TQtFont::CharacterAdvances(std::string_view bytes, std::int32_t* advances64)
{
    if (kernsPairs_) {
        return KernedAdvances(bytes, advances64);
    }
    if (!advancesAddUp_) {
        return false;
    }
    if (utf8_) {
        return Utf8Advances(bytes, advances64);
    }
    // Characters looked up before and summable take the table's advance at once; the rest,
    // and a lead byte that ends the text, go the whole way below. The walk is that of
    // ForEachCp932Character without a branch on the kind of byte, which in Japanese text
    // changes too often to be foreseen.
    const auto* const codes = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::int32_t* const table = knownAdvances64_;
    std::size_t known = 0;
    while (known + 1 < bytes.size()) {
        // Two bytes as they come, which the compiler reads at once.
        const std::size_t firstTwo = codes[known] | (std::size_t{codes[known + 1]} << 8);
        const std::int32_t advance64 = table[firstTwo];
        if (advance64 < 0) {
            break;
        }
        advances64[known] = advance64;
        // The trail byte's, or else the next character's until it is written.
        advances64[known + 1] = 0;
        known += kCp932CharacterBytes[firstTwo & 0xFF];
    }
    if (known + 1 == bytes.size() && !IsCp932LeadByte(codes[known]) && table[codes[known]] >= 0) {
        advances64[known] = table[codes[known]];
        ++known;
    }
    if (known == bytes.size()) {
        return true;
    }
    bytes.remove_prefix(known);
    advances64 += known;
    bool summable = true;
    ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t characterBytes) {
        TCharacter character{0, 0, 0};
        if (characterBytes == 2 || !IsCp932LeadByte(static_cast<unsigned char>(bytes[offset]))) {
            character = Character(bytes.substr(offset, characterBytes));
        } else {
            character.advance64 = LoneLeadByteAdvance64();
        }
        if (character.advance64 == kSplitPair) {
            const TCharacter& second = Character(bytes.substr(offset + 1, 1));
            const std::int32_t lone64 = LoneLeadByteAdvance64();
            if (lone64 == kNotSummable || second.advance64 < 0) {
                summable = false;
                return false;
            }
            advances64[offset] = lone64;
            advances64[offset + 1] = second.advance64;
            return true;
        }
        if (character.advance64 == kNotSummable) {
            summable = false;
            return false;
        }
        advances64[offset] = character.advance64;
        if (characterBytes == 2) {
            advances64[offset + 1] = 0;
        }
        return true;
    });
    return summable;
}

double TQtFont::Width(std::string_view bytes)
{
    std::vector<std::int32_t>& advances64 = widthAdvances64_;
    advances64.resize(bytes.size());
    if (CharacterAdvances(bytes, advances64.data())) {
        std::int64_t sum64 = 0;
        for (const std::int32_t advance64 : advances64) {
            sum64 += advance64;
        }
        return static_cast<double>(sum64) / 64.0;
    }
    // Control characters split the text into runs that Qt measures whole, and count as the
    // face's own figures between them (see LookUp): Qt's figure for a control follows the
    // fallback faces it has loaded so far.
    const QString decoded = TextToQString(bytes, utf8_ ? TCodePage::cpUtf8 : TCodePage::cp932);
    double width = 0;
    qsizetype runStart = 0;
    for (qsizetype index = 0; index < decoded.size(); ++index) {
        const char16_t unit = decoded[index].unicode();
        if (!IsDrawnAsControl(unit)) {
            continue;
        }
        width += metrics_.horizontalAdvance(decoded.mid(runStart, index - runStart));
        if (unit != u'\r' && unit != u'\n' && unit != u'\f' && missingGlyphAdvance64_ >= 0) {
            width += static_cast<double>(missingGlyphAdvance64_) / 64.0;
        }
        runStart = index + 1;
    }
    if (runStart == 0) {
        return metrics_.horizontalAdvance(decoded);
    }
    return width + metrics_.horizontalAdvance(decoded.mid(runStart));
}

bool TQtFont::PlaceGlyphs(std::string_view bytes, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64,
                          std::vector<std::u16string>* texts, std::vector<TFaceSpan>* faceSpans)
{
    glyphs.clear();
    width64 = 0;
    if (texts != nullptr) {
        texts->clear();
    }
    if (faceSpans != nullptr) {
        faceSpans->clear();
    }
    if (qfont_.bold() || qfont_.italic()) {
        return false;
    }
    if (kernsPairs_) {
        if (!PlaceKernedGlyphs(bytes, glyphs, width64, texts)) {
            glyphs.clear();
            width64 = 0;
            return false;
        }
        return true;
    }
    if (!advancesAddUp_) {
        return false;
    }
    if (utf8_) {
        return PlaceUtf8Glyphs(bytes, glyphs, width64, faceSpans);
    }
    // Characters looked up before and drawn as a glyph of this face are placed from their
    // entry at once, one look-up each, in one walk; the rest of the text, from the
    // first other character on, goes the whole way below. A row of a page drawn by a thread
    // whose fonts started from the job's measures is all of the first kind.
    const auto* const codes = reinterpret_cast<const unsigned char*>(bytes.data());
    const TCharacter* const entries = characters_;
    glyphs.reserve(bytes.size());
    std::size_t known = 0;
    std::int64_t knownWidth64 = 0;
    while (known < bytes.size()) {
        const std::size_t first = codes[known];
        const std::size_t characterBytes = kCp932CharacterBytes[first];
        if (known + characterBytes > bytes.size()) {
            break;
        }
        const TCharacter& character = entries[characterBytes == 2 ? (first << 8) | codes[known + 1] : first];
        if (character.glyph == kNoGlyph || !PlaceCharacter(character, glyphs, knownWidth64)) {
            break;
        }
        known += characterBytes;
    }
    width64 = knownWidth64;
    if (known == bytes.size()) {
        return true;
    }
    bytes.remove_prefix(known);
    bool placed = true;
    ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t characterBytes) {
        // A lone lead byte draws from a fallback face: not a glyph of this one.
        if (characterBytes == 1 && IsCp932LeadByte(static_cast<unsigned char>(bytes[offset]))) {
            placed = false;
            return false;
        }
        placed = PlaceCharacter(Character(bytes.substr(offset, characterBytes)), glyphs, width64);
        return placed;
    });
    return placed;
}

TQtFont& TQtFontCache::For(const TFont& font)
{
    // Every row of a page asks for the font asked for last: it is found without a key made
    // (a copy of the name), the name compared last.
    if (const TEntry* const last = entries_.front().get();
        last != nullptr && last->key.emPixels == font.EmPixels() && last->key.style == font.Style() &&
        last->key.pitch == font.Pitch() && last->key.codePage == CodePageOfCharset(font.Charset()) &&
        last->key.name == font.Name()) {
        return entries_.front()->font;
    }
    const TKey key{font.Name(), font.EmPixels(), font.Style(), font.Pitch(), CodePageOfCharset(font.Charset())};
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        if (entries_[index] && entries_[index]->key == key) {
            if (index != 0) {
                std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(index),
                            entries_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
            }
            return entries_.front()->font;
        }
    }
    std::rotate(entries_.rbegin(), entries_.rbegin() + 1, entries_.rend());
    std::shared_ptr<const TQtFont::TMeasures> measured;
    if (startFrom_ != nullptr) {
        for (const auto& [measuredKey, measures] : startFrom_->fonts) {
            if (measuredKey == key) {
                measured = measures;
            }
        }
    }
    entries_.front().reset(new TEntry{key, TQtFont(font, std::move(measured))});
    return entries_.front()->font;
}

std::shared_ptr<const TQtFontCache::TMeasures> TQtFontCache::Measures()
{
    auto measured = std::make_shared<TMeasures>();
    for (const std::unique_ptr<TEntry>& entry : entries_) {
        if (entry) {
            if (std::shared_ptr<const TQtFont::TMeasures> measures = entry->font.Measures()) {
                measured->fonts.emplace_back(entry->key, std::move(measures));
            }
        }
    }
    return measured;
}
