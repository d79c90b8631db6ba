#include "platform/FontFace.h"

#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>

namespace {

hb_tag_t Tag(const char* tag)
{
    return FontTagNumber(tag);
}

struct TBlobDeleter {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
using TBlob = std::unique_ptr<hb_blob_t, TBlobDeleter>;

struct TFaceDeleter {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
using TFace = std::unique_ptr<hb_face_t, TFaceDeleter>;

struct TFontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
using TFont = std::unique_ptr<hb_font_t, TFontDeleter>;

struct TSubsetInputDeleter {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};

std::string_view BlobBytes(hb_blob_t* blob)
{
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    return data == nullptr ? std::string_view() : std::string_view(data, length);
}

// The tables a PDF reader draws a subset's glyphs from: the outlines, their metrics and the
// hinting programs. Character maps, names, layout tables and the rest stay out: the PDF file
// addresses glyphs by id and carries its own widths and map back to the characters.
constexpr std::array kTrueTypeTables{"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep"};
constexpr std::array kCffTables{"head", "hhea", "maxp", "hmtx", "CFF "};

TBlob ReferenceTable(hb_face_t* face, const char* tag)
{
    return TBlob(hb_face_reference_table(face, Tag(tag)));
}

} // namespace

std::uint32_t ReadFontNumber(std::string_view data, std::size_t offset, int bytes)
{
    const auto count = static_cast<std::size_t>(bytes);
    if (offset > data.size() || count > data.size() - offset) {
        return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    }
    return value;
}

struct TFontFace::THarfBuzz {
    TFace face;
    TFont font;
};

TFontFace::TFontFace(std::unique_ptr<THarfBuzz> harfBuzz) : harfBuzz_(std::move(harfBuzz))
{
    hb_face_t* face = harfBuzz_->face.get();
    harfBuzz_->font.reset(hb_font_create(face));
    const bool hasGlyphs = hb_face_get_glyph_count(face) > 0 && !BlobBytes(ReferenceTable(face, "head").get()).empty();
    if (!hasGlyphs) {
        return;
    }
    if (!BlobBytes(ReferenceTable(face, "glyf").get()).empty() &&
        !BlobBytes(ReferenceTable(face, "loca").get()).empty()) {
        outlines_ = TOutlines::kTrueType;
    } else if (!BlobBytes(ReferenceTable(face, "CFF ").get()).empty()) {
        outlines_ = TOutlines::kCff;
    }
}

TFontFace::~TFontFace() = default;

std::unique_ptr<TFontFace> TFontFace::FromFile(const std::string& path, unsigned faceIndex)
{
    TBlob blob(hb_blob_create_from_file_or_fail(path.c_str()));
    if (!blob) {
        return nullptr;
    }
    auto harfBuzz = std::make_unique<THarfBuzz>();
    harfBuzz->face.reset(hb_face_create(blob.get(), faceIndex));
    return std::unique_ptr<TFontFace>(new TFontFace(std::move(harfBuzz)));
}

std::unique_ptr<TFontFace> TFontFace::FromBytes(std::string_view bytes, unsigned faceIndex)
{
    TBlob blob(hb_blob_create_or_fail(bytes.data(), static_cast<unsigned>(bytes.size()), HB_MEMORY_MODE_DUPLICATE,
                                      nullptr, nullptr));
    if (!blob) {
        return nullptr;
    }
    auto harfBuzz = std::make_unique<THarfBuzz>();
    harfBuzz->face.reset(hb_face_create(blob.get(), faceIndex));
    return std::unique_ptr<TFontFace>(new TFontFace(std::move(harfBuzz)));
}

const std::vector<const char*>& TFontFace::TablesRead()
{
    static const std::vector<const char*> tags{"CFF ", "OS/2", "cmap", "cvt ", "fpgm", "glyf", "head",
                                               "hhea", "hmtx", "loca", "maxp", "name", "post", "prep"};
    return tags;
}

std::unique_ptr<TFontFace> TFontFace::FromTables(TFontTableSource tables)
{
    // The tables are put together as a font file of their own: HarfBuzz's subsetter reads a
    // face made of table callbacks differently from one made of a file (its missing glyph came
    // out broken), and a face without a file is rare enough for the copy.
    std::vector<std::pair<hb_tag_t, TFontTable>> found;
    for (const char* tag : TablesRead()) {
        TFontTable table = tables(tag);
        if (!table.Bytes().empty()) {
            found.emplace_back(Tag(tag), std::move(table));
        }
    }
    std::string file;
    const auto append = [&file](std::uint32_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            file.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    const bool cff =
        std::any_of(found.begin(), found.end(), [](const auto& entry) { return entry.first == Tag("CFF "); });
    append(cff ? Tag("OTTO") : 0x00010000u, 4);
    append(static_cast<std::uint32_t>(found.size()), 2);
    // searchRange, entrySelector, rangeShift: readers find tables by tag, not by search.
    append(0, 2);
    append(0, 2);
    append(0, 2);
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * found.size());
    for (const auto& [tag, table] : found) {
        append(tag, 4);
        append(0, 4);
        append(offset, 4);
        append(static_cast<std::uint32_t>(table.Bytes().size()), 4);
        offset += static_cast<std::uint32_t>((table.Bytes().size() + 3) & ~std::size_t{3});
    }
    for (const auto& entry : found) {
        file.append(entry.second.Bytes());
        file.append((4 - entry.second.Bytes().size() % 4) % 4, '\0');
    }
    return FromBytes(file, 0);
}

unsigned TFontFace::GlyphCount() const
{
    return hb_face_get_glyph_count(harfBuzz_->face.get());
}

unsigned TFontFace::UnitsPerEm() const
{
    return hb_face_get_upem(harfBuzz_->face.get());
}

TFontTable TFontFace::Table(const char* tag) const
{
    auto blob = std::shared_ptr<hb_blob_t>(hb_face_reference_table(harfBuzz_->face.get(), Tag(tag)), TBlobDeleter());
    const std::string_view bytes = BlobBytes(blob.get());
    return TFontTable(std::move(blob), bytes);
}

std::uint16_t TFontFace::GlyphOf(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(harfBuzz_->font.get(), character, &glyph) || glyph > 0xFFFF) {
        return 0;
    }
    return static_cast<std::uint16_t>(glyph);
}

bool TFontFace::GlyphBox(std::uint16_t glyph, TGlyphBox& box) const
{
    hb_glyph_extents_t extents{};
    if (!hb_font_get_glyph_extents(harfBuzz_->font.get(), glyph, &extents) || extents.width == 0 ||
        extents.height == 0) {
        return false;
    }
    // HarfBuzz gives the top left corner and a height that goes downwards (negative); a broken
    // glyph header can give them the other way round, and the box is still the one they span.
    const hb_position_t left = extents.x_bearing;
    const hb_position_t right = extents.x_bearing + extents.width;
    const hb_position_t top = extents.y_bearing;
    const hb_position_t bottom = extents.y_bearing + extents.height;
    box = TGlyphBox{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return true;
}

std::optional<std::string> TFontFace::Subset(const std::vector<std::uint16_t>& glyphs) const
{
    if (outlines_ == TOutlines::kNone) {
        return std::nullopt;
    }
    hb_face_t* face = harfBuzz_->face.get();
    const std::unique_ptr<hb_subset_input_t, TSubsetInputDeleter> input(hb_subset_input_create_or_fail());
    if (!input) {
        return std::nullopt;
    }
    // Content streams address glyphs by the face's own ids, and jobs draw glyph 0 for what the
    // face lacks.
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    const unsigned glyphCount = GlyphCount();
    for (const std::uint16_t glyph : glyphs) {
        if (glyph < glyphCount) {
            hb_set_add(glyphSet, glyph);
        }
    }
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    hb_set_clear(dropped);
    const auto kept = [this](hb_tag_t tag) {
        const auto keeps = [tag](const auto& tables) {
            for (const char* name : tables) {
                if (Tag(name) == tag) {
                    return true;
                }
            }
            return false;
        };
        return outlines_ == TOutlines::kTrueType ? keeps(kTrueTypeTables) : keeps(kCffTables);
    };
    std::array<hb_tag_t, 64> tags{};
    for (unsigned start = 0;; start += static_cast<unsigned>(tags.size())) {
        unsigned count = static_cast<unsigned>(tags.size());
        hb_face_get_table_tags(face, start, &count, tags.data());
        for (unsigned index = 0; index < count; ++index) {
            if (!kept(tags[index])) {
                hb_set_add(dropped, tags[index]);
            }
        }
        if (count < tags.size()) {
            break;
        }
    }
    // Every table a reader does not draw from is named, in case the face cannot list them.
    for (const char* name : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "cmap", "name", "post", "OS/2", "vhea",
                             "vmtx", "kern", "gasp", "hdmx", "LTSH", "VDMX", "DSIG", "meta", "morx", "kerx", "trak",
                             "feat", "vert", "COLR", "CPAL", "SVG ", "sbix", "CBDT", "CBLC", "EBDT", "EBLC", "EBSC",
                             "STAT", "fvar", "gvar", "avar", "HVAR", "VVAR", "MVAR", "cvar", "VORG"}) {
        if (!kept(Tag(name))) {
            hb_set_add(dropped, Tag(name));
        }
    }
    const TFace subset(hb_subset_or_fail(face, input.get()));
    if (!subset) {
        return std::nullopt;
    }
    if (outlines_ == TOutlines::kCff) {
        const std::string_view cff = BlobBytes(ReferenceTable(subset.get(), "CFF ").get());
        return cff.empty() ? std::nullopt : std::optional<std::string>(std::string(cff));
    }
    const TBlob blob(hb_face_reference_blob(subset.get()));
    const std::string_view bytes = BlobBytes(blob.get());
    return bytes.empty() ? std::nullopt : std::optional<std::string>(std::string(bytes));
}

std::vector<TFontFace::TShapedGlyph> TFontFace::Shape(std::u16string_view text) const
{
    struct TBufferDeleter {
        void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
    };
    const std::unique_ptr<hb_buffer_t, TBufferDeleter> buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const std::uint16_t*>(text.data()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(harfBuzz_->font.get(), buffer.get(), nullptr, 0);
    unsigned glyphCount = 0;
    const hb_glyph_info_t* const glyphs = hb_buffer_get_glyph_infos(buffer.get(), &glyphCount);
    std::vector<TShapedGlyph> shaped;
    shaped.reserve(glyphCount);
    for (unsigned index = 0; index < glyphCount; ++index) {
        shaped.push_back(TShapedGlyph{glyphs[index].codepoint, glyphs[index].cluster});
    }
    return shaped;
}

bool TFontFace::ShapesCharacterByCharacter(std::u16string_view text) const
{
    const std::vector<TShapedGlyph> glyphs = Shape(text);
    if (glyphs.size() != text.size()) {
        return false;
    }
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        hb_codepoint_t nominal = 0;
        if (glyphs[index].cluster != index ||
            !hb_font_get_nominal_glyph(harfBuzz_->font.get(), text[index], &nominal) ||
            nominal != glyphs[index].glyph) {
            return false;
        }
    }
    return true;
}

bool TFontFace::PositionsPairwise() const
{
    const TBlob gpos = ReferenceTable(harfBuzz_->face.get(), "GPOS");
    const std::string_view table = BlobBytes(gpos.get());
    if (table.empty()) {
        return true;
    }
    const auto number = [&table](std::size_t offset, int bytes) { return ReadFontNumber(table, offset, bytes); };
    if (table.size() < 10) {
        return false;
    }
    const std::size_t lookupList = number(8, 2);
    const std::uint32_t lookupCount = number(lookupList, 2);
    if (lookupList == 0 || lookupList + 2 + 2 * std::size_t{lookupCount} > table.size()) {
        return false;
    }
    // Lookup types: 1 single, 2 pair, 4 to 6 mark attachment, 9 an extension of another type;
    // cursive attachment (3) and the contextual ones (7, 8) move glyphs by their neighbours.
    const auto subtableFits = [&](std::uint32_t type, std::size_t subtable) {
        if (type == 1 || (type >= 4 && type <= 6)) {
            return true;
        }
        // A pair adjustment that changes the second glyph also takes it out of the next pair.
        return type == 2 && subtable + 8 <= table.size() && number(subtable + 6, 2) == 0;
    };
    for (std::uint32_t lookupIndex = 0; lookupIndex < lookupCount; ++lookupIndex) {
        const std::size_t lookup = lookupList + number(lookupList + 2 + 2 * lookupIndex, 2);
        const std::uint32_t type = number(lookup, 2);
        const std::uint32_t subtableCount = number(lookup + 4, 2);
        if (lookup + 6 + 2 * std::size_t{subtableCount} > table.size()) {
            return false;
        }
        for (std::uint32_t subtableIndex = 0; subtableIndex < subtableCount; ++subtableIndex) {
            std::size_t subtable = lookup + number(lookup + 6 + 2 * subtableIndex, 2);
            std::uint32_t subtableType = type;
            if (type == 9) {
                subtableType = number(subtable + 2, 2);
                subtable += number(subtable + 4, 4);
            }
            if (!subtableFits(subtableType, subtable)) {
                return false;
            }
        }
    }
    return true;
}
