// Subsets of any font file as the PDF writer makes them: from the file's bytes and from its
// tables one at a time (a face without a file) the same subset where the file's table directory
// is a plain one; a TrueType subset is a font again, with only the tables a reader draws from
// and no more glyphs than the face; a CFF subset is not empty. Glyph boxes and character
// look-ups of any face answer without fault.
//
// Input: a count of glyphs (one byte), their ids (two bytes each, big-endian), then the font
// file: a table directory and its tables.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/FontFace.h"

namespace {

// The tables of a font file by tag, those the directory places outside the file left out.
std::map<std::string, std::string> TablesOf(std::string_view font)
{
    std::map<std::string, std::string> tables;
    const std::size_t count = ReadFontNumber(font, 4, 2);
    for (std::size_t entry = 0; entry < count && 12 + 16 * (entry + 1) <= font.size(); ++entry) {
        const std::size_t at = 12 + 16 * entry;
        const std::uint64_t offset = ReadFontNumber(font, at + 8, 4);
        const std::uint64_t length = ReadFontNumber(font, at + 12, 4);
        if (offset + length <= font.size()) {
            tables.emplace(std::string(font.substr(at, 4)), std::string(font.substr(offset, length)));
        }
    }
    return tables;
}

// Whether a reader that looks tables up by binary search finds the same tables as TablesOf: a
// directory sorted by tag, each tag once, every table inside the file and not empty (a face
// made of tables cannot tell an empty table from a missing one), and only tables that a face
// made of tables is given.
bool DirectoryIsPlain(std::string_view font)
{
    const std::size_t count = ReadFontNumber(font, 4, 2);
    if (12 + 16 * count > font.size()) {
        return false;
    }
    const std::string_view given = "CFF OS/2cmapcvt fpgmglyfheadhheahmtxlocamaxpnamepostprep";
    std::string_view previous;
    for (std::size_t entry = 0; entry < count; ++entry) {
        const std::size_t at = 12 + 16 * entry;
        const std::string_view tag = font.substr(at, 4);
        const std::uint64_t offset = ReadFontNumber(font, at + 8, 4);
        const std::uint64_t length = ReadFontNumber(font, at + 12, 4);
        const std::size_t known = given.find(tag);
        if ((entry > 0 && tag <= previous) || length == 0 || offset + length > font.size() ||
            known == std::string_view::npos || known % 4 != 0) {
            return false;
        }
        previous = tag;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    std::vector<std::uint16_t> glyphs(input.Byte());
    for (std::uint16_t& glyph : glyphs) {
        glyph = static_cast<std::uint16_t>(input.Byte() << 8 | input.Byte());
    }
    const std::string_view fontFile = input.Rest();
    const std::unique_ptr<TFontFace> face = TFontFace::FromBytes(fontFile, 0);
    FUZZ_CHECK(face != nullptr);
    TGlyphBox box;
    for (const std::uint16_t glyph : glyphs) {
        if (face->GlyphBox(glyph, box)) {
            FUZZ_CHECK(box.xMin <= box.xMax && box.yMin <= box.yMax);
        }
        face->GlyphOf(glyph);
    }
    const std::optional<std::string> subset = face->Subset(glyphs);

    const std::map<std::string, std::string> tables = TablesOf(fontFile);
    const std::unique_ptr<TFontFace> fromTables = TFontFace::FromTables([&tables](const char* tag) {
        const auto found = tables.find(tag);
        return found == tables.end() ? TFontTable() : TFontTable(nullptr, found->second);
    });
    if (DirectoryIsPlain(fontFile) && fromTables->Outlines() == face->Outlines()) {
        FUZZ_CHECK(fromTables->Subset(glyphs) == subset);
    }
    if (!subset) {
        return 0;
    }
    if (face->Outlines() == TFontFace::TOutlines::kCff) {
        FUZZ_CHECK(!subset->empty());
        return 0;
    }
    FUZZ_CHECK(face->Outlines() == TFontFace::TOutlines::kTrueType);
    const std::map<std::string, std::string> subsetTables = TablesOf(*subset);
    for (const auto& [tag, table] : subsetTables) {
        FUZZ_CHECK(std::string("head hhea maxp hmtx loca glyf cvt  fpgm prep").find(tag) != std::string::npos);
    }
    const std::unique_ptr<TFontFace> again = TFontFace::FromBytes(*subset, 0);
    FUZZ_CHECK(again != nullptr && again->Outlines() == TFontFace::TOutlines::kTrueType);
    FUZZ_CHECK(again->GlyphCount() <= face->GlyphCount());
    return 0;
}
