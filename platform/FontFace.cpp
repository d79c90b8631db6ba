/*
 * Wraps a HarfBuzz face to give glyph ids and boxes, cut-down font data for PDF files, and word on
 * whether the font's layout tables can change text beyond a plain character-to-glyph mapping.
 * Faces come from a file, from bytes or from single tables, which are first put together as bytes.
 * For substitutions, SubstitutionStarts walks the GSUB table over a set of glyphs and lists where
 * one could begin; TWordSubstitutions turns that list into a stored role per character. The
 * answers lean to caution: a table that cannot be followed counts as one that may substitute.
 */
#include "platform/FontFace.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <array>

namespace {

hb_tag_t Tag(const char* tag)
{
    return FontTagNumber(tag);
}

// HarfBuzz objects are reference counted. The destroy call gives back the one reference this
// pointer owns, so a blob can live on in a face made from it.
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

// The view points into the blob and holds no reference, so it is good for as long as something
// else keeps the blob alive. A blob without data gives an empty view, which callers take to mean
// that the table is absent.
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
// Glyph offsets and hints sit inside the CFF table itself, so loca, cvt, fpgm and prep have no
// part here.
constexpr std::array kCffTables{"head", "hhea", "maxp", "hmtx", "CFF "};

TBlob ReferenceTable(hb_face_t* face, const char* tag)
{
    return TBlob(hb_face_reference_table(face, Tag(tag)));
}

} // namespace

// Font files store numbers with the most significant byte first: the bytes 0x01 0x2C read as 300.
// A read that would pass the end gives 0 and no error, so a caller that must tell the two apart
// has to check the range itself.
std::uint32_t ReadFontNumber(std::string_view data, std::size_t offset, int bytes)
{
    const auto count = static_cast<std::size_t>(bytes);
    // The offset is compared first, which keeps the subtraction from wrapping.
    if (offset > data.size() || count > data.size() - offset) {
        return 0;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
    }
    return value;
}

// The font holds its own reference to the face, so the order in which the two are released does
// not matter.
struct TFontFace::THarfBuzz {
    TFace face;
    TFont font;
};

// HarfBuzz makes a face even from data that is no font, so the glyph count and the head table are
// what tell a usable one. Without them outlines_ keeps its initial value. Outlines in glyf count
// together with loca, which says where each glyph's data lies; a face that has both kinds of
// outline is taken as TrueType.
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
    // The face takes its own reference to the blob, so this handle may go at the end of the call.
    // Null means that the file could not be read; a readable file that is no font still gives an
    // object, one without outlines.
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
    // The bytes are copied, so the caller's buffer may go as soon as this returns. FromTables
    // relies on it, since it passes a local string.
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
    // In ascending order of tag, capitals before small letters. FromTables writes its table
    // directory in this order, and the font file format wants the directory sorted by tag.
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
    // A table that comes back empty is left out, directory entry included. The others stay in
    // `found` until their bytes are appended below.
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
    // The first four bytes name the kind of outlines: OTTO for CFF, version 1.0 for TrueType.
    append(cff ? Tag("OTTO") : 0x00010000u, 4);
    append(static_cast<std::uint32_t>(found.size()), 2);
    // searchRange, entrySelector, rangeShift: readers find tables by tag, not by search.
    append(0, 2);
    append(0, 2);
    append(0, 2);
    // Table data begins after the 12 byte header and one 16 byte entry per table: with 10 tables,
    // at 172.
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * found.size());
    for (const auto& [tag, table] : found) {
        // An entry is tag, checksum (left at 0), offset and length. The length is the true one;
        // the padding shows up in the offsets alone.
        append(tag, 4);
        append(0, 4);
        append(offset, 4);
        append(static_cast<std::uint32_t>(table.Bytes().size()), 4);
        // A table of 10 bytes moves the next one on by 12. The padding written below must match
        // this rounding, or every later offset points to the wrong place.
        offset += static_cast<std::uint32_t>((table.Bytes().size() + 3) & ~std::size_t{3});
    }
    for (const auto& entry : found) {
        file.append(entry.second.Bytes());
        // The outer remainder turns a padding of 4 into 0 for a table whose length already divides
        // by 4.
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
    // The view is taken before the blob is moved into the result, as the local pointer is null
    // afterwards.
    const std::string_view bytes = BlobBytes(blob.get());
    return TFontTable(std::move(blob), bytes);
}

// Gives 0, the missing glyph, both for a character the face does not map and for an id that does
// not fit in 16 bits.
std::uint16_t TFontFace::GlyphOf(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(harfBuzz_->font.get(), character, &glyph) || glyph > 0xFFFF) {
        return 0;
    }
    return static_cast<std::uint16_t>(glyph);
}

// The box is in font units, since the font keeps HarfBuzz's default scale, the em. A glyph with no
// extents, or with no width or height, such as a space, gives false and leaves `box` as it was.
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
    // A left bearing of 50, width 600, top 700 and height -720 give the box 50, -20, 650, 700.
    box = TGlyphBox{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    return true;
}

