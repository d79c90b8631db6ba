/*
 * Builds a new TrueType font in memory from a full font's tables, keeping the outlines of the
 * requested glyphs, glyph 0 and the components they refer to. The glyph offsets in loca are read
 * and checked first. A worklist then collects the kept glyphs' data, and glyf and loca are written
 * anew while the other tables are carried over. The table directory and checksums come last,
 * because they depend on the final bytes. Tables that do not fit together give nullopt, not a
 * partial font.
 */
#include "platform/print/TrueTypeSubset.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Writes the highest byte first, so 0x0102 in 2 bytes becomes 01 02. Bits of `value` above `bytes`
// bytes are dropped.
void AppendUnsigned(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Overwrites bytes in place without growing `out`, so `offset + bytes` must lie within it.
void PutUnsigned(std::string& out, std::size_t offset, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * (bytes - 1 - i))) & 0xFF);
    }
}

// The sum of the table as big-endian 32-bit words, the last one padded with zeros.
std::uint32_t Checksum(std::string_view data)
{
    // The sum wraps modulo 2^32, as the font format defines its checksums.
    std::uint32_t sum = 0;
    for (std::size_t offset = 0; offset < data.size(); offset += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            word = (word << 8) | (offset + i < data.size() ? static_cast<unsigned char>(data[offset + i]) : 0u);
        }
        sum += word;
    }
    return sum;
}

// Composite glyph components: flags and what their arguments and transforms take.
constexpr std::uint32_t kArgumentsAreWords = 0x0001;
constexpr std::uint32_t kHasScale = 0x0008;
constexpr std::uint32_t kMoreComponents = 0x0020;
constexpr std::uint32_t kHasXYScale = 0x0040;
constexpr std::uint32_t kHasTwoByTwo = 0x0080;

// Lets the overload taking a function share the main implementation. TableLength and TableBytes
// are inherited, so each of their calls asks the source for the table again.
class TTablesFromSource final : public TFontTables {
public:
    explicit TTablesFromSource(const TFontTableSource& source) : source_(source) {}
    TFontTable Table(const char* tag) const override { return source_(tag); }

private:
    // Held by reference, so the source must outlive this object.
    const TFontTableSource& source_;
};

// Adds the glyphs a composite glyph is made of, as far as its data goes.
void ComponentsOf(std::string_view glyph, std::vector<std::uint16_t>& components)
{
    // A simple glyph has a count of contours, a composite one -1.
    if (glyph.size() < 10 || static_cast<std::int16_t>(ReadFontNumber(glyph, 0, 2)) >= 0) {
        return;
    }
    const std::string_view data = glyph;
    // Skips the contour count and the four bounding box numbers, 2 bytes each.
    std::size_t offset = 10;
    while (true) {
        // Data cut off in the middle of a component ends the walk, and the components found so far
        // stay in the list.
        if (offset + 4 > data.size()) {
            return;
        }
        const std::uint32_t flags = ReadFontNumber(data, offset, 2);
        components.push_back(static_cast<std::uint16_t>(ReadFontNumber(data, offset + 2, 2)));
        // Flags and glyph id take 4 bytes, the two arguments 4 more as words or 2 as bytes. With
        // flags 0x0029 (words, a scale, more to come) the component takes 4 + 4 + 2 = 10 bytes, so
        // the next starts at offset 20.
        offset += 4 + ((flags & kArgumentsAreWords) != 0 ? 4 : 2);
        if ((flags & kHasScale) != 0) {
            offset += 2;
        } else if ((flags & kHasXYScale) != 0) {
            offset += 4;
        } else if ((flags & kHasTwoByTwo) != 0) {
            offset += 8;
        }
        if ((flags & kMoreComponents) == 0) {
            return;
        }
    }
}

} // namespace

std::uint32_t ReadFontNumber(std::string_view data, std::size_t offset, int bytes)
{
    const auto count = static_cast<std::size_t>(bytes);
    // Compared by subtraction, since `offset + count` could wrap round for a very large offset.
    if (offset > data.size() || count > data.size() - offset) {
        return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    }
    return value;
}

// The default fetches the whole table just to measure it; a source with a cheaper way can override
// it.
std::size_t TFontTables::TableLength(const char* tag) const
{
    return Table(tag).Bytes().size();
}

