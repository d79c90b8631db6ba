// A TrueType font program cut down to the glyphs a document uses, for embedding in a PDF file.
// Glyph ids stay as they are (the glyphs left out become empty), so that text written with the
// font's own glyph ids draws the same with the subset.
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

// A font table's bytes and what keeps them alive, so that a table of megabytes (glyf) is read
// from the font once and not copied.
class TFontTable {
public:
    TFontTable() = default;
    TFontTable(std::shared_ptr<const void> owner, std::string_view bytes) : owner_(std::move(owner)), bytes_(bytes) {}

    std::string_view Bytes() const { return bytes_; }

private:
    std::shared_ptr<const void> owner_;
    std::string_view bytes_;
};

// A font's tables, read as a subset needs them: small tables whole, the glyph table a glyph at
// a time.
class TFontTables {
public:
    virtual ~TFontTables() = default;
    // The table by its four-letter tag ("glyf"); empty where the font has none.
    virtual TFontTable Table(const char* tag) const = 0;
    // The table's length in bytes, 0 where the font has none.
    virtual std::size_t TableLength(const char* tag) const;
    // Up to `length` bytes of the table from `offset`.
    virtual std::string TableBytes(const char* tag, std::size_t offset, std::size_t length) const;
};

// A font's table by its four-letter tag; empty where the font has none.
using TFontTableSource = std::function<TFontTable(const char* tag)>;

// The font with the tables a PDF reader draws TrueType glyphs from (head, hhea, maxp, hmtx,
// loca, glyf and the hinting programs), holding `glyphs`, glyph 0 and the glyphs that composite
// glyphs among them are built from. Nullopt when the font has no TrueType outlines (no glyf or
// loca table, as a CFF font) or its tables contradict one another.
std::optional<std::string> SubsetTrueType(const TFontTables& tables, const std::vector<std::uint16_t>& glyphs);
std::optional<std::string> SubsetTrueType(const TFontTableSource& tables, const std::vector<std::uint16_t>& glyphs);