// Cuts the face down to the given glyphs. TrueType outlines come back as a whole font file, CFF
// outlines as the bare CFF table. No value means that the face has no outlines of either kind, or
// that HarfBuzz failed or gave nothing back.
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
    // This set belongs to the subset input and goes with it, so it is filled in place and not
    // released here.
    hb_set_t* glyphSet = hb_subset_input_glyph_set(input.get());
    const unsigned glyphCount = GlyphCount();
    for (const std::uint16_t glyph : glyphs) {
        // An id the face does not have is passed over; the rest of the list still counts.
        if (glyph < glyphCount) {
            hb_set_add(glyphSet, glyph);
        }
    }
    // HarfBuzz starts this set with its own choice of tables to drop. Clearing it first makes
    // kept() the one rule for what stays.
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
        // `count` goes in as the room in the array and comes out as the number of tags written. A
        // full batch may have more behind it and a short one ends the loop, so a face with exactly
        // 64 tables takes a second, empty round.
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
    // The subset is cut from a face of the kept tables alone, with the same bytes as from the
    // whole face: the subsetter maps every character of the face's character map to its glyph
    // even when the map is dropped, which took most of its time on a CJK face (4 of 7 ms).
    const TFace keptTables(hb_face_builder_create());
    bool keptWhole = true;
    const auto keep = [&](const auto& tables) {
        for (const char* name : tables) {
            const TBlob table = ReferenceTable(face, name);
            if (hb_blob_get_length(table.get()) > 0) {
                // The call stands before the &&, so the remaining tables are still added after one
                // has failed. An absent table, such as prep in a font without hinting, has length
                // 0 and does not get here.
                keptWhole = hb_face_builder_add_table(keptTables.get(), Tag(name), table.get()) && keptWhole;
            }
        }
    };
    outlines_ == TOutlines::kTrueType ? keep(kTrueTypeTables) : keep(kCffTables);
    // If a table could not be added, the whole face is cut instead; the dropped set then does the
    // selecting, at the cost of the time the smaller face saves.
    const TFace subset(hb_subset_or_fail(keptWhole ? keptTables.get() : face, input.get()));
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

// Shapes with HarfBuzz's default features, with script and direction guessed from the text. Glyphs
// come back in visual order, so for right-to-left text the clusters run backwards.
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
        // After shaping, HarfBuzz's codepoint field holds a glyph id, and the cluster is the index
        // of the UTF-16 unit the glyph came from.
        shaped.push_back(TShapedGlyph{glyphs[index].codepoint, glyphs[index].cluster});
    }
    return shaped;
}

// True when shaping changed no glyph: glyph n comes from unit n and is the face's plain glyph for
// it. Right-to-left text of two or more characters fails on its reversed clusters, a surrogate
// pair because its two units are one character, and an unmapped character because it has no
// nominal glyph. Positions are not compared; PositionsPairwise answers for those.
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

