// TrueType subsets of any font file: a subset, where one is made, is a whole font (its
// checksum adjustment right) with every glyph asked for as it was in the font, and subsetting
// it again with the same glyphs gives it back byte for byte.
//
// Input: a count of glyphs (one byte), their ids (two bytes each, big-endian), then the font
// file: a table directory and its tables.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/print/TrueTypeSubset.h"

namespace {

std::uint32_t ReadUnsigned(std::string_view data, std::size_t offset, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::size_t at = offset + static_cast<std::size_t>(i);
        value = (value << 8) | (at < data.size() ? static_cast<unsigned char>(data[at]) : 0u);
    }
    return value;
}

// The tables of a font file by tag, those the directory places outside the file left out.
std::map<std::string, std::string> TablesOf(std::string_view font)
{
    std::map<std::string, std::string> tables;
    const std::size_t count = ReadUnsigned(font, 4, 2);
    for (std::size_t entry = 0; entry < count && 12 + 16 * (entry + 1) <= font.size(); ++entry) {
        const std::size_t at = 12 + 16 * entry;
        const std::uint64_t offset = ReadUnsigned(font, at + 8, 4);
        const std::uint64_t length = ReadUnsigned(font, at + 12, 4);
        if (offset + length <= font.size()) {
            tables.emplace(std::string(font.substr(at, 4)), std::string(font.substr(offset, length)));
        }
    }
    return tables;
}

TFontTableSource SourceOf(const std::map<std::string, std::string>& tables)
{
    return [&tables](const char* tag) {
        const auto found = tables.find(tag);
        return found == tables.end() ? TFontTable() : TFontTable(nullptr, found->second);
    };
}

// A glyph's data as the font's head, maxp and loca tables place it in its glyf table; empty
// where they do not.
std::string_view GlyphData(const std::map<std::string, std::string>& tables, std::uint32_t glyph)
{
    const std::string& head = tables.at("head");
    const std::string& loca = tables.at("loca");
    const std::string& glyf = tables.at("glyf");
    const bool longOffsets = ReadUnsigned(head, 50, 2) == 1;
    const auto offset = [&](std::uint32_t index) -> std::uint64_t {
        return longOffsets ? ReadUnsigned(loca, index * 4, 4) : ReadUnsigned(loca, index * 2, 2) * 2;
    };
    const std::uint64_t start = offset(glyph);
    const std::uint64_t end = offset(glyph + 1);
    if (start > end || end > glyf.size()) {
        return {};
    }
    return std::string_view(glyf).substr(start, end - start);
}

// The sum of the font as big-endian 32-bit words, the last one padded with zeros.
std::uint32_t Checksum(std::string_view font)
{
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < font.size(); offset += 4) {
        sum += ReadUnsigned(font, offset, 4);
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzInput input(data, size);
    std::vector<std::uint16_t> glyphs(input.Byte());
    for (std::uint16_t& glyph : glyphs) {
        glyph = static_cast<std::uint16_t>(input.Byte() << 8 | input.Byte());
    }
    const std::map<std::string, std::string> tables = TablesOf(input.Rest());

    const std::optional<std::string> subset = SubsetTrueType(SourceOf(tables), glyphs);
    if (!subset) {
        return 0;
    }
    // A whole font: every table its directory lists is in it, and the checksum adjustment in its
    // head table makes the font's sum the one the format fixes.
    const std::map<std::string, std::string> subsetTables = TablesOf(*subset);
    FUZZ_CHECK(subsetTables.size() == ReadUnsigned(*subset, 4, 2));
    for (const char* tag : {"glyf", "head", "hhea", "hmtx", "loca", "maxp"}) {
        FUZZ_CHECK(subsetTables.count(tag) == 1);
    }
    FUZZ_CHECK(Checksum(*subset) == 0xB1B0AFBAu);

    const std::uint32_t glyphCount = ReadUnsigned(tables.at("maxp"), 4, 2);
    FUZZ_CHECK(ReadUnsigned(subsetTables.at("maxp"), 4, 2) == glyphCount);
    glyphs.push_back(0);
    for (const std::uint16_t glyph : glyphs) {
        if (glyph < glyphCount) {
            // Padded to four bytes.
            const std::string_view original = GlyphData(tables, glyph);
            const std::string_view kept = GlyphData(subsetTables, glyph);
            FUZZ_CHECK(kept.substr(0, original.size()) == original && kept.size() < original.size() + 4);
        }
    }
    glyphs.pop_back();

    const std::optional<std::string> again = SubsetTrueType(SourceOf(subsetTables), glyphs);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *subset);
    return 0;
}
