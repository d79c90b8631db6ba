// The Qt side of a font, kept for the few fonts used last: measuring and painting take their
// Qt font, metrics and character advances from here, so that a row is drawn with exactly the
// advances it was measured with.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/CharacterCodes.h"
#include "platform/Font.h"
#include "platform/FontFace.h"
#include "platform/PlacedGlyph.h"
#include "platform/Types.h"

// One font at one pixel size, with a table of its characters' advances (1/64 pixel) and glyphs
// in its own face, filled as characters first occur.
class TQtFont {
public:
    // What a font has measured, shared with fonts of the same key on other threads so that
    // they need not ask Qt again (each thread's Qt loads every glyph it measures from its own
    // mapping of the face's file). Never written once shared: a font that holds it copies it
    // before it adds an entry.
    struct TMeasures;
    // With `measured`, taken from a font of the same key, the font starts from its entries.
    explicit TQtFont(const TFont& font, std::shared_ptr<const TMeasures> measured = nullptr);
    TQtFont(const TQtFont&) = delete;
    TQtFont& operator=(const TQtFont&) = delete;

    const QFont& Font() const { return qfont_; }
    const QFontMetricsF& Metrics() const { return metrics_; }
    // Made at the first call in a font started from another's measures (see TFaceFacts).
    const QRawFont& Face() const { return QtFace(); }
    // The font's figures across its lines, in pixels, read once: each of Qt's look-ups takes a
    // lock that the fonts of every thread share.
    struct TLineFigures {
        double ascent = 0;
        double descent = 0;
        double lineWidth = 0;
        double underlinePosition = 0;
        double strikeOutPosition = 0;
    };
    const TLineFigures& LineFigures() const { return lineFigures_; }
    // What a font reads from its face when it is made, shared with the fonts of the same key
    // that start from its measures: they then need no face of their own from Qt until they
    // look up a character.
    struct TFaceFacts {
        TLineFigures lineFigures;
        std::int32_t missingGlyphAdvance64;
        bool advancesAddUp;
        bool glyphAdvances;
    };
    // The same for every font of one face made from one font's measures: a face's identity that
    // needs no face from Qt.
    const std::shared_ptr<const TFaceFacts>& Facts() const { return facts_; }
    // Whether the font has its face from Qt already.
    bool HasFace() const { return faceMade_; }

    // TTextDevice::CharacterAdvances for this font: false when the widths of `bytes` are not
    // their sums.
    bool CharacterAdvances(std::string_view bytes, std::int32_t* advances64);
    // The width of `bytes` drawn as one string, unrounded: the sum of CharacterAdvances where
    // they add up, else Qt's measure of the runs between control characters plus the
    // controls' own advances.
    double Width(std::string_view bytes);
    // Where the glyphs of one face begin among a text's placed glyphs: face 0 is Face(), a
    // higher one FallbackFace(face).
    struct TFaceSpan {
        std::size_t firstGlyph;
        int face;
    };
    // The glyphs of `bytes` in Face() placed at their summed advances, and the sum (the text's
    // width, unrounded); false where CharacterAdvances is, and for a bold or italic font, whose
    // emboldening or slant Qt may synthesise outside the face's glyphs.
    // With `texts`, a glyph that stands for several characters (a ligature of a face that
    // kerns pairs) gets them there: `texts` then holds each glyph's characters, and is left
    // empty where every glyph stands for its own character.
    // With `faceSpans`, characters of UTF-8 text that the face lacks are placed too, as glyphs
    // of the fallback faces they were measured in, and `faceSpans` tells which glyphs are of
    // which face (from the first glyph on, one span per change of face; empty where every
    // glyph is of Face()); without it such text is not placed.
    bool PlaceGlyphs(std::string_view bytes, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64,
                     std::vector<std::u16string>* texts = nullptr, std::vector<TFaceSpan>* faceSpans = nullptr);
    // A face that characters this font's face lacks are measured and drawn in (1 and up, as
    // TFaceSpan numbers them).
    const QRawFont& FallbackFace(int face) const { return fallbackFaces_.at(static_cast<std::size_t>(face - 1)).face; }
    // Whether the face kerns pairs only (DejaVu Sans): CharacterAdvances then gives each
    // character its advance plus the adjustment of the pair it ends, for text of the scripts
    // whose shaping stops at a space.
    bool KernsPairs() const { return kernsPairs_; }
    // The entries measured so far, shared from now on; none for a font that keeps no table.
    std::shared_ptr<const TMeasures> Measures();
    // Looks up every character of `codes` (in this font's code page) from `fromCode` to before
    // `toCode` not looked up yet, as a text's walk would when it meets them; nothing for a font
    // that keeps no table.
    void MeasureAhead(const TCharacterCodes& codes, std::size_t fromCode = 0,
                      std::size_t toCode = TCharacterCodes::kCodes);
    // Whether MeasureAhead has entered characters with the advances of its face's tables (see
    // LinearAdvances), which it checks against Qt's first.
    bool MeasuredAheadFromTables() const { return measuredAheadFromTables_; }
    // Whether the font keeps tables of its characters, which MeasureAhead fills.
    bool KeepsTables() const { return characters_ != nullptr; }
    // Takes the entries that `other`, a font of the same key, looked up and this one has not:
    // they are what this font would look up. Not those of fallback faces, which are each
    // font's own Qt faces.
    void TakeEntries(const TQtFont& other);

private:
    struct TCharacter {
        std::int32_t advance64;
        std::uint32_t glyph;
        char16_t character;
        // 0 for this font's face, else the fallback face the glyph is of (FallbackFace).
        std::uint8_t face = 0;
    };
    static constexpr std::int32_t kNotLookedUp = -1;
    // Measured whole only: control and unassigned bytes, characters from another face.
    static constexpr std::int32_t kNotSummable = -2;
    // A lead byte and a byte that cannot be its trail: the replacement character and that
    // byte's own character.
    static constexpr std::int32_t kSplitPair = -3;
    // A character that advances without drawing (a line or page end).
    static constexpr std::uint32_t kNoGlyph = 0xFFFFFFFFu;
    // A character drawn from a fallback face: measured here, but no glyph of this face.
    static constexpr std::uint32_t kFallbackGlyph = 0xFFFFFFFEu;

