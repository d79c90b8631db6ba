// A TrueType font program cut down to the glyphs a document uses, for embedding in a PDF file.
// Glyph ids stay as they are (the glyphs left out become empty), so that text written with the
// font's own glyph ids draws the same with the subset.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A font's table by its four-letter tag ("glyf"); empty where the font has none.
using TFontTableSource = std::function<std::string(const char* tag)>;

// The font with the tables a PDF reader draws TrueType glyphs from (head, hhea, maxp, hmtx,
// loca, glyf and the hinting programs), holding `glyphs`, glyph 0 and the glyphs that composite
// glyphs among them are built from. Nullopt when the font has no TrueType outlines (no glyf or
// loca table, as a CFF font) or its tables contradict one another.
std::optional<std::string> SubsetTrueType(const TFontTableSource& tables, const std::vector<std::uint16_t>& glyphs);
