// A font face as a PDF file embeds it: read by HarfBuzz from the face's file, mapped rather
// than copied, and cut down by HarfBuzz's subsetter to the glyphs a document uses. Glyph ids
// stay as they are (the glyphs left out become empty), so that text written with the face's
// own glyph ids draws the same with the subset.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The big-endian unsigned number of `bytes` bytes (1 to 4) at `offset` of font data, as every
// number in a font's tables is written; 0 where it would run past the data's end.
std::uint32_t ReadFontNumber(std::string_view data, std::size_t offset, int bytes);

// A four-letter font tag ("glyf", "CFF ") as the big-endian number font files store it.
constexpr std::uint32_t FontTagNumber(const char* tag)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(tag[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(tag[3]));
}

// A font table's bytes and what keeps them alive, so that a table is not copied.
class TFontTable {
public:
    TFontTable() = default;
    TFontTable(std::shared_ptr<const void> owner, std::string_view bytes) : owner_(std::move(owner)), bytes_(bytes) {}

    std::string_view Bytes() const { return bytes_; }

private:
    std::shared_ptr<const void> owner_;
    std::string_view bytes_;
};

// A font's table by its four-letter tag ("head"); empty where the font has none.
using TFontTableSource = std::function<TFontTable(const char* tag)>;

// A glyph's ink box in font units, y growing upwards.
struct TGlyphBox {
    int xMin = 0;
    int yMin = 0;
    int xMax = 0;
    int yMax = 0;

    friend bool operator==(const TGlyphBox&, const TGlyphBox&) = default;
};

class TFontFace {
public:
    // What a subset of the face is, as a PDF file embeds it.
    enum class TOutlines {
        kNone,
        // A whole TrueType font (FontFile2 of a CIDFontType2 font).
        kTrueType,
        // The bare CFF table of an OpenType or CFF face (FontFile3 /CIDFontType0C of a
        // CIDFontType0 font).
        kCff,
    };

    // The face `faceIndex` of a collection (0 for a font file of one face) in the file at `path`,
    // mapped; null where the file cannot be read.
    static std::unique_ptr<TFontFace> FromFile(const std::string& path, unsigned faceIndex);
    // A face made of the tables `tables` gives (a face with no file), copied.
    static std::unique_ptr<TFontFace> FromTables(TFontTableSource tables);
    // The tables FromTables reads.
    static const std::vector<const char*>& TablesRead();
    // A face from the bytes of a font file, which are copied.
    static std::unique_ptr<TFontFace> FromBytes(std::string_view bytes, unsigned faceIndex);

    TFontFace(const TFontFace&) = delete;
    TFontFace& operator=(const TFontFace&) = delete;
    ~TFontFace();

    TOutlines Outlines() const { return outlines_; }
    unsigned GlyphCount() const;
    unsigned UnitsPerEm() const;
    TFontTable Table(const char* tag) const;
    // The glyph the face's character map gives `character`, 0 where it has none.
    std::uint16_t GlyphOf(char32_t character) const;
    // False for a glyph that draws nothing or that the face lacks.
    bool GlyphBox(std::uint16_t glyph, TGlyphBox& box) const;

    // The face with `glyphs`, glyph 0 and what they are built from, holding only the tables a
    // PDF reader draws from, as Outlines() says; nullopt where the face has no outlines
    // HarfBuzz can subset or its tables are broken.
    std::optional<std::string> Subset(const std::vector<std::uint16_t>& glyphs) const;

    // Whether shaping `text` (UTF-16 of one script, the default features) gives one glyph per
    // character, each the one the character map gives it, in the text's order: no ligature, no
    // contextual or localised form.
    bool ShapesCharacterByCharacter(std::u16string_view text) const;
    // The glyphs shaping `text` gives, each with the offset of the first UTF-16 unit of its
    // cluster, in the text's order.
    struct TShapedGlyph {
        std::uint32_t glyph;
        std::uint32_t cluster;
    };
    std::vector<TShapedGlyph> Shape(std::u16string_view text) const;
    // Whether every lookup of the face's glyph positioning adjusts one glyph, the first glyph
    // of a pair only, or a mark: the width of text that ShapesCharacterByCharacter is then the
    // sum of its characters' advances and of each adjacent pair's adjustment. A face without
    // glyph positioning kerns pairs through its kern table, if at all.
    bool PositionsPairwise() const;

    // Where the glyph substitutions that shaping applies unasked (every feature of the table
    // but those applied only on request) can begin in text made of `glyphs`, the glyphs of
    // every character such text holds, `space` among them: at a glyph whatever follows it
    // (`alone`), or at a pair of neighbours (`pairs`, first glyph × 65536 + second), for a
    // ligature whose lookup skips no glyph. A word with neither shapes glyph by glyph, as far
    // as the substitutions go. Nullopt where the table cannot be read through, or where a
    // substitution may take in the space, so that shaping would not stop at it. Both sorted.
    struct TSubstitutionStarts {
        std::vector<std::uint16_t> alone;
        std::vector<std::uint32_t> pairs;
    };
    std::optional<TSubstitutionStarts> SubstitutionStarts(const std::vector<std::uint16_t>& glyphs,
                                                          std::uint16_t space) const;

private:
    struct THarfBuzz;
    explicit TFontFace(std::unique_ptr<THarfBuzz> harfBuzz);

    std::unique_ptr<THarfBuzz> harfBuzz_;
    TOutlines outlines_ = TOutlines::kNone;
};

// Characters of the scripts whose shaping in a face that kerns pairs stops at a space: Latin,
// Greek, Cyrillic and general punctuation, without combining marks and format characters.
constexpr bool ShapingStopsAtSpaces(char16_t unit)
{
    if (unit < 0x0590) {
        return (unit < 0x0300 || unit >= 0x0370) && !(unit >= 0x0483 && unit <= 0x0489);
    }
    return (unit >= 0x1E00 && unit < 0x200B) || (unit >= 0x2010 && unit < 0x2028) ||
           (unit >= 0x2030 && unit < 0x2060) || (unit >= 0x20A0 && unit < 0x20D0);
}

// Which words of a face's text shaping leaves glyph by glyph: a word (a run between spaces)
// whose characters begin no substitution (SubstitutionStarts), are no mark, no character
// shaping hides and shape alone to their own glyphs, shapes as its characters' glyphs in its
// order. Made for text of the characters ShapingStopsAtSpaces; the face must outlive it.
class TWordSubstitutions {
public:
    // What a character is to a word: it begins no substitution, or may begin one with the
    // character after it (StartsPair), or may begin one whatever follows it.
    enum class TRole : std::uint8_t { kNone, kWithNext, kAlone };

    explicit TWordSubstitutions(const TFontFace& face);

    // kAlone for a character of other scripts. Found once per character.
    TRole Role(char16_t character)
    {
        const std::uint8_t role = roles_[character];
        return role != kNotFound ? static_cast<TRole>(role) : Find(character);
    }
    bool StartsPair(char16_t first, char16_t second) const;
    // Whether shaping may substitute glyphs in `word`, which holds no space.
    bool MaySubstitute(std::u16string_view word);

private:
    static constexpr std::uint8_t kNotFound = 0xFF;
    TRole Find(char16_t character);

    const TFontFace& face_;
    std::vector<std::uint8_t> roles_;
    std::optional<TFontFace::TSubstitutionStarts> starts_;
};