// True when the GPOS table holds nothing that needs more than two neighbouring glyphs to place
// them. Every lookup counts, whatever feature or script uses it, so a font can get false for a
// lookup that a given text would not run. A table too short for its own lists gives false as well.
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
    // Bytes 8 and 9 of the header hold the offset of the lookup list, hence the least size of 10.
    // The list is a count followed by that many 2 byte offsets, which must all lie within the
    // table.
    const std::size_t lookupList = number(8, 2);
    const std::uint32_t lookupCount = number(lookupList, 2);
    if (lookupList == 0 || lookupList + 2 + 2 * std::size_t{lookupCount} > table.size()) {
        return false;
    }
    // Lookup types: 1 single, 2 pair, 4 to 6 mark attachment, 9 an extension of another type;
    // cursive attachment (3) and the contextual ones (7, 8) move glyphs by their neighbours.
    const auto subtableFits = [&](std::uint32_t type, std::size_t subtable) {
        // In a pair subtable, bytes 6 and 7 tell which values are given for the second glyph; 0
        // there means that the first glyph alone is adjusted.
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
            // An extension holds the real type and a 4 byte offset, counted from the extension
            // itself, to the real subtable. One that names type 9 again is refused by
            // subtableFits.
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

namespace {

// Features that shaping applies only when asked for them, or only to vertical text.
constexpr std::array kRequestedFeatures{
    "aalt", "afrc", "c2pc", "c2sc", "case", "cpct", "cswh", "dlig", "expt", "falt", "fwid", "halt", "hist", "hkna",
    "hlig", "hngl", "hojo", "hwid", "ital", "jalt", "jp04", "jp78", "jp83", "jp90", "lnum", "mgrk", "nalt", "nlck",
    "onum", "ordn", "ornm", "palt", "pcap", "pkna", "pnum", "pwid", "qwid", "ruby", "salt", "sinf", "smcp", "smpl",
    "subs", "sups", "swsh", "titl", "tnum", "trad", "twid", "unic", "vert", "vhal", "vkna", "vpal", "vrt2", "vrtr",
    "zero"};

// A feature for which this is true is left out of the walk below; one that is not listed counts as
// switched on. Tags are four characters packed into a number, so the upper half holds the first
// two letters and the lower two bytes the digits: ss07 has the prefix ss and the digits 0 and 7.
bool RequestedFeature(std::uint32_t tag)
{
    const auto digit = [](std::uint32_t byte) { return byte >= '0' && byte <= '9'; };
    const std::uint32_t prefix = tag >> 16;
    // Stylistic sets ss01..ss20 and character variants cv01..cv99.
    if ((prefix == ('s' << 8 | 's') || prefix == ('c' << 8 | 'v')) && digit((tag >> 8) & 0xFF) && digit(tag & 0xFF)) {
        return true;
    }
    return std::any_of(kRequestedFeatures.begin(), kRequestedFeatures.end(),
                       [tag](const char* name) { return FontTagNumber(name) == tag; });
}

// Glyph ids are 16 bits wide. The same figure also sizes tables indexed by 16 bit class values and
// by char16_t.
constexpr std::size_t kGlyphIds = 1u << 16;

// A walk of the glyph substitution table over what text of a set of glyphs (the alphabet) can
// meet: the alphabet grows by every glyph a substitution that can apply may put in, until it
// no longer grows. A substitution can apply where every glyph its rule asks for, at each
// position, can be in the text; it then begins at its first input glyph. Any number read past
// the table's end marks the table broken.
class TSubstitutionWalk {
public:
    // The space joins the alphabet whatever the caller passes, as text has it between words.
    // glyphIds_ must stay declared before inAlphabet_, which takes its size from it. A glyph id at
    // or beyond the face's count marks the walk broken before it begins.
    TSubstitutionWalk(std::string_view table, unsigned glyphCount, const std::vector<std::uint16_t>& glyphs,
                      std::uint16_t space)
        : table_(table), glyphIds_(std::clamp<std::size_t>(glyphCount, 1, kGlyphIds)), inAlphabet_(glyphIds_, false),
          space_(space)
    {
        for (const std::uint16_t glyph : glyphs) {
            Add(glyph);
        }
        Add(space);
    }

    std::optional<TFontFace::TSubstitutionStarts> Walk()
    {
        // On an empty table this read sets broken_, but the return below comes first: a face
        // without the table has no substitutions, and that is an answer, not a failure.
        const std::uint32_t version = Number(0, 4);
        if (table_.empty()) {
            return TFontFace::TSubstitutionStarts{};
        }
        // Feature variations swap lookups in by conditions this walk does not weigh.
        if (version != 0x00010000u && !(version == 0x00010001u && Number(10, 4) == 0)) {
            return std::nullopt;
        }
        // The header's script list is not read, so a feature meant for one script or language
        // counts for all text. That can overstate what applies.
        const std::size_t featureList = Number(6, 2);
        lookupList_ = Number(8, 2);
        const std::uint32_t featureCount = Number(featureList, 2);
        for (std::uint32_t index = 0; index < featureCount && !broken_; ++index) {
            // A feature record is 6 bytes: a 4 byte tag and an offset from the feature list. The
            // feature itself has its lookup count at byte 2 and its lookup numbers from byte 4.
            const std::size_t record = featureList + 2 + 6 * std::size_t{index};
            if (RequestedFeature(Number(record, 4))) {
                continue;
            }
            const std::size_t feature = featureList + Number(record + 4, 2);
            const std::uint32_t lookupCount = Number(feature + 2, 2);
            for (std::uint32_t lookup = 0; lookup < lookupCount; ++lookup) {
                Use(Number(feature + 4 + 2 * std::size_t{lookup}, 2));
            }
        }
        // Every pass but the last may still add glyphs or lookups; the last finds where
        // substitutions begin over the whole alphabet.
        for (int pass = 0; !broken_; ++pass) {
            // The limit ends a walk that keeps growing a little at a time; the caller then gets no
            // value, as for a broken table.
            if (pass > 64) {
                return std::nullopt;
            }
            grew_ = false;
            // Goes by index and not by iterator, since Use appends to lookups_ while this runs. A
            // lookup added here is still visited in the same pass.
            for (std::size_t index = 0; index < lookups_.size() && !broken_; ++index) {
                Lookup(lookups_[index]);
            }
            if (!grew_) {
                break;
            }
            // Starts found with a smaller alphabet are dropped and found again, so the list that
            // is kept comes from one complete pass. takesSpace_ is not reset: the alphabet and the
            // lookups never shrink, so what applied once still applies.
            starts_ = {};
        }
        // A substitution that takes in a space reaches from one word into the next, so a list of
        // starts within words would not describe the text.
        if (broken_ || takesSpace_) {
            return std::nullopt;
        }
        // Sorted and freed of duplicates because TWordSubstitutions looks entries up by binary
        // search.
        std::sort(starts_.alone.begin(), starts_.alone.end());
        starts_.alone.erase(std::unique(starts_.alone.begin(), starts_.alone.end()), starts_.alone.end());
        std::sort(starts_.pairs.begin(), starts_.pairs.end());
        starts_.pairs.erase(std::unique(starts_.pairs.begin(), starts_.pairs.end()), starts_.pairs.end());
        return starts_;
    }

private:
    // A bad read gives 0, so a count read that way ends its loop at once. broken_ then stays set
    // to the end of the walk, so whatever the 0 led to is thrown away.
    std::uint32_t Number(std::size_t offset, int bytes)
    {
        if (offset > table_.size() || static_cast<std::size_t>(bytes) > table_.size() - offset) {
            broken_ = true;
            return 0;
        }
        return ReadFontNumber(table_, offset, bytes);
    }

    void Add(std::uint16_t glyph)
    {
        // An id the face does not have means that table and face disagree, which ends the walk.
        if (glyph >= glyphIds_) {
            broken_ = true;
            return;
        }
        if (!inAlphabet_[glyph]) {
            inAlphabet_[glyph] = true;
            alphabet_.push_back(glyph);
            // Asks Walk for another pass, as lookups already visited may now apply to this glyph.
            grew_ = true;
        }
    }

    bool In(std::uint32_t glyph) const { return glyph < glyphIds_ && inAlphabet_[glyph]; }

    void Use(std::uint32_t lookup)
    {
        // A lookup number is listed once, so rules that call each other cannot make the list grow
        // without end.
        if (std::find(lookups_.begin(), lookups_.end(), lookup) == lookups_.end()) {
            lookups_.push_back(lookup);
            grew_ = true;
        }
    }

    // The glyphs of a coverage table in their coverage order (empty for a null offset).
    std::vector<std::uint16_t> Coverage(std::size_t subtable, std::size_t offsetAt)
    {
        std::vector<std::uint16_t> glyphs;
        const std::size_t offset = Number(offsetAt, 2);
        if (offset == 0) {
            return glyphs;
        }
        const std::size_t at = subtable + offset;
        const std::uint32_t format = Number(at, 2);
        const std::uint32_t count = Number(at + 2, 2);
        // Format 1 lists single glyphs. Format 2 has ranges of first glyph, last glyph and
        // coverage index; the index is not read, the ranges being taken in the order they stand.
        // Order matters, because callers use a glyph's place in this list to find its substitute.
        for (std::uint32_t index = 0; index < count && !broken_; ++index) {
            if (format == 1) {
                glyphs.push_back(static_cast<std::uint16_t>(Number(at + 4 + 2 * std::size_t{index}, 2)));
            } else if (format == 2) {
                const std::size_t range = at + 4 + 6 * std::size_t{index};
                const std::uint32_t first = Number(range, 2);
                const std::uint32_t last = Number(range + 2, 2);
                // The wider counter lets a range end at 65535 without wrapping, and the size check
                // caps what overlapping ranges can pile up.
                for (std::uint32_t glyph = first; glyph <= last && glyphs.size() < kGlyphIds; ++glyph) {
                    glyphs.push_back(static_cast<std::uint16_t>(glyph));
                }
            } else {
                broken_ = true;
            }
        }
        return glyphs;
    }

    bool CoverageMeetsAlphabet(std::size_t subtable, std::size_t offsetAt)
    {
        const std::vector<std::uint16_t> glyphs = Coverage(subtable, offsetAt);
        return std::any_of(glyphs.begin(), glyphs.end(), [this](std::uint16_t glyph) { return In(glyph); });
    }

    // Every glyph's class in a class definition (all 0 for a null offset).
    std::vector<std::uint16_t> Classes(std::size_t subtable, std::size_t offsetAt)
    {
        // A glyph that the definition does not name keeps class 0, which rules can ask for like
        // another class.
        std::vector<std::uint16_t> classes(glyphIds_, 0);
        const std::size_t offset = Number(offsetAt, 2);
        if (offset == 0) {
            return classes;
        }
        const std::size_t at = subtable + offset;
        const std::uint32_t format = Number(at, 2);
        if (format == 1) {
            const std::uint32_t first = Number(at + 2, 2);
            const std::uint32_t count = Number(at + 4, 2);
            // Format 1 gives consecutive classes from one first glyph; entries beyond the face's
            // glyphs are ignored.
            for (std::uint32_t index = 0; index < count && first + index < glyphIds_ && !broken_; ++index) {
                classes[first + index] = static_cast<std::uint16_t>(Number(at + 6 + 2 * std::size_t{index}, 2));
            }
        } else if (format == 2) {
            const std::uint32_t count = Number(at + 2, 2);
            for (std::uint32_t index = 0; index < count && !broken_; ++index) {
                const std::size_t range = at + 4 + 6 * std::size_t{index};
                const std::uint32_t last = Number(range + 2, 2);
                const auto value = static_cast<std::uint16_t>(Number(range + 4, 2));
                for (std::uint32_t glyph = Number(range, 2); glyph <= last && glyph < glyphIds_; ++glyph) {
                    classes[glyph] = value;
                }
            }
        } else {
            broken_ = true;
        }
        return classes;
    }

    // Which classes glyphs of the alphabet have.
    std::vector<bool> ClassesMet(const std::vector<std::uint16_t>& classes) const
    {
        // Sized for every 16 bit class value, as a class number can be larger than the glyph
        // count.
        std::vector<bool> met(kGlyphIds, false);
        for (const std::uint16_t glyph : alphabet_) {
            met[classes[glyph]] = true;
        }
        return met;
    }

    // Lists a glyph that may begin a substitution, without saying what must follow it. Callers
    // first make sure that the glyph is in the alphabet.
    void Start(std::uint16_t glyph)
    {
        starts_.alone.push_back(glyph);
        takesSpace_ = takesSpace_ || glyph == space_;
        started_ = true;
    }

    // The lookups a rule that can apply calls on its input: `count` records at `at`.
    void Nested(std::size_t at, std::uint32_t count)
    {
        for (std::uint32_t index = 0; index < count && !broken_; ++index) {
            // A record is 4 bytes: an input position and a lookup number. The position is not
            // read; the lookup is tried on the whole alphabet, which can overstate what it does.
            Use(Number(at + 4 * std::size_t{index} + 2, 2));
        }
    }

    void Lookup(std::uint32_t index)
    {
        const std::uint32_t lookupCount = Number(lookupList_, 2);
        if (index >= lookupCount) {
            broken_ = true;
            return;
        }
        // Lookup offsets count from the lookup list, and the subtable offsets read below count
        // from the lookup.
        const std::size_t lookup = lookupList_ + Number(lookupList_ + 2 + 2 * std::size_t{index}, 2);
        const std::uint32_t type = Number(lookup, 2);
        const std::uint32_t flags = Number(lookup + 2, 2);
        const std::uint32_t subtableCount = Number(lookup + 4, 2);
        // Reset for each lookup, since the flags tested after the loop are this lookup's own.
        started_ = false;
        for (std::uint32_t subtable = 0; subtable < subtableCount && !broken_; ++subtable) {
            Subtable(type, flags, lookup + Number(lookup + 6 + 2 * std::size_t{subtable}, 2));
        }
        // A lookup that skips base glyphs may reach across a space.
        takesSpace_ = takesSpace_ || (started_ && (flags & 0x0002u) != 0);
    }

    // Types are those of the GSUB table: 1 single, 2 multiple, 3 alternate, 4 ligature, 5 context,
    // 6 chained context, 7 extension, 8 reverse chained. For input that the alphabet can supply, a
    // subtable's starts are listed and the glyphs it may put in are added. `at` is where the
    // subtable begins, and its offsets count from there.
    void Subtable(std::uint32_t type, std::uint32_t flags, std::size_t at)
    {
        const std::uint32_t format = Number(at, 2);
        switch (type) {
        case 1:
        case 2:
        case 3: {
            const std::vector<std::uint16_t> coverage = Coverage(at, at + 2);
            // Bytes 4 and 5 are a step to add in format 1 of type 1, and the number of entries in
            // the other layouts. Those need an entry for every covered glyph, or the reads below
            // would run into other data.
            const auto delta = static_cast<std::uint16_t>(Number(at + 4, 2));
            if (!(type == 1 && format == 1) && delta < coverage.size()) {
                broken_ = true;
                return;
            }
            for (std::size_t index = 0; index < coverage.size() && !broken_; ++index) {
                const std::uint16_t glyph = coverage[index];
                if (!In(glyph)) {
                    continue;
                }
                Start(glyph);
                if (type == 1 && format == 1) {
                    // The sum wraps at 16 bits, which is how a negative step works: glyph 20 with
                    // a step stored as 65531 gives 15.
                    Add(static_cast<std::uint16_t>(glyph + delta));
                } else if (type == 1 && format == 2) {
                    Add(static_cast<std::uint16_t>(Number(at + 6 + 2 * index, 2)));
                } else if (format == 1) {
                    // A sequence (2) or a set of alternates (3): every glyph of it may be put in.
                    const std::size_t sequence = at + Number(at + 6 + 2 * index, 2);
                    const std::uint32_t count = Number(sequence, 2);
                    for (std::uint32_t glyphIndex = 0; glyphIndex < count; ++glyphIndex) {
                        Add(static_cast<std::uint16_t>(Number(sequence + 2 + 2 * std::size_t{glyphIndex}, 2)));
                    }
                } else {
                    broken_ = true;
                }
            }
            return;
        }
        case 4: {
            if (format != 1) {
                broken_ = true;
                return;
            }
            const std::vector<std::uint16_t> coverage = Coverage(at, at + 2);
            if (Number(at + 4, 2) < coverage.size()) {
                broken_ = true;
                return;
            }
            // A lookup that skips marks, ligatures or base glyphs may join glyphs that are not
            // neighbours.
            const bool skips = (flags & 0xFF1Eu) != 0;
            for (std::size_t index = 0; index < coverage.size() && !broken_; ++index) {
                const std::uint16_t first = coverage[index];
                if (!In(first)) {
                    continue;
                }
                const std::size_t set = at + Number(at + 6 + 2 * index, 2);
                const std::uint32_t ligatures = Number(set, 2);
                for (std::uint32_t ligatureIndex = 0; ligatureIndex < ligatures && !broken_; ++ligatureIndex) {
                    const std::size_t ligature = set + Number(set + 2 + 2 * std::size_t{ligatureIndex}, 2);
                    // The count includes the first glyph, which the coverage table already names:
                    // a ligature of 3 glyphs lists 2 more from byte 4.
                    const std::uint32_t components = Number(ligature + 2, 2);
                    if (components == 0) {
                        broken_ = true;
                        return;
                    }
                    bool applies = true;
                    bool space = false;
                    for (std::uint32_t component = 1; component < components; ++component) {
                        const std::uint32_t glyph = Number(ligature + 4 + 2 * std::size_t{component - 1}, 2);
                        applies = applies && In(glyph);
                        space = space || glyph == space_;
                    }
                    if (!applies) {
                        continue;
                    }
                    // The joined glyph enters the alphabet, so a later pass can find ligatures
                    // built on top of it.
                    Add(static_cast<std::uint16_t>(Number(ligature, 2)));
                    takesSpace_ = takesSpace_ || space;
                    // With one component there is no second glyph to pair with, and with skipping
                    // the second may not stand next to the first. Both cases are listed as a start
                    // whatever follows.
                    if (components == 1 || skips) {
                        Start(first);
                    } else {
                        // The first glyph goes in the upper half and the second in the lower: 36
                        // and 73 give 36 × 65536 + 73 = 2359369. A ligature of three or more
                        // glyphs is listed by its first two, which marks the place where it could
                        // begin even if the rest does not follow.
                        starts_.pairs.push_back(std::uint32_t{first} << 16 | Number(ligature + 4, 2));
                        takesSpace_ = takesSpace_ || first == space_;
                        started_ = true;
                    }
                }
            }
            return;
        }
        case 5:
        case 6:
            Context(type == 6, format, at);
            return;
        case 7: {
            // The target may not be an extension itself, so this recursion goes one level deep. It
            // keeps the flags of the outer lookup, as the extension has none of its own.
            const std::uint32_t extended = Number(at + 2, 2);
            if (format != 1 || extended == 7) {
                broken_ = true;
                return;
            }
            Subtable(extended, flags, at + Number(at + 4, 4));
            return;
        }
        case 8: {
            if (format != 1) {
                broken_ = true;
                return;
            }
            bool applies = true;
            std::size_t field = at + 4;
            // Backtrack first, then lookahead. When the loop ends, `field` stands at the count of
            // substitutes, which follow it in coverage order.
            for (int side = 0; side < 2; ++side) {
                const std::uint32_t count = Number(field, 2);
                for (std::uint32_t index = 0; index < count; ++index) {
                    applies = CoverageMeetsAlphabet(at, field + 2 + 2 * std::size_t{index}) && applies;
                }
                field += 2 + 2 * std::size_t{count};
            }
            if (!applies) {
                return;
            }
            const std::vector<std::uint16_t> coverage = Coverage(at, at + 2);
            for (std::size_t index = 0; index < coverage.size() && !broken_; ++index) {
                if (In(coverage[index])) {
                    Start(coverage[index]);
                    Add(static_cast<std::uint16_t>(Number(field + 2 + 2 * index, 2)));
                }
            }
            return;
        }
        default:
            broken_ = true;
        }
    }

    // Contextual (5) and chained contextual (6) substitution, in all three formats.
    void Context(bool chained, std::uint32_t format, std::size_t at)
    {
        if (format == 3) {
            // Coverages per position: backtrack, input, lookahead (input alone unchained).
            std::size_t field = at + 2;
            bool applies = true;
            std::size_t input = 0;
            std::uint32_t inputCount = 0;
            std::uint32_t records = 0;
            // The unchained layout puts both counts first: inputs at byte 2, records at byte 4,
            // then the coverage offsets from byte 6.
            if (!chained) {
                inputCount = Number(at + 2, 2);
                records = Number(at + 4, 2);
                input = at + 6;
                field = input + 2 * std::size_t{inputCount};
            } else {
                // All three sides are read even when the rule is already ruled out, since each
                // count is needed to find the next side. Afterwards `field` stands at the record
                // count.
                for (int side = 0; side < 3; ++side) {
                    const std::uint32_t count = Number(field, 2);
                    if (side == 1) {
                        input = field + 2;
                        inputCount = count;
                    }
                    for (std::uint32_t index = 0; index < count; ++index) {
                        applies = CoverageMeetsAlphabet(at, field + 2 + 2 * std::size_t{index}) && applies;
                    }
                    field += 2 + 2 * std::size_t{count};
                }
                records = Number(field, 2);
                field += 2;
            }
            // A rule has at least its first input glyph; with a count of 0, the Coverage call for
            // that position would read some other field.
            if (inputCount == 0) {
                broken_ = true;
                return;
            }
            for (std::uint32_t index = 0; index < inputCount; ++index) {
                const std::vector<std::uint16_t> glyphs = Coverage(at, input + 2 * std::size_t{index});
                applies = applies && std::any_of(glyphs.begin(), glyphs.end(), [this](std::uint16_t g) { return In(g); });
                // Input positions alone are asked about the space. One in the backtrack or
                // lookahead is context that the rule looks at but does not take in.
                takesSpace_ = takesSpace_ || (applies && std::find(glyphs.begin(), glyphs.end(), space_) != glyphs.end());
            }
            if (!applies) {
                return;
            }
            for (const std::uint16_t glyph : Coverage(at, input)) {
                if (In(glyph)) {
                    Start(glyph);
                }
            }
            Nested(field, records);
            return;
        }
        if (format != 1 && format != 2) {
            broken_ = true;
            return;
        }
        const std::vector<std::uint16_t> coverage = Coverage(at, at + 2);
        // Format 2 matches classes: of the backtrack, input and lookahead definitions.
        std::vector<std::uint16_t> classes[3];
        std::vector<bool> met[3];
        std::size_t setCountAt = at + 4;
        if (format == 2) {
            // The class definition offsets stand from byte 4: backtrack, input, lookahead when
            // chained, input alone when not. The single one is then copied to slot 1, because
            // input positions are matched as side 1 below.
            for (int side = 0; side < (chained ? 3 : 1); ++side) {
                classes[side] = Classes(at, at + 4 + 2 * static_cast<std::size_t>(side));
                met[side] = ClassesMet(classes[side]);
            }
            if (!chained) {
                classes[1] = classes[0];
                met[1] = met[0];
            }
            // The rule sets come after the class offsets: their count is at byte 10 after three of
            // them, at byte 6 after one.
            setCountAt = at + (chained ? 10 : 6);
        }
        const std::vector<std::uint16_t>& inputClasses = classes[1];
        // A position of a rule matches a glyph of the alphabet.
        const auto matches = [&](int side, std::uint32_t value) {
            return format == 1 ? In(value) : value < kGlyphIds && met[side][value];
        };
        const auto isSpace = [&](std::uint32_t value) {
            // With classes, the space counts as taken when a rule asks for its class, even if that
            // class holds other glyphs too.
            return format == 1 ? value == space_ : space_ < glyphIds_ && value == inputClasses[space_];
        };
        const std::uint32_t setCount = Number(setCountAt, 2);
        // Rule sets by first glyph (format 1, in coverage order) or by its class (format 2).
        std::vector<bool> setApplies(setCount, false);
        for (std::uint32_t setIndex = 0; setIndex < setCount && !broken_; ++setIndex) {
            const std::size_t setOffset = Number(setCountAt + 2 + 2 * std::size_t{setIndex}, 2);
            // A null offset stands for a glyph or class that has no rules.
            if (setOffset == 0) {
                continue;
            }
            const std::size_t set = at + setOffset;
            const std::uint32_t ruleCount = Number(set, 2);
            for (std::uint32_t ruleIndex = 0; ruleIndex < ruleCount && !broken_; ++ruleIndex) {
                std::size_t field = set + Number(set + 2 + 2 * std::size_t{ruleIndex}, 2);
                bool applies = true;
                bool space = false;
                std::uint32_t records = 0;
                // Reads `count` positions at `field` and moves `field` past them, so the calls
                // must follow the order in which the table stores the sides. Reading goes on after
                // a mismatch for the same reason.
                const auto positions = [&](int side, std::uint32_t count) {
                    for (std::uint32_t index = 0; index < count; ++index) {
                        const std::uint32_t value = Number(field + 2 * std::size_t{index}, 2);
                        applies = applies && matches(side, value);
                        space = space || (side == 1 && isSpace(value));
                    }
                    field += 2 * std::size_t{count};
                };
                if (!chained) {
                    const std::uint32_t inputCount = Number(field, 2);
                    records = Number(field + 2, 2);
                    field += 4;
                    // The first input glyph is settled by the rule set and is not listed: a count
                    // of 3 is followed by 2 values. The test for 0 keeps the subtraction from
                    // wrapping.
                    positions(1, inputCount == 0 ? 0 : inputCount - 1);
                } else {
                    const std::uint32_t backtrack = Number(field, 2);
                    field += 2;
                    positions(0, backtrack);
                    const std::uint32_t inputCount = Number(field, 2);
                    field += 2;
                    positions(1, inputCount == 0 ? 0 : inputCount - 1);
                    const std::uint32_t lookahead = Number(field, 2);
                    field += 2;
                    positions(2, lookahead);
                    records = Number(field, 2);
                    field += 2;
                }
                if (applies) {
                    setApplies[setIndex] = true;
                    takesSpace_ = takesSpace_ || space;
                    // The records begin where the last side ended, so `field` must have been moved
                    // past all positions by now.
                    Nested(field, records);
                }
            }
        }
        for (std::size_t index = 0; index < coverage.size(); ++index) {
            const std::uint16_t glyph = coverage[index];
            if (!In(glyph)) {
                continue;
            }
            // In format 1, set n belongs to the nth covered glyph; in format 2, to the glyphs of
            // input class n. A glyph whose set number is past the end has no rules and is no
            // start.
            const std::size_t set = format == 1 ? index : inputClasses[glyph];
            if (set < setApplies.size() && setApplies[set]) {
                Start(glyph);
            }
        }
    }

    std::string_view table_;
    std::size_t glyphIds_;
    std::vector<bool> inAlphabet_;
    std::vector<std::uint16_t> alphabet_;
    std::uint16_t space_;
    std::size_t lookupList_ = 0;
    std::vector<std::uint32_t> lookups_;
    TFontFace::TSubstitutionStarts starts_;
    bool broken_ = false;
    bool grew_ = false;
    bool started_ = false;
    bool takesSpace_ = false;
};

} // namespace

// No value means that nothing can be said about this face, and differs from a value with empty
// lists, which says that no substitution can begin.
std::optional<TFontFace::TSubstitutionStarts> TFontFace::SubstitutionStarts(const std::vector<std::uint16_t>& glyphs,
                                                                          std::uint16_t space) const
{
    hb_face_t* face = harfBuzz_->face.get();
    // A space that substitutions skipping marks or ligatures would pass over.
    const hb_ot_layout_glyph_class_t spaceClass = hb_ot_layout_get_glyph_class(face, space);
    if (spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_MARK || spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_LIGATURE) {
        return std::nullopt;
    }
    // Held in a local because the walk reads the table through a view that keeps no reference.
    const TBlob gsub = ReferenceTable(face, "GSUB");
    return TSubstitutionWalk(BlobBytes(gsub.get()), GlyphCount(), glyphs, space).Walk();
}

namespace {

// Characters that shaping hides (default ignorables): they may also be skipped between the
// glyphs a substitution joins.
bool HiddenInShaping(char16_t character)
{
    return character == 0x00AD || character == 0x034F || character == 0x061C ||
           (character >= 0x115F && character <= 0x1160) || (character >= 0x17B4 && character <= 0x17B5) ||
           (character >= 0x180B && character <= 0x180F) || (character >= 0x200B && character <= 0x200F) ||
           (character >= 0x202A && character <= 0x202E) || (character >= 0x2060 && character <= 0x206F) ||
           character == 0x3164 || (character >= 0xFE00 && character <= 0xFE0F) || character == 0xFEFF ||
           character == 0xFFA0 || (character >= 0xFFF0 && character <= 0xFFF8);
}

// Looks at one UTF-16 unit, so half of a surrogate pair is not taken as a mark.
bool IsMark(char16_t character)
{
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), character);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

} // namespace