    // How words of a face that kerns pairs shape, measured once (WordShape).
    struct TWords;

public:
    struct TMeasures {
        std::vector<TCharacter> characters;
        std::vector<std::int32_t> knownAdvances64;
        // Some entries are of fallback faces, which are the font's own QRawFonts: a font of
        // another thread looks those up again.
        bool fallbackEntries = false;
        std::shared_ptr<const TWords> words;
        std::shared_ptr<const TFaceFacts> facts;
    };

private:
    // Reads the face and its figures from Qt.
    void MakeFace(const TFont& font);
    const QRawFont& QtFace() const;

    // The tables, shared or this font's own, made its own before an entry is written.
    TMeasures& OwnMeasures();
    // Writes the entry of the character `code` (as characters_ is indexed) into the tables.
    const TCharacter& Enter(std::size_t code, const TCharacter& found);

    const TCharacter& Character(std::string_view bytes);
    TCharacter LookUp(std::string_view bytes) const;
    TCharacter LookUpUnit(char16_t unit) const;
    // The advance of the replacement character, measured the first time it is asked for: it
    // comes from a fallback face, which Qt searches for, where the face lacks it (IPAGothic).
    std::int32_t LoneLeadByteAdvance64() const;
    // The character `codePoint` that the face lacks, as Qt measures and draws it alone: from the
    // fallback face it chooses, where that is one glyph of an outline face at a whole number of
    // 1/64 pixel.
    TCharacter LookUpFallback(char16_t unit);
    // Whether the fallback characters of a UTF-8 text, summable one by one, are measured in its
    // shaping as they were alone. Qt chooses fallback faces by script run, the same ones for
    // Latin as for no script: a character of no script of its own (Common, Inherited) joins the
    // run of the characters around it, so the text holds no script but Latin. Two characters
    // next to each other from one fallback face are shaped together, so that face's widths add
    // up.
    bool FallbacksAddUp(std::string_view bytes);
    // The character of a UTF-8 text at its code point (a character that stands alone in the
    // basic plane); kNotSummable for any other.
    const TCharacter& Utf8Character(char32_t codePoint);
    // Utf8Character, inline where the entry is known already (the hot path of a text's walk).
    inline const TCharacter& KnownUtf8Character(char32_t codePoint);
    bool Utf8Advances(std::string_view bytes, std::int32_t* advances64);
    bool PlaceUtf8Glyphs(std::string_view bytes, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64,
                         std::vector<TFaceSpan>* faceSpans);
    // Places one character's glyph at width64 and advances it; false for a character that is
    // not this face's glyph (measured whole, or from a fallback face).
    static bool PlaceCharacter(const TCharacter& character, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64);