std::string TFontTables::TableBytes(const char* tag, std::size_t offset, std::size_t length) const
{
    // Kept in a local so that the bytes stay alive until they are copied.
    const TFontTable table = Table(tag);
    const std::string_view bytes = table.Bytes();
    // substr throws for a start past the end, hence the clamp. The result may be shorter than
    // `length`, and callers must check.
    return std::string(bytes.substr(std::min(offset, bytes.size()), length));
}

std::optional<std::string> SubsetTrueType(const TFontTableSource& tables, const std::vector<std::uint16_t>& glyphs)
{
    return SubsetTrueType(TTablesFromSource(tables), glyphs);
}

std::optional<std::string> SubsetTrueType(const TFontTables& tables, const std::vector<std::uint16_t>& glyphs)
{
    // These table objects own the bytes that the views below point into, so they have to live
    // until the font is assembled.
    const TFontTable headTable = tables.Table("head");
    const TFontTable maxpTable = tables.Table("maxp");
    const TFontTable locaTable = tables.Table("loca");
    const TFontTable hheaTable = tables.Table("hhea");
    const TFontTable hmtxTable = tables.Table("hmtx");
    // A copy, not a view, because two of its fields are changed further down.
    std::string head(headTable.Bytes());
    const std::string_view maxp = maxpTable.Bytes();
    const std::string_view loca = locaTable.Bytes();
    const std::size_t glyfLength = tables.TableLength("glyf");
    const std::string_view hhea = hheaTable.Bytes();
    const std::string_view hmtx = hmtxTable.Bytes();
    // The minimum sizes cover the fields read below: the offset format at byte 50 of head and the
    // glyph count at byte 4 of maxp.
    if (head.size() < 54 || maxp.size() < 6 || loca.empty() || glyfLength == 0 || hhea.empty() || hmtx.empty()) {
        return std::nullopt;
    }
    const std::size_t glyphCount = ReadFontNumber(maxp, 4, 2);
    const bool longOffsets = ReadFontNumber(head, 50, 2) == 1;
    // loca has one entry more than there are glyphs, so that the last glyph has an end too.
    if (glyphCount == 0 || loca.size() < (glyphCount + 1) * (longOffsets ? 4 : 2)) {
        return std::nullopt;
    }
    // Where each glyph's data starts in the glyph table, and where the last one ends.
    std::vector<std::uint32_t> offsets;
    offsets.reserve(glyphCount + 1);
    for (std::size_t glyph = 0; glyph <= glyphCount; ++glyph) {
        // Short entries hold half the real offset: a stored 0x0123 means byte 0x0246.
        const std::uint32_t offset =
            longOffsets ? ReadFontNumber(loca, glyph * 4, 4) : ReadFontNumber(loca, glyph * 2, 2) * 2;
        // Offsets must stay inside glyf and never fall, or the length computed as a difference
        // below would wrap round.
        if (offset > glyfLength || (glyph > 0 && offset < offsets.back())) {
            return std::nullopt;
        }
        offsets.push_back(offset);
    }

    // Each kept glyph's data, read once: a face's glyph table can be megabytes.
    std::vector<std::string> keptData(glyphCount);
    std::vector<bool> kept(glyphCount, false);
    std::vector<std::uint16_t> pending(glyphs);
    // Glyph 0 is the one shown for missing characters, and a font has to have it.
    pending.push_back(0);
    while (!pending.empty()) {
        const std::uint16_t glyph = pending.back();
        pending.pop_back();
        // Skipping glyphs already kept handles duplicates and also ends the loop when composite
        // glyphs refer to each other in a circle. Ids beyond the font's glyph count are ignored.
        if (glyph >= glyphCount || kept[glyph]) {
            continue;
        }
        kept[glyph] = true;
        const std::size_t length = offsets[glyph + 1] - offsets[glyph];
        if (length > 0) {
            keptData[glyph] = tables.TableBytes("glyf", offsets[glyph], length);
            if (keptData[glyph].size() != length) {
                return std::nullopt;
            }
            // Components go onto the same worklist, so composites nested in composites are
            // followed as well.
            ComponentsOf(keptData[glyph], pending);
        }
    }

    std::string subsetGlyf;
    std::string subsetLoca;
    subsetLoca.reserve((glyphCount + 1) * 4);
    // Runs over all the font's glyphs, not only the kept ones, so that ids do not shift. Glyphs
    // with 10, 0 and 6 bytes of data give the loca entries 0, 12, 12 and 20; two equal neighbours
    // mean an empty glyph.
    for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
        AppendUnsigned(subsetLoca, static_cast<std::uint32_t>(subsetGlyf.size()), 4);
        subsetGlyf.append(keptData[glyph]);
        subsetGlyf.append((4 - subsetGlyf.size() % 4) % 4, '\0');
    }
    AppendUnsigned(subsetLoca, static_cast<std::uint32_t>(subsetGlyf.size()), 4);
    // Where every glyph kept is empty (spaces, and a missing glyph without an outline) the font
    // still needs its glyf table, which readers look for: four bytes that no glyph takes.
    if (subsetGlyf.empty()) {
        subsetGlyf.assign(4, '\0');
    }
    // The new loca table has long offsets; checkSumAdjustment is set once the font is whole.
    PutUnsigned(head, 50, 1, 2);
    // Both head's own checksum and the whole font's are taken with this field at zero.
    PutUnsigned(head, 8, 0, 4);

    // Sorted by tag, as the table directory must be.
    const TFontTable cvt = tables.Table("cvt ");
    const TFontTable fpgm = tables.Table("fpgm");
    const TFontTable prep = tables.Table("prep");
    // The entries are views into `head`, `subsetGlyf`, `subsetLoca` and the source tables, none of
    // which may change from here on.
    std::vector<std::pair<std::array<char, 4>, std::string_view>> parts;
    const auto add = [&](const char* tag, std::string_view data) {
        // The hinting programs are optional, and a table the font lacks gets no directory entry.
        if (!data.empty()) {
            parts.push_back({{tag[0], tag[1], tag[2], tag[3]}, data});
        }
    };
    add("cvt ", cvt.Bytes());
    add("fpgm", fpgm.Bytes());
    add("glyf", subsetGlyf);
    add("head", head);
    add("hhea", hhea);
    // hhea, hmtx and maxp can go over unchanged because the glyph count and ids are the same as
    // before.
    add("hmtx", hmtx);
    add("loca", subsetLoca);
    add("maxp", maxp);
    add("prep", prep.Bytes());

    const auto tableCount = static_cast<std::uint32_t>(parts.size());
    std::uint32_t entrySelector = 0;
    // Finds the largest power of two not above the table count. Nine tables give entrySelector 3,
    // searchRange 128 and a range shift of 144 - 128 = 16.
    while ((2u << entrySelector) <= tableCount) {
        ++entrySelector;
    }
    const std::uint32_t searchRange = (1u << entrySelector) * 16;
    std::string font;
    AppendUnsigned(font, 0x00010000, 4);
    AppendUnsigned(font, tableCount, 2);
    AppendUnsigned(font, searchRange, 2);
    AppendUnsigned(font, entrySelector, 2);
    AppendUnsigned(font, tableCount * 16 - searchRange, 2);
    // The data starts after the 12-byte header and 16 bytes for each directory entry, at 156 for
    // nine tables.
    std::uint32_t offset = 12 + tableCount * 16;
    std::size_t headOffset = 0;
    for (const auto& [tag, data] : parts) {
        font.append(tag.data(), 4);
        AppendUnsigned(font, Checksum(data), 4);
        AppendUnsigned(font, offset, 4);
        AppendUnsigned(font, static_cast<std::uint32_t>(data.size()), 4);
        if (std::string_view(tag.data(), 4) == "head") {
            headOffset = offset;
        }
        // The directory holds the unpadded length, but the next table starts at a multiple of 4: a
        // head of 54 bytes takes up 56. The padding written below must match this.
        offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    }
    for (const auto& part : parts) {
        font.append(part.second);
        font.append((4 - part.second.size() % 4) % 4, '\0');
    }
    // The checksum is taken before the field is written, while it is still zero. Afterwards the
    // words of the whole font add up to 0xB1B0AFBA.
    PutUnsigned(font, headOffset + 8, 0xB1B0AFBAu - Checksum(font), 4);
    return font;
}