// Gives one walk the glyphs of the characters from 0x20 up to but without 0x20D0 whose shaping
// stops at spaces, leaving out those the face lacks. roles_ has one place for each char16_t value
// and holds kNotFound until Find fills it in.
TWordSubstitutions::TWordSubstitutions(const TFontFace& face) : face_(face), roles_(kGlyphIds, kNotFound)
{
    std::vector<std::uint16_t> glyphs;
    for (char16_t character = 0x20; character < 0x20D0; ++character) {
        if (ShapingStopsAtSpaces(character)) {
            if (const std::uint16_t glyph = face.GlyphOf(character); glyph != 0) {
                glyphs.push_back(glyph);
            }
        }
    }
    starts_ = face.SubstitutionStarts(glyphs, face.GlyphOf(u' '));
}

// Begins with kAlone, the answer that makes MaySubstitute true, and lowers it once every test has
// passed. Without starts_ every character therefore stays kAlone, and so do unmapped characters,
// marks, hidden characters and those that shaping alone already changes.
TWordSubstitutions::TRole TWordSubstitutions::Find(char16_t character)
{
    TRole role = TRole::kAlone;
    const std::uint16_t glyph = face_.GlyphOf(character);
    if (starts_ && ShapingStopsAtSpaces(character) && glyph != 0 && !IsMark(character) && !HiddenInShaping(character) &&
        face_.ShapesCharacterByCharacter(std::u16string_view(&character, 1)) &&
        !std::binary_search(starts_->alone.begin(), starts_->alone.end(), glyph)) {
        // The smallest value a pair beginning with this glyph can have. The first entry not below
        // it either begins with the glyph or shows that no pair does.
        const std::uint32_t first = std::uint32_t{glyph} << 16;
        const auto pair = std::lower_bound(starts_->pairs.begin(), starts_->pairs.end(), first);
        role = pair != starts_->pairs.end() && (*pair >> 16) == glyph ? TRole::kWithNext : TRole::kNone;
    }
    roles_[character] = static_cast<std::uint8_t>(role);
    return role;
}

bool TWordSubstitutions::StartsPair(char16_t first, char16_t second) const
{
    // Packed as the walk packs its pairs, so the two must change together.
    const std::uint32_t pair = std::uint32_t{face_.GlyphOf(first)} << 16 | face_.GlyphOf(second);
    return starts_ && std::binary_search(starts_->pairs.begin(), starts_->pairs.end(), pair);
}

// True as soon as one character may be substituted by itself or two neighbours form a listed pair.
// If the font joins f and f, "office" gives true at its third letter: the f before it has
// kWithNext and the pair is found. An f at the end of a word has no next glyph and does not count.
// An empty word gives false.
bool TWordSubstitutions::MaySubstitute(std::u16string_view word)
{
    TRole before = TRole::kNone;
    for (std::size_t index = 0; index < word.size(); ++index) {
        const TRole role = Role(word[index]);
        if (role == TRole::kAlone ||
            (index > 0 && before == TRole::kWithNext && StartsPair(word[index - 1], word[index]))) {
            return true;
        }
        before = role;
    }
    return false;
}