    // Kerned text: a character's advance plus its pair's adjustment with the character
    // before it, where every word (run between spaces) of the text either shapes character by
    // character or was measured whole at every character's end. False where that is not so.
    bool KernedAdvances(std::string_view bytes, std::int32_t* advances64);
    bool PlaceKernedGlyphs(std::string_view bytes, std::vector<TPlacedGlyph>& glyphs, std::int64_t& width64,
                           std::vector<std::u16string>* texts);
    // Visits each character of `bytes` in this font's code page with its entry, and hands
    // each word's shape to `endWord`, which answers whether the word can be taken; false,
    // stopping, where a character or a word has no summable entry.
    template <typename Visit, typename EndWord>
    bool ForEachKernedCharacter(std::string_view bytes, Visit visit, EndWord endWord);
    // The adjustment of the pair `first`, `second` (1/64 pixel), kNotSummable where Qt's
    // measure of the pair is no whole number of 1/64 pixels.
    std::int32_t PairAdjustment(const TCharacter& first, const TCharacter& second)
    {
        if (first.character < kDensePairCodes && second.character < kDensePairCodes) {
            const std::int32_t known = densePairs_[first.character * kDensePairCodes + second.character];
            if (known != kNotLookedUp) {
                return known;
            }
        }
        return FindPairAdjustment(first, second);
    }
    std::int32_t FindPairAdjustment(const TCharacter& first, const TCharacter& second);
    // How a word shapes: character by character (its entries are the characters' and pairs'),
    // otherwise with widths of its own (what Qt measures each start of the word to grow by),
    // or measured whole only.
    enum class TWordShape : std::uint8_t { kCharacterByCharacter, kOwnWidths, kWhole };
    // How the word `bytes`, of the characters `word`, shapes; measured once and kept.
    // Its first `plainPrefix` characters (`entries`) begin no substitution.
    TWordShape WordShape(std::string_view bytes, const std::u16string& word, std::size_t plainPrefix,
                         const std::vector<const TCharacter*>& entries);
    // The widths of its own of a word that has them (OwnWidths), entry by character.
    const std::vector<std::int32_t>* OwnWidths(std::string_view bytes) const;

    // Text in this font is UTF-8 (its character set is UTF8_CHARSET), else code page 932.
    bool utf8_ = false;
    QFont qfont_;
    QFontMetricsF metrics_;
    TLineFigures lineFigures_;
    // Made by MakeFace, or by QtFace at its first call.
    mutable QRawFont face_;
    mutable bool faceMade_ = false;
    std::shared_ptr<const TFaceFacts> facts_;
    bool advancesAddUp_ = false;
    // A character's advance is its glyph's in the face, not shaped (LookUpUnit).
    bool glyphAdvances_ = false;
    // The advances Qt gives the face's glyphs, computed from the face's horizontal metrics for
    // every glyph at once where Qt loads each glyph's outline to tell it (LinearAdvances).
    struct TLinearAdvances {
        QByteArray horizontalMetrics;
        std::uint32_t longMetrics = 0;
        // Font units to 16.16 pixels, as FreeType scales them.
        std::int64_t scale = 0;
        std::int32_t Advance64(std::uint32_t glyph) const;
    };
    // Read at the first measuring ahead; none where Qt could give other advances (see
    // LinearAdvances).
    std::optional<TLinearAdvances> linearAdvances_;
    bool linearAdvancesRead_ = false;
    bool measuredAheadFromTables_ = false;
    const TLinearAdvances* LinearAdvances();
    // The entry of `unit`, a character the face maps to `glyph`, where LookUpUnit takes the
    // glyph's own advance (TakesGlyphAdvance).
    static TCharacter GlyphEntry(char16_t unit, std::uint32_t glyph, double advance);
    // Whether LookUpUnit takes the glyph's advance for `unit` (given the face maps it).
    bool TakesGlyphAdvance(char16_t unit) const;
    // Enters the characters `units` (of the codes `codes`) that the face maps, one look-up of
    // Qt for all; the others, and all where the advances could differ from Qt's, the way the
    // walk looks them up.
    void MeasureMappedAhead(const std::vector<std::size_t>& codes, const std::vector<QChar>& units);
    // A lead byte without its trail byte, and a byte that is no character, draw the replacement
    // character from a fallback face.
    // kNotLookedUp until LoneLeadByteAdvance64 measures it; this font's own, as it is used on
    // one thread.
    mutable std::int32_t loneLeadByteAdvance64_ = kNotSummable;
    // Control characters draw the face's missing glyph (glyph 0).
    std::int32_t missingGlyphAdvance64_ = kNotSummable;
    struct TFallbackFace {
        QRawFont face;
        bool advancesAddUp;
    };
    std::vector<TFallbackFace> fallbackFaces_;
    // The tables below, read through the pointers; writable only when this font alone holds them.
    std::shared_ptr<const TMeasures> measures_;
    TMeasures* ownMeasures_ = nullptr;
    // The shared entries this font read before it made its own.
    std::shared_ptr<const TMeasures> measuresShared_;
    // By code: a single byte at its value, a double-byte character at lead × 256 + trail; in
    // UTF-8 by code point.
    const TCharacter* characters_ = nullptr;
    // In code page 932 the advances of characters_ alone, by the character's first two bytes
    // read as they come (the second × 256 + the first): a double-byte character at its lead
    // and trail byte, a single byte at itself and each byte that may follow it. The walk of a
    // long text takes a character's advance with one look-up, and reads a table a third the size.
    // In UTF-8, for a face whose widths add up, by code point, for the characters of this face.
    // None where the font keeps no such table.
    const std::int32_t* knownAdvances64_ = nullptr;
    std::vector<std::int32_t> widthAdvances64_;

    bool kernsPairs_ = false;
    std::unique_ptr<TFontFace> shaping_;
    // Words whose characters begin no substitution are taken character by character without
    // a look-up.
    std::unique_ptr<TWordSubstitutions> substitutions_;
    // TWordSubstitutions' roles by character, and kRoleNotSummable for one that kerned text
    // does not sum: no entry, another face, a control or another script's character, or a
    // glyph in Qt other than in the face's file.
    static constexpr std::uint8_t kRoleNotFound = 0xFF;
    static constexpr std::uint8_t kRoleNotSummable = 0xFE;
    std::vector<std::uint8_t> wordRoles_;
    std::uint8_t WordRole(const TCharacter& character)
    {
        const std::uint8_t role = wordRoles_[character.character];
        return role != kRoleNotFound ? role : FindWordRole(character);
    }
    std::uint8_t FindWordRole(const TCharacter& character);
    // Pair adjustments of characters below kDensePairCodes in a table, of the others by pair.
    static constexpr std::size_t kDensePairCodes = 0x180;
    std::vector<std::int32_t> densePairs_;
    std::unordered_map<std::uint32_t, std::int32_t> otherPairs_;
    struct TWordHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view word) const { return std::hash<std::string_view>()(word); }
    };
    std::unordered_map<std::string, TWordShape, TWordHash, std::equal_to<>> words_;
    // A word that does not shape character by character, as Qt's layout shapes it alone: its
    // glyphs from the word's start and the characters each stands for; no glyphs where Qt
    // draws it otherwise than HarfBuzz shapes it from the face's file.
    struct TShapedWord {
        std::vector<TPlacedGlyph> glyphs;
        std::vector<std::u16string> texts;
    };
    const TShapedWord& ShapedWord(std::string_view bytes, const std::u16string& word);
    std::unordered_map<std::string, TShapedWord, TWordHash, std::equal_to<>> shapedWords_;
    std::unordered_map<std::string, std::vector<std::int32_t>, TWordHash, std::equal_to<>> ownWidths_;
    // The three above as they were when the font's entries were last shared, looked in first;
    // never written.
    struct TWords {
        std::unordered_map<std::string, TWordShape, TWordHash, std::equal_to<>> shapes;
        std::unordered_map<std::string, TShapedWord, TWordHash, std::equal_to<>> shapedWords;
        std::unordered_map<std::string, std::vector<std::int32_t>, TWordHash, std::equal_to<>> ownWidths;
    };
    std::shared_ptr<const TWords> sharedWords_;
    std::u16string word_;
    std::vector<std::size_t> wordOffsets_;
    std::vector<const TCharacter*> wordEntries_;
};

// The fonts used last, keyed by what makes the Qt font: name, pixel size, style and pitch.
class TQtFontCache {
public:
    TQtFont& For(const TFont& font);

    // What the fonts kept have measured, for the cache of another thread to start from.
    struct TMeasures;
    std::shared_ptr<const TMeasures> Measures();
    template <typename Visit>
    void ForEachFont(Visit visit)
    {
        for (const std::unique_ptr<TEntry>& entry : entries_) {
            if (entry) {
                visit(entry->font);
            }
        }
    }
    // Fonts made from now on start from what the fonts of the same key had measured.
    void StartFrom(std::shared_ptr<const TMeasures> measured) { startFrom_ = std::move(measured); }

private:
    struct TKey {
        AnsiString name;
        int emPixels = 0;
        TFontStyles style = 0;
        TFontPitch pitch = TFontPitch::fpDefault;
        TCodePage codePage = TCodePage::cp932;
        friend bool operator==(const TKey&, const TKey&) = default;
    };
    struct TEntry {
        TKey key;
        TQtFont font;
    };
    static constexpr std::size_t kCachedFonts = 4;
    // Most recently used first.
    std::array<std::unique_ptr<TEntry>, kCachedFonts> entries_;

public:
    struct TMeasures {
        std::vector<std::pair<TKey, std::shared_ptr<const TQtFont::TMeasures>>> fonts;
    };

private:
    std::shared_ptr<const TMeasures> startFrom_;
};
