#include "platform/print/PdfDocument.h"

#include <libdeflate.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/FontFace.h"
#include "platform/SyntheticStyle.h"

namespace {

// Every stream is compressed at libdeflate's fastest level: a job's time is its pages and, on a
// short job, the font. Better levels save little on text drawn as glyph ids and on glyph
// outlines: 4 MB of Japanese text gave 4.70 MB of PDF at level 1 and 4.59 MB at level 6, in a
// third more time; its font subset 349 KB in 5.3 ms at level 1, 338 KB in 9.2 ms at level 6.
constexpr int kCompressionLevel = 1;

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TCompressorDeleter>;

TCompressor MakeCompressor()
{
    return TCompressor(libdeflate_alloc_compressor(kCompressionLevel));
}

// `data` in the zlib format into `out`; false, with `out` empty, where it cannot be compressed.
bool Compress(const TCompressor& compressor, std::string_view data, std::string& out)
{
    out.clear();
    if (!compressor) {
        return false;
    }
    out.resize(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    out.resize(libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size()));
    return !out.empty();
}
} // namespace

TPdfContentCompressor::TPdfContentCompressor() : compressor_(libdeflate_alloc_compressor(kCompressionLevel)) {}

TPdfContentCompressor::~TPdfContentCompressor()
{
    libdeflate_free_compressor(compressor_);
}

bool TPdfContentCompressor::Compress(std::string_view data, std::string& out) const
{
    out.clear();
    if (compressor_ == nullptr) {
        return false;
    }
    out.resize(libdeflate_zlib_compress_bound(compressor_, data.size()));
    out.resize(libdeflate_zlib_compress(compressor_, data.data(), data.size(), out.data(), out.size()));
    return !out.empty();
}

namespace {

constexpr std::size_t kWriteBufferBytes = 64 << 10;
constexpr std::size_t kGlyphIds = 1 << 16;

void AppendNumber(std::string& out, double value)
{
    AppendPdfNumber(out, value);
}

void AppendInteger(std::string& out, long long value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

} // namespace

void AppendPdfNumber(std::string& out, double value)
{
    char digits[32];
    const double rounded = std::round(value);
    std::to_chars_result result{};
    // Millionths: where the value in millionths comes out whole (a coordinate in 1/64 pixel
    // does), it is the value rounded to six decimals, which is what the fixed notation
    // below writes, without its costlier conversion. Below 2^50 the product lies within an
    // eighth of the whole number it was rounded to, so the rounding to six decimals is that
    // number.
    const double millionths = value * 1e6;
    if (std::abs(value - rounded) < 1e-9 && std::abs(rounded) < 1e15) {
        result = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(rounded));
    } else if (std::abs(millionths) < 0x1p50 && millionths == std::floor(millionths)) {
        const auto whole = static_cast<long long>(millionths);
        const unsigned long long magnitude = whole < 0 ? 0ull - static_cast<unsigned long long>(whole)
                                                       : static_cast<unsigned long long>(whole);
        char* at = digits;
        if (whole < 0) {
            *at++ = '-';
        }
        at = std::to_chars(at, digits + sizeof digits, magnitude / 1000000).ptr;
        unsigned fraction = static_cast<unsigned>(magnitude % 1000000);
        if (fraction != 0) {
            *at++ = '.';
            int places = 6;
            while (fraction % 10 == 0) {
                fraction /= 10;
                --places;
            }
            for (int place = places - 1; place >= 0; --place) {
                at[place] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            at += places;
        }
        result.ptr = at;
    } else {
        result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
        while (result.ptr[-1] == '0') {
            --result.ptr;
        }
        if (result.ptr[-1] == '.') {
            --result.ptr;
        }
    }
    out.append(digits, result.ptr);
}

namespace {

void AppendHex16(std::string& out, unsigned value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back(kHex[(value >> 12) & 0xF]);
    out.push_back(kHex[(value >> 8) & 0xF]);
    out.push_back(kHex[(value >> 4) & 0xF]);
    out.push_back(kHex[value & 0xF]);
}

// A text string as UTF-16 with its byte order mark, in hexadecimal.
void AppendUtf16String(std::string& out, std::u16string_view text)
{
    out += "<FEFF";
    for (const char16_t unit : text) {
        AppendHex16(out, unit);
    }
    out += '>';
}

// A colour as the operator that sets it: a gray level where red, green and blue agree (`g`,
// `G`), else the three (`rg`, `RG`), each 0 to 1.
void AppendColor(std::string& out, TColor color, bool stroke)
{
    const unsigned red = color & 0xFF;
    const unsigned green = (color >> 8) & 0xFF;
    const unsigned blue = (color >> 16) & 0xFF;
    const auto level = [&out](unsigned value) {
        AppendNumber(out, std::round(static_cast<double>(value) / 255.0 * 1000) / 1000);
        out += ' ';
    };
    if (red == green && green == blue) {
        level(red);
        out += stroke ? "G\n" : "g\n";
        return;
    }
    level(red);
    level(green);
    level(blue);
    out += stroke ? "RG\n" : "rg\n";
}

// A glyph id as the two bytes of a literal string at `out`, escaped where the string's syntax
// needs it; a line end is escaped too, since a reader turns a bare one into a line feed. The
// bytes written, at most four.
std::size_t WriteEscapedGlyphCode(char* out, unsigned glyph);

inline std::size_t WriteGlyphCode(char* out, unsigned glyph)
{
    const auto plain = [](unsigned byte) {
        return byte != '(' && byte != ')' && byte != '\\' && byte != '\r' && byte != '\n';
    };
    if (plain((glyph >> 8) & 0xFF) && plain(glyph & 0xFF)) {
        out[0] = static_cast<char>((glyph >> 8) & 0xFF);
        out[1] = static_cast<char>(glyph & 0xFF);
        return 2;
    }
    return WriteEscapedGlyphCode(out, glyph);
}

std::size_t WriteEscapedGlyphCode(char* out, unsigned glyph)
{
    char* at = out;
    for (const unsigned byte : {(glyph >> 8) & 0xFF, glyph & 0xFF}) {
        switch (byte) {
        case '(':
        case ')':
        case '\\':
            *at++ = '\\';
            *at++ = static_cast<char>(byte);
            break;
        case '\r':
            *at++ = '\\';
            *at++ = 'r';
            break;
        case '\n':
            *at++ = '\\';
            *at++ = 'n';
            break;
        default:
            *at++ = static_cast<char>(byte);
        }
    }
    return static_cast<std::size_t>(at - out);
}

// Memory of calloc, whose large blocks come zeroed from the system without being written.
struct TFreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

int ReadSigned16(std::string_view table, std::size_t offset)
{
    return static_cast<std::int16_t>(ReadFontNumber(table, offset, 2));
}

// A font name as PDF names may spell it: letters, digits and hyphens.
std::string NameToken(const std::string& name)
{
    std::string token;
    for (const char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            token += c;
        }
    }
    return token;
}

// The face's PostScript name (name 6 of its naming table, in Unicode or Macintosh Roman), else
// `fallback`.
std::string PostScriptName(const TFontFace& face, const std::string& fallback)
{
    const TFontTable table = face.Table("name");
    const std::string_view names = table.Bytes();
    const std::size_t count = ReadFontNumber(names, 2, 2);
    const std::size_t strings = ReadFontNumber(names, 4, 2);
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t record = 6 + index * 12;
        const std::uint32_t platform = ReadFontNumber(names, record, 2);
        const std::uint32_t nameId = ReadFontNumber(names, record + 6, 2);
        const std::size_t length = ReadFontNumber(names, record + 8, 2);
        const std::size_t offset = strings + ReadFontNumber(names, record + 10, 2);
        if (nameId != 6 || length == 0 || offset + length > names.size()) {
            continue;
        }
        std::string name;
        const bool wide = platform == 0 || platform == 3;
        for (std::size_t at = wide ? 1 : 0; at < length; at += wide ? 2 : 1) {
            name += names[offset + at];
        }
        if (!NameToken(name).empty()) {
            return name;
        }
    }
    return fallback;
}

std::string Reference(int object)
{
    std::string reference;
    AppendInteger(reference, object);
    reference += " 0 R";
    return reference;
}

// A face's font in the page resources: /F3 for its first slot, /F3.1 for its second.
void AppendFontResourceName(std::string& out, int font, int slot)
{
    out += "/F";
    AppendInteger(out, font);
    if (slot > 0) {
        out += '.';
        AppendInteger(out, slot);
    }
}

constexpr unsigned kWhite = 0xFFFFFF;


} // namespace

std::uint64_t PdfGlyphUse(std::uint16_t glyph, char16_t unit, std::int32_t advance64, int emPixels)
{
    if (unit == 0 || emPixels < 1 || emPixels > 0x7FFF) {
        return 0;
    }
    char code[4];
    const bool escaped = WriteGlyphCode(code, glyph) != 2;
    return static_cast<std::uint64_t>(advance64 > 0 ? advance64 : 0) << 32 | (escaped ? 1u << 31 : 0u) |
           static_cast<std::uint32_t>(emPixels) << 16 | unit;
}

// A dictionary's entries as they are written, in the order they were given.
class TPdfDocument::TDictionary {
public:
    TDictionary& Name(std::string_view key, std::string_view name)
    {
        Key(key);
        text_ += '/';
        text_ += name;
        return *this;
    }
    TDictionary& Number(std::string_view key, double value)
    {
        Key(key);
        AppendNumber(text_, value);
        return *this;
    }
    TDictionary& Ref(std::string_view key, int object)
    {
        Key(key);
        text_ += Reference(object);
        return *this;
    }
    // A value written as it is: an array, a dictionary, a string.
    TDictionary& Value(std::string_view key, std::string_view value)
    {
        Key(key);
        text_ += value;
        return *this;
    }
    std::string Text() const { return "<<" + text_ + ">>"; }

private:
    void Key(std::string_view key)
    {
        if (!text_.empty()) {
            text_ += ' ';
        }
        text_ += '/';
        text_ += key;
        text_ += ' ';
    }

    std::string text_;
};

// A face as the document embeds it, and what its fonts have drawn of it.
struct TPdfDocument::TFace {
    std::unique_ptr<TPdfFace> source;
    // Shared with the page threads, which read it while they write pages ahead, and which may
    // outlive the document when a job fails.
    std::shared_ptr<const TFontFace> data;
    // What makes two registered faces one: the file and face index, or the header and names.
    std::string identity;
    // By glyph id: the index in `texts` of what the glyph stands for in its first slot, -1
    // while unused.
    std::vector<std::int32_t> firstTexts;
    std::vector<std::u16string> texts;
    // By glyph id: its first slot's text where that is one UTF-16 unit (not 0), else 0.
    std::vector<char16_t> firstUnits;
    // By glyph id: PdfGlyphUse of a glyph whose width and first unit were set at once, else 0.
    std::unique_ptr<std::uint64_t[], TFreeMemory> uses;
    // A glyph's further slots, for texts other than its first slot's, by glyph and text.
    std::map<std::pair<std::uint16_t, std::u16string>, int> otherSlots;
    std::map<std::uint16_t, int> slotsOfGlyph;
    int slots = 1;
    // What the fonts of the face refer to once it is written.
    std::string baseFont;
    int descriptor = 0;
    int fontFile = 0;
    // By slot.
    std::vector<int> toUnicodeMaps;
    // By glyph id: its advance in thousandths of the em as first drawn, at whatever size, -1
    // where unused. One font serves every size: where a size's advance differs, the page says
    // where the glyph goes.
    std::vector<double> widths;
    // The slots it has drawn glyphs in.
    std::set<int> usedSlots;
    // Around the ink of every glyph drawn, from each glyph's origin, in font units; empty (left
    // above right) while none has ink.
    TGlyphBox ink{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    int cidFont = 0;
    // As TPdfFaceState counts them.
    std::uint32_t conflicts = 0;
};

// A face at a size, as the page draws it.
struct TPdfDocument::TFont {
    int face = 0;
    int emPixels = 0;
};

using namespace std::string_view_literals;

// --- page content -------------------------------------------------------------------------

void TPdfPageContent::Reset(std::string_view pageTransform)
{
    operators_.assign(pageTransform);
    fillColor_ = -1;
    strokeColor_ = -1;
    textFont_ = -1;
    textSlot_ = -1;
    inText_ = false;
    inSpan_ = false;
    for (std::size_t band = 0; band < inkBandsUsed_; ++band) {
        inkBands_[band].clear();
    }
    inkBandsUsed_ = 0;
    origins_.clear();
    originX_ = 0;
    originY_ = 0;
}

void TPdfPageContent::Number(double value)
{
    AppendNumber(operators_, value);
    operators_ += ' ';
}

void TPdfPageContent::SetFillColor(TColor color)
{
    if (fillColor_ != static_cast<std::int64_t>(color)) {
        AppendColor(operators_, color, false);
        fillColor_ = color;
    }
}

void TPdfPageContent::SetStrokeColor(TColor color)
{
    if (strokeColor_ != static_cast<std::int64_t>(color)) {
        AppendColor(operators_, color, true);
        strokeColor_ = color;
    }
}

void TPdfPageContent::BeginText()
{
    if (!inText_) {
        operators_ += "BT\n"sv;
        inText_ = true;
    }
}

void TPdfPageContent::EndText()
{
    EndSpan();
    if (inText_) {
        operators_ += "ET\n"sv;
        inText_ = false;
    }
}

void TPdfPageContent::BeginSpan(std::u16string_view text)
{
    EndSpan();
    operators_ += "/Span <</ActualText "sv;
    AppendUtf16String(operators_, text);
    operators_ += ">> BDC "sv;
    inSpan_ = true;
    ledger_.UseSpans();
}

void TPdfPageContent::EndSpan()
{
    if (inSpan_) {
        operators_ += "EMC\n"sv;
        inSpan_ = false;
    }
}

namespace {

// The bands of a page's ink: 128 pixels high from its top, the last reaching on below.
constexpr double kInkBandPixels = 128;
constexpr std::size_t kInkBands = 256;

// The bands from the one of `top` to the one of `bottom`, either way round; a coordinate that
// is no number, which meets no box, in the first.
std::pair<std::size_t, std::size_t> InkBandsOf(double top, double bottom)
{
    const auto band = [](double y) -> std::size_t {
        if (!(y >= 0)) {
            return 0;
        }
        if (y >= kInkBandPixels * kInkBands) {
            return kInkBands - 1;
        }
        return static_cast<std::size_t>(y / kInkBandPixels);
    };
    const std::size_t one = band(top);
    const std::size_t other = band(bottom);
    return one <= other ? std::pair(one, other) : std::pair(other, one);
}

} // namespace

void TPdfPageContent::Ink(TBox box)
{
    box.left += originX_;
    box.right += originX_;
    box.top += originY_;
    box.bottom += originY_;
    const auto [first, last] = InkBandsOf(box.top, box.bottom);
    if (inkBands_.size() <= last) {
        inkBands_.resize(last + 1);
    }
    for (std::size_t band = first; band <= last; ++band) {
        inkBands_[band].push_back(box);
    }
    inkBandsUsed_ = std::max(inkBandsUsed_, last + 1);
}

bool TPdfPageContent::Inked(const TBox& box) const
{
    const TBox placed{box.left + originX_, box.top + originY_, box.right + originX_, box.bottom + originY_};
    // Boxes that overlap share a band: each runs over every band between its edges.
    const auto [first, last] = InkBandsOf(placed.top, placed.bottom);
    for (std::size_t band = first; band <= last && band < inkBandsUsed_; ++band) {
        if (std::any_of(inkBands_[band].begin(), inkBands_[band].end(), [&placed](const TBox& ink) {
                return ink.left < placed.right && placed.left < ink.right && ink.top < placed.bottom &&
                       placed.top < ink.bottom;
            })) {
            return true;
        }
    }
    return false;
}

void TPdfPageContent::FillRect(TColor color, double x, double y, double width, double height)
{
    // Around what a reader's rasteriser may reach beyond a box: a pixel.
    const TBox box{x - 1, y - 1, x + width + 1, y + height + 1};
    if ((color & kWhite) == kWhite && !Inked(box)) {
        return;
    }
    EndText();
    SetFillColor(color);
    Number(x);
    Number(y);
    Number(width);
    Number(height);
    operators_ += "re f\n"sv;
    if ((color & kWhite) != kWhite) {
        Ink(box);
    }
}

void TPdfPageContent::StrokeRect(TColor color, double lineWidth, bool dotted, double x, double y, double width,
                                 double height)
{
    EndText();
    SetStrokeColor(color);
    operators_ += "q "sv;
    Number(lineWidth);
    operators_ += "w "sv;
    if (dotted) {
        // One dot and two gaps of the line's width, one pixel for the thinnest line.
        const double dot = lineWidth > 0 ? lineWidth : 1;
        operators_ += '[';
        Number(dot);
        AppendNumber(operators_, 2 * dot);
        operators_ += "] 0 d "sv;
    }
    Number(x);
    Number(y);
    Number(width);
    Number(height);
    operators_ += "re S Q\n"sv;
    if ((color & kWhite) != kWhite) {
        const double reach = std::max(1.0, lineWidth) / 2 + 1;
        Ink(TBox{x - reach, y - reach, x + width + reach, y + height + reach});
    }
}

void TPdfPageContent::ShowGlyphs(int font, TColor color, double x, double baselineY,
                                 std::span<const TPlacedGlyph> glyphs, const std::vector<std::u16string>* texts,
                                 bool syntheticBold, bool syntheticItalic, const TPdfTextSpans* spans)
{
    if (glyphs.empty()) {
        return;
    }
    // About what a glyph takes, its code and now and then a move.
    operators_.reserve(operators_.size() + 4 * glyphs.size() + 64);
    const int face = ledger_.FaceOfFont(font);
    const int emPixels = ledger_.EmPixelsOfFont(font);
    // A glyph drawn before for the same one UTF-16 unit is in its face's first slot, with the
    // width it was first drawn with: found here without a look-up in the ledger.
    const TPdfGlyphLedger::TGlyphTables usedFace = ledger_.GlyphTables(face);
    BeginText();
    SetFillColor(color);
    if (syntheticBold) {
        SetStrokeColor(color);
        operators_ += "2 Tr "sv;
        Number(emPixels * kSyntheticBoldStrokeEms);
        operators_ += "w "sv;
    }
    // Glyph space grows upwards and the page's pixels downwards: the text matrix turns glyphs
    // upright, and slants them for a synthesised italic.
    if (syntheticItalic) {
        operators_ += "1 0 "sv;
        Number(kSyntheticItalicSlant);
        operators_ += "-1 "sv;
    } else {
        operators_ += "1 0 0 -1 "sv;
    }
    Number(x);
    Number(baselineY);
    operators_ += "Tm "sv;
    // The pen moves by each glyph's advance as the font's widths give it; where a glyph is
    // placed elsewhere, the gap is written in thousandths of the em, negated as TJ takes it.
    // A glyph in another slot of its face ends the string for a change of font.
    // A span of marked text begins and ends between shown strings.
    // The glyph codes of the string being shown go to the operators a stretch at a time.
    char codes[256];
    std::size_t codeBytes = 0;
    const auto operators = [&]() -> std::string& {
        operators_.append(codes, codeBytes);
        codeBytes = 0;
        return operators_;
    };
    bool inString = false;
    // Where the pen stands after the glyph before: computed only where that glyph may not
    // have ended where this one begins (see below), as it always was, so that a move is
    // written as before.
    double pen64 = 0;
    const auto penAfter = [&usedFace, emPixels](const TPlacedGlyph& glyph) {
        return glyph.x64 + usedFace.widths[glyph.glyph] * 64.0 * emPixels / 1000.0;
    };
    // The widths of the two advances last asked for, in thousandths of the em: a text of one
    // face has few advances (full and half width), each found again without a division.
    std::array<std::pair<std::int32_t, double>, 2> widthsOfAdvances{{{-1, 0.0}, {-1, 0.0}}};
    const auto widthOfAdvance = [&widthsOfAdvances, emPixels](std::int32_t advance64) {
        if (widthsOfAdvances[0].first != advance64) {
            std::swap(widthsOfAdvances[0], widthsOfAdvances[1]);
            if (widthsOfAdvances[0].first != advance64) {
                widthsOfAdvances[0] = {advance64, PdfGlyphWidth(advance64, emPixels)};
            }
        }
        return widthsOfAdvances[0].second;
    };
    // A run's glyphs that need no look-up but their one word: those of its face's first slot
    // drawn before at this em, as PdfGlyphUse has it.
    const std::uint32_t fastKey =
        usedFace.uses != nullptr && emPixels <= 0x7FFF ? static_cast<std::uint32_t>(emPixels) << 16 : 0;
    std::int32_t firstX64 = glyphs.front().x64;
    std::int32_t lastX64 = firstX64;
    std::size_t nextBegin = 0;
    std::size_t nextEnd = 0;
    for (std::size_t index = 0; index < glyphs.size(); ++index) {
        const TPlacedGlyph& glyph = glyphs[index];
        if (spans != nullptr && nextBegin < spans->begins.size() && spans->begins[nextBegin].first == index) {
            if (inString) {
                operators() += ")] TJ "sv;
                inString = false;
            }
            operators();
            BeginSpan(spans->begins[nextBegin].second);
            ++nextBegin;
        }
        // The glyph before ended where this one begins where it advanced by its width in the
        // font, as a whole number of 1/64 pixel that is not negative: the width times the em
        // gives back that advance to far less than the thousandth of 1/64 pixel that is a move.
        bool moved = true;
        if (index > 0) {
            const TPlacedGlyph& before = glyphs[index - 1];
            if (before.advance64 >= 0 && glyph.x64 == static_cast<std::int64_t>(before.x64) + before.advance64) {
                moved = usedFace.widths[before.glyph] != widthOfAdvance(before.advance64);
            }
            if (moved) {
                pen64 = penAfter(before);
            }
        }
        const char16_t character = glyph.character;
        const std::u16string_view text =
            texts != nullptr && index < texts->size()
                ? std::u16string_view((*texts)[index])
                : (character != 0 ? std::u16string_view(&character, 1) : std::u16string_view());
        const int slot = text.size() == 1 && usedFace.widths[glyph.glyph] >= 0 &&
                                 usedFace.firstUnits[glyph.glyph] == text[0]
                             ? 0
                             : ledger_.UseGlyph(font, glyph, text);
        if (textFont_ != font || textSlot_ != slot) {
            if (inString) {
                operators() += ")] TJ "sv;
                inString = false;
            }
            AppendFontResourceName(operators(), face, slot);
            operators() += ' ';
            AppendInteger(operators(), emPixels);
            operators() += " Tf "sv;
            textFont_ = font;
            textSlot_ = slot;
        }
        if (!inString) {
            operators() += "[("sv;
            inString = true;
        }
        // Less than a thousandth of 1/64 pixel is no move.
        if (moved && std::abs(glyph.x64 - pen64) > 1e-3) {
            operators() += ") "sv;
            AppendNumber(operators(), -(glyph.x64 - pen64) * 1000.0 / (64.0 * emPixels));
            operators() += " ("sv;
        }
        if (codeBytes + 4 > sizeof codes) {
            operators();
        }
        codeBytes += WriteGlyphCode(codes + codeBytes, glyph.glyph);
        firstX64 = std::min(firstX64, glyph.x64);
        lastX64 = std::max(lastX64, glyph.x64);
        if (spans != nullptr && nextEnd < spans->ends.size() && spans->ends[nextEnd] == index) {
            operators() += ")] TJ "sv;
            inString = false;
            operators();
            EndSpan();
            ++nextEnd;
        }
        // The glyphs that follow, each drawn before for its own character, in the first slot,
        // where the one before leaves the pen, are their codes alone: what the steps above
        // would write for them, found here at once. The one before leaves the pen there where
        // its width was set at this em from the advance it is drawn with, and the code of
        // each needs no escape.
        if (texts == nullptr && spans == nullptr && textSlot_ == 0 && fastKey != 0) {
            const TPlacedGlyph* before = &glyphs[index];
            std::uint64_t beforeUse = usedFace.uses[before->glyph];
            if ((static_cast<std::uint32_t>(beforeUse) & 0x7FFF0000u) == fastKey) {
                const TPlacedGlyph* const last = glyphs.data() + glyphs.size() - 1;
                bool stopped = false;
                while (!stopped && before < last) {
                    const std::size_t room = (sizeof codes - codeBytes) / 2;
                    const TPlacedGlyph* const stop =
                        static_cast<std::size_t>(last - before) > room ? before + room : last;
                    while (before < stop) {
                        const TPlacedGlyph& next = before[1];
                        const std::uint64_t nextUse = usedFace.uses[next.glyph];
                        if (static_cast<std::uint32_t>(nextUse) != (fastKey | next.character) ||
                            (beforeUse >> 32) != static_cast<std::uint32_t>(before->advance64) ||
                            next.x64 != static_cast<std::int64_t>(before->x64) + before->advance64) {
                            stopped = true;
                            break;
                        }
                        codes[codeBytes] = static_cast<char>(next.glyph >> 8);
                        codes[codeBytes + 1] = static_cast<char>(next.glyph & 0xFF);
                        codeBytes += 2;
                        beforeUse = nextUse;
                        ++before;
                    }
                    if (!stopped && before < last) {
                        operators();
                    }
                }
                index = static_cast<std::size_t>(before - glyphs.data());
                // Each glyph stood at or after the one before: the advances are not negative.
                lastX64 = std::max(lastX64, before->x64);
            }
        }
    }
    if (inString) {
        operators() += ")] TJ\n"sv;
    }
    if (syntheticBold) {
        operators_ += "0 Tr\n"sv;
    }
    // The glyphs' ink lies within the box around every glyph the font has drawn, placed at the
    // first and last glyph origins. The slant moves a glyph's top right, and the bold outline,
    // hinting and smoothing reach a little beyond the outline.
    TBox glyphInk;
    if ((color & kWhite) != kWhite && ledger_.InkBox(font, glyphInk)) {
        const double slant =
            syntheticItalic ? kSyntheticItalicSlant * std::max(std::abs(glyphInk.top), std::abs(glyphInk.bottom)) : 0;
        const double reach = 2 + (syntheticBold ? emPixels * kSyntheticBoldStrokeEms / 2 : 0) + emPixels / 50.0;
        Ink(TBox{x + firstX64 / 64.0 + glyphInk.left - slant - reach, baselineY + glyphInk.top - reach,
                 x + lastX64 / 64.0 + glyphInk.right + slant + reach, baselineY + glyphInk.bottom + reach});
    }
}

void TPdfPageContent::SaveAndTranslate(double dx, double dy)
{
    EndText();
    operators_ += "q 1 0 0 1 "sv;
    Number(dx);
    Number(dy);
    operators_ += "cm\n"sv;
    origins_.emplace_back(originX_, originY_);
    originX_ += dx;
    originY_ += dy;
    // What is set inside may differ from what is restored.
    fillColor_ = -1;
    strokeColor_ = -1;
    textFont_ = -1;
}

void TPdfPageContent::Restore()
{
    EndText();
    operators_ += "Q\n"sv;
    if (!origins_.empty()) {
        originX_ = origins_.back().first;
        originY_ = origins_.back().second;
        origins_.pop_back();
    }
    fillColor_ = -1;
    strokeColor_ = -1;
    textFont_ = -1;
}

// --- document -----------------------------------------------------------------------------

TPdfDocument::TPdfDocument(int fileDescriptor, std::u16string_view title)
    : fileDescriptor_(fileDescriptor),
      content_(static_cast<TPdfGlyphLedger&>(*this))
{
    buffer_.reserve(2 * kWriteBufferBytes);
    // Nothing in the file is newer than PDF 1.3 (CID-keyed fonts, CFF font programs) unless
    // marked text is used (1.5), which raises the version when the file is finished; the binary
    // comment tells transfer programs that the file is not text.
    headerOffset_ = ::lseek(fileDescriptor_, 0, SEEK_CUR);
    Write("%PDF-1.3\n%\xE2\xE3\xCF\xD3\n");
    info_ = NewObject();
    catalog_ = NewObject();
    pagesObject_ = NewObject();
    resources_ = NewObject();
    std::string titleText;
    AppendUtf16String(titleText, title);
    TDictionary info;
    info.Value("Producer", "(PrintPreview)").Value("Title", titleText);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc) != nullptr) {
        char stamp[32];
        if (std::strftime(stamp, sizeof stamp, "(D:%Y%m%d%H%M%SZ)", &utc) > 0) {
            info.Value("CreationDate", stamp);
        }
    }
    WriteObject(info_, info);
}

int TPdfDocument::NewObject()
{
    objectOffsets_.push_back(0);
    return static_cast<int>(objectOffsets_.size());
}

void TPdfDocument::Write(std::string_view bytes)
{
    buffer_.append(bytes);
    written_ += bytes.size();
    if (buffer_.size() >= kWriteBufferBytes) {
        Flush();
    }
}

bool TPdfDocument::Flush()
{
    std::size_t done = 0;
    while (errorNumber_ == 0 && done < buffer_.size()) {
        const ssize_t count = ::write(fileDescriptor_, buffer_.data() + done, buffer_.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            errorNumber_ = count < 0 ? errno : ENOSPC;
            failureReason_ = std::generic_category().message(errorNumber_);
            break;
        }
        done += static_cast<std::size_t>(count);
    }
    buffer_.clear();
    return errorNumber_ == 0;
}

void TPdfDocument::WriteObject(int object, const TDictionary& dictionary)
{
    objectOffsets_[static_cast<std::size_t>(object - 1)] = written_;
    std::string text;
    AppendInteger(text, object);
    text += " 0 obj\n";
    text += dictionary.Text();
    text += "\nendobj\n";
    Write(text);
}
// A page's content as it was made and compressed, with the page's size.
struct TPdfDocument::TMadePage {
    std::string content;
    // Empty where the content could not be compressed: it is then written as it is.
    std::string compressed;
    double widthPoints = 0;
    double heightPoints = 0;
};

// Compresses pages' contents on a thread of its own, in the order they were made, while the next
// pages are made: a few pages may wait to be compressed or written, so that the document's
// thread goes on while a page takes longer than the one made after it. A page is the
// compressor's from Submit until TakeCompressed returns it, the document's otherwise.
class TPdfDocument::TPageCompressor {
public:
    using TPage = TMadePage;
    static constexpr std::size_t kPagesQueued = 4;

    TPageCompressor() : thread_([this] { Run(); }) {}
    TPageCompressor(const TPageCompressor&) = delete;
    TPageCompressor& operator=(const TPageCompressor&) = delete;
    ~TPageCompressor()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Pages submitted and not yet taken back.
    std::size_t Queued() const
    {
        const std::lock_guard lock(mutex_);
        return pages_.size();
    }
    void Submit(TPage page)
    {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            // A page compressed on the thread that wrote it, behind pages all compressed, is
            // counted here: waking the compressor for it would cost more than it does there.
            const bool done = !page.compressed.empty() && compressed_ == pages_.size();
            pages_.push_back(std::move(page));
            if (done) {
                ++compressed_;
            }
            wake = idle_ && !done;
        }
        if (wake) {
            changed_.notify_all();
        }
    }
    // The page submitted first and not taken yet, once compressed; with `wait` false, none
    // while it is still being compressed. None when no page is queued.
    std::optional<TPage> TakeCompressed(bool wait)
    {
        std::unique_lock lock(mutex_);
        if (pages_.empty()) {
            return std::nullopt;
        }
        if (compressed_ == 0) {
            if (!wait) {
                return std::nullopt;
            }
            awaited_ = true;
            changed_.wait(lock, [this] { return compressed_ > 0; });
            awaited_ = false;
        }
        TPage page = std::move(pages_.front());
        pages_.pop_front();
        --compressed_;
        return page;
    }

private:
    void Run()
    {
        // Made for the first page not compressed already: a job whose pages are all compressed
        // on the threads that wrote them needs none here.
        TCompressor compressor;
        std::unique_lock lock(mutex_);
        while (true) {
            if (!stopping_ && compressed_ >= pages_.size()) {
                idle_ = true;
                changed_.wait(lock, [this] { return stopping_ || compressed_ < pages_.size(); });
                idle_ = false;
            }
            if (stopping_) {
                return;
            }
            // Pages are only taken from the front once compressed: this one stays where it is.
            TPage& page = pages_[compressed_];
            lock.unlock();
            // A page compressed on the thread that wrote it is as it would be here.
            if (page.compressed.empty()) {
                if (!compressor) {
                    compressor = MakeCompressor();
                }
                Compress(compressor, page.content, page.compressed);
            }
            lock.lock();
            ++compressed_;
            if (awaited_) {
                changed_.notify_all();
            }
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_: the pages submitted and not taken, the first `compressed_` of them
    // compressed; whether the compressor waits for a page, and the document for one compressed.
    std::deque<TPage> pages_;
    std::size_t compressed_ = 0;
    bool idle_ = false;
    bool awaited_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

TPdfDocument::~TPdfDocument() = default;

void TPdfDocument::WriteStream(int object, std::string_view data, TDictionary dictionary)
{
    const bool compressed = Compress(MakeCompressor(), data, compressed_);
    WriteStreamObject(object, compressed ? std::string_view(compressed_) : data, compressed, std::move(dictionary));
}

void TPdfDocument::WriteStreamObject(int object, std::string_view body, bool compressed, TDictionary dictionary)
{
    objectOffsets_[static_cast<std::size_t>(object - 1)] = written_;
    std::string header;
    AppendInteger(header, object);
    header += " 0 obj\n";
    dictionary.Number("Length", static_cast<double>(body.size()));
    if (compressed) {
        dictionary.Name("Filter", "FlateDecode");
    }
    header += dictionary.Text();
    header += "\nstream\n";
    Write(header);
    Write(body);
    Write("\nendstream\nendobj\n");
}

namespace {

// How much less the thread that makes a face's program ahead asks of the processor than the
// job's own threads (the page threads ask 5 less).
constexpr int kForesightNiceness = 10;

// What makes a face with a file one face however often it is registered.
std::string FileIdentity(const std::string& path, unsigned faceIndex)
{
    return path + '\n' + std::to_string(faceIndex);
}

} // namespace

// A face's program with the glyphs of the characters foreseen, made and compressed on a thread
// of its own from a mapping of the face's file of its own, so that it shares nothing with the
// document while it runs; what it makes is read once the thread is joined.
class TPdfDocument::TForesight {
public:
    TForesight(std::string identity, std::string path, unsigned faceIndex, std::vector<char32_t> characters)
        : identity_(std::move(identity)),
          thread_([this, path = std::move(path), faceIndex, characters = std::move(characters)] {
              Make(path, faceIndex, characters);
          })
    {}
    TForesight(const TForesight&) = delete;
    TForesight& operator=(const TForesight&) = delete;
    // A job discarded waits for the subset under way, but compresses nothing more.
    ~TForesight()
    {
        abandoned_ = true;
        Wait();
    }

    const std::string& Identity() const { return identity_; }
    // Waits for the program to be made; false where none could be.
    bool Wait()
    {
        if (thread_.joinable()) {
            thread_.join();
        }
        return program_.has_value();
    }
    // Once made: whether the program holds every one of `glyphs` (in ascending order). Glyph 0
    // is in every program.
    bool Holds(const std::vector<std::uint16_t>& glyphs) const
    {
        auto held = glyphs_.begin();
        for (const std::uint16_t glyph : glyphs) {
            if (glyph == 0) {
                continue;
            }
            held = std::lower_bound(held, glyphs_.end(), glyph);
            if (held == glyphs_.end() || *held != glyph) {
                return false;
            }
        }
        return true;
    }
    // Once made: the glyphs the characters gave, ascending, the program and its compressed
    // bytes (empty where they could not be compressed).
    const std::vector<std::uint16_t>& Glyphs() const { return glyphs_; }
    const std::string& Program() const { return *program_; }
    const std::string& Compressed() const { return compressed_; }

private:
    void Make(const std::string& path, unsigned faceIndex, const std::vector<char32_t>& characters) noexcept
    {
        // Named for profilers and debuggers.
        pthread_setname_np(pthread_self(), "pdf-foresight");
        // Made while the pages are, it is needed only once they are all written: it takes the
        // cores they leave, after the page threads.
        const int niceness = getpriority(PRIO_PROCESS, 0);
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(niceness + kForesightNiceness, 19));
        try {
            const std::unique_ptr<TFontFace> face = TFontFace::FromFile(path, faceIndex);
            if (!face) {
                return;
            }
            for (const char32_t character : characters) {
                if (const std::uint16_t glyph = face->GlyphOf(character); glyph != 0) {
                    glyphs_.push_back(glyph);
                }
            }
            std::sort(glyphs_.begin(), glyphs_.end());
            glyphs_.erase(std::unique(glyphs_.begin(), glyphs_.end()), glyphs_.end());
            std::optional<std::string> program = face->Subset(glyphs_);
            if (!program || abandoned_) {
                return;
            }
            Compress(MakeCompressor(), *program, compressed_);
            program_ = std::move(program);
        } catch (...) {
            // Without a program the face is subset as if it had not been foreseen.
            program_.reset();
        }
    }

    const std::string identity_;
    std::atomic<bool> abandoned_ = false;
    std::vector<std::uint16_t> glyphs_;
    std::optional<std::string> program_;
    std::string compressed_;
    // Last: the thread starts once the rest is made.
    std::thread thread_;
};

void TPdfDocument::Foresee(std::vector<TPdfForeseenFace> faces)
{
    // Faces of one file foreseen together are one face: their characters make one program.
    std::vector<std::pair<TPdfForeseenFace, std::string>> byFile;
    for (TPdfForeseenFace& foreseen : faces) {
        if (!foreseen.face || foreseen.face->FilePath().empty()) {
            continue;
        }
        std::string identity = FileIdentity(foreseen.face->FilePath(), foreseen.face->FaceIndex());
        const bool foreseenBefore =
            std::any_of(foresights_.begin(), foresights_.end(),
                        [&identity](const std::unique_ptr<TForesight>& known) { return known->Identity() == identity; });
        if (foreseenBefore) {
            continue;
        }
        const auto same = std::find_if(byFile.begin(), byFile.end(),
                                       [&identity](const auto& entry) { return entry.second == identity; });
        if (same == byFile.end()) {
            byFile.emplace_back(std::move(foreseen), std::move(identity));
        } else {
            same->first.characters.insert(same->first.characters.end(), foreseen.characters.begin(),
                                          foreseen.characters.end());
        }
    }
    for (auto& [foreseen, identity] : byFile) {
        try {
            foresights_.push_back(std::make_unique<TForesight>(std::move(identity), foreseen.face->FilePath(),
                                                               foreseen.face->FaceIndex(),
                                                               std::move(foreseen.characters)));
        } catch (const std::system_error&) {
            // No thread to make it on: the face is subset at the end.
        }
    }
}

TPdfDocument::TForesight* TPdfDocument::ForesightFor(const TFace& face, const std::vector<std::uint16_t>& glyphs)
{
    for (const std::unique_ptr<TForesight>& foresight : foresights_) {
        if (foresight->Identity() == face.identity) {
            return foresight->Wait() && foresight->Holds(glyphs) ? foresight.get() : nullptr;
        }
    }
    return nullptr;
}

int TPdfDocument::Face(std::unique_ptr<TPdfFace> source)
{
    auto face = std::make_unique<TFace>();
    const std::string path = source->FilePath();
    if (!path.empty()) {
        face->identity = FileIdentity(path, source->FaceIndex());
        // Each page thread describes the faces it meets: a file mapped already is not mapped
        // again only to be unmapped, which flushes the address translations of every core the
        // process runs on.
        for (std::size_t index = 0; index < faces_.size(); ++index) {
            if (faces_[index]->identity == face->identity) {
                return static_cast<int>(index);
            }
        }
        face->data = TFontFace::FromFile(path, source->FaceIndex());
    }
    if (!face->data) {
        const TPdfFace& tables = *source;
        face->data = TFontFace::FromTables([&tables](const char* tag) { return tables.Table(tag); });
        face->identity = std::string(source->Table("head").Bytes()) + '\n' + std::string(source->Table("name").Bytes());
    }
    for (std::size_t index = 0; index < faces_.size(); ++index) {
        if (faces_[index]->identity == face->identity) {
            return static_cast<int>(index);
        }
    }
    face->source = std::move(source);
    faces_.push_back(std::move(face));
    return static_cast<int>(faces_.size()) - 1;
}

bool TPdfDocument::Embeddable(int face) const
{
    return faces_[static_cast<std::size_t>(face)]->data->Outlines() != TFontFace::TOutlines::kNone;
}

std::uint16_t TPdfDocument::GlyphOf(int face, char32_t character) const
{
    return faces_[static_cast<std::size_t>(face)]->data->GlyphOf(character);
}

int TPdfDocument::Font(int face, int emPixels)
{
    for (std::size_t index = 0; index < fonts_.size(); ++index) {
        if (fonts_[index]->face == face && fonts_[index]->emPixels == emPixels) {
            return static_cast<int>(index);
        }
    }
    auto font = std::make_unique<TFont>();
    font->face = face;
    font->emPixels = std::max(1, emPixels);
    fonts_.push_back(std::move(font));
    return static_cast<int>(fonts_.size()) - 1;
}

TPdfDocument::TFace& TPdfDocument::PrepareGlyphUse(int faceIndex)
{
    TFace& face = *faces_[static_cast<std::size_t>(faceIndex)];
    if (face.widths.empty()) {
        face.widths.assign(kGlyphIds, -1);
    }
    if (face.firstTexts.empty()) {
        face.firstTexts.assign(kGlyphIds, -1);
        face.firstUnits.assign(kGlyphIds, 0);
        face.uses.reset(static_cast<std::uint64_t*>(std::calloc(kGlyphIds, sizeof(std::uint64_t))));
        if (!face.uses) {
            throw std::bad_alloc();
        }
    }
    return face;
}

int TPdfDocument::UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text)
{
    const TFont& used = *fonts_[static_cast<std::size_t>(font)];
    TFace& face = PrepareGlyphUse(used.face);
    const bool firstDrawn = face.widths[glyph.glyph] < 0;
    if (firstDrawn) {
        face.widths[glyph.glyph] = PdfGlyphWidth(glyph.advance64, used.emPixels);
        TGlyphBox box;
        if (face.data->GlyphBox(glyph.glyph, box)) {
            face.ink = WithGlyphInk(face.ink, box);
        }
    }
    // Most glyphs stand for one UTF-16 unit, always the same.
    if (text.size() == 1 && face.firstUnits[glyph.glyph] == text[0]) {
        if (face.usedSlots.empty()) {
            face.usedSlots.insert(0);
        }
        return 0;
    }
    std::int32_t& first = face.firstTexts[glyph.glyph];
    int slot = 0;
    if (first < 0) {
        first = static_cast<std::int32_t>(face.texts.size());
        face.texts.emplace_back(text);
        face.firstUnits[glyph.glyph] = text.size() == 1 ? text[0] : 0;
        if (firstDrawn) {
            face.uses[glyph.glyph] =
                PdfGlyphUse(glyph.glyph, face.firstUnits[glyph.glyph], glyph.advance64, used.emPixels);
        }
    } else if (face.texts[static_cast<std::size_t>(first)] != text) {
        const auto key = std::make_pair(glyph.glyph, std::u16string(text));
        const auto found = face.otherSlots.find(key);
        if (found != face.otherSlots.end()) {
            slot = found->second;
        } else {
            slot = ++face.slotsOfGlyph[glyph.glyph];
            face.otherSlots.emplace(key, slot);
            face.slots = std::max(face.slots, slot + 1);
        }
    }
    if (slot != 0 || face.usedSlots.empty()) {
        face.usedSlots.insert(slot);
    }
    return slot;
}

TGlyphBox WithGlyphInk(const TGlyphBox& ink, const TGlyphBox& glyph)
{
    return TGlyphBox{std::min(ink.xMin, glyph.xMin), std::min(ink.yMin, glyph.yMin), std::max(ink.xMax, glyph.xMax),
                     std::max(ink.yMax, glyph.yMax)};
}

bool InkBoxInPixels(const TGlyphBox& ink, unsigned unitsPerEm, int emPixels, TPdfBox& box)
{
    if (ink.xMin > ink.xMax) {
        return false;
    }
    const double scale = emPixels / static_cast<double>(std::max(1u, unitsPerEm));
    box = TPdfBox{ink.xMin * scale, -ink.yMax * scale, ink.xMax * scale, -ink.yMin * scale};
    return true;
}

bool TPdfDocument::InkBox(int font, TPdfBox& box) const
{
    const TFont& used = *fonts_[static_cast<std::size_t>(font)];
    const TFace& face = *faces_[static_cast<std::size_t>(used.face)];
    return InkBoxInPixels(face.ink, face.data->UnitsPerEm(), used.emPixels, box);
}

int TPdfDocument::FaceOfFont(int font) const
{
    return fonts_[static_cast<std::size_t>(font)]->face;
}

int TPdfDocument::EmPixelsOfFont(int font) const
{
    return fonts_[static_cast<std::size_t>(font)]->emPixels;
}

TPdfGlyphLedger::TGlyphTables TPdfDocument::GlyphTables(int face)
{
    const TFace& prepared = PrepareGlyphUse(face);
    return TGlyphTables{prepared.widths.data(), prepared.firstUnits.data(), prepared.uses.get()};
}

void TPdfWrittenPage::Clear()
{
    written = false;
    operators.clear();
    transformBytes = 0;
    compressed.clear();
    fonts.clear();
    firstUses.clear();
    inkBefore.clear();
    remembered.clear();
    spans = false;
}

bool TPdfDocument::TakeWrittenPage(TPdfWrittenPage& page)
{
    if (!page.written || page.remembered.size() != page.inkBefore.size()) {
        return false;
    }
    std::vector<TFace*> facesOfFonts;
    facesOfFonts.reserve(page.fonts.size());
    for (const auto& [face, emPixels] : page.fonts) {
        if (face < 0 || static_cast<std::size_t>(face) >= faces_.size()) {
            return false;
        }
        facesOfFonts.push_back(&PrepareGlyphUse(face));
    }
    // A glyph the document has drawn must have been drawn at the width and for the text the
    // page took; one it has not, it takes from the page. Where the page took it otherwise, the
    // thread remembers it so too: its face's conflicts tell the threads, and whatever page it
    // wrote, however else it fails, is checked so.
    bool newGlyphs = false;
    bool conflicting = false;
    for (const TPdfWrittenPage::TFirstUse& use : page.firstUses) {
        TFace& drawn = *facesOfFonts[static_cast<std::size_t>(use.font)];
        const double width = drawn.widths[use.glyph];
        if (width < 0) {
            newGlyphs = true;
        } else if (width != PdfGlyphWidth(use.advance64, std::max(1, page.fonts[static_cast<std::size_t>(use.font)].second)) ||
                   drawn.firstUnits[use.glyph] != use.unit) {
            ++drawn.conflicts;
            conflicting = true;
        }
    }
    if (conflicting || !pageOpen_ || content_.inText_ || !content_.origins_.empty() ||
        page.transformBytes != content_.operators_.size() ||
        page.operators.compare(0, page.transformBytes, content_.operators_) != 0) {
        return false;
    }
    for (std::size_t index = 0; index < page.inkBefore.size(); ++index) {
        const auto& [face, ink] = page.inkBefore[index];
        if (face < 0 || static_cast<std::size_t>(face) >= faces_.size() ||
            faces_[static_cast<std::size_t>(face)]->ink != ink ||
            (page.remembered[index] && faces_[static_cast<std::size_t>(face)]->conflicts != 0)) {
            return false;
        }
    }
    std::vector<int> fonts;
    fonts.reserve(page.fonts.size());
    for (const auto& [face, emPixels] : page.fonts) {
        fonts.push_back(Font(face, emPixels));
    }
    if (newGlyphs) {
        for (const TPdfWrittenPage::TFirstUse& use : page.firstUses) {
            if (facesOfFonts[static_cast<std::size_t>(use.font)]->widths[use.glyph] < 0) {
                UseGlyph(fonts[static_cast<std::size_t>(use.font)], TPlacedGlyph{use.glyph, 0, use.advance64, use.unit},
                         std::u16string_view(&use.unit, 1));
            }
        }
    }
    content_.operators_.swap(page.operators);
    precompressed_.swap(page.compressed);
    GiveBuffer(page.operators);
    GiveBuffer(page.compressed);
    precompressedBytes_ = content_.operators_.size();
    if (page.spans) {
        spansUsed_ = true;
    }
    return true;
}

void TPdfDocument::FaceStates(std::vector<TPdfFaceState>& states) const
{
    states.resize(faces_.size());
    for (std::size_t index = 0; index < faces_.size(); ++index) {
        states[index] = TPdfFaceState{faces_[index]->data, faces_[index]->ink, faces_[index]->conflicts};
    }
}

void TPdfDocument::BeginPage(double widthPoints, double heightPoints, double pointsPerPixel, double originXPoints,
                             double originYPoints)
{
    pageOpen_ = true;
    pageWidthPoints_ = widthPoints;
    pageHeightPoints_ = heightPoints;
    std::string transform;
    AppendNumber(transform, pointsPerPixel);
    transform += " 0 0 ";
    AppendNumber(transform, -pointsPerPixel);
    transform += ' ';
    AppendNumber(transform, originXPoints);
    transform += ' ';
    AppendNumber(transform, heightPoints - originYPoints);
    transform += " cm\n";
    if (content_.operators_.capacity() < kWriteBufferBytes / 16) {
        GiveBuffer(content_.operators_);
    }
    content_.Reset(transform);
    pageTransform_ = std::move(transform);
    precompressed_.clear();
}

bool TPdfDocument::EndPage()
{
    if (!pageOpen_) {
        return errorNumber_ == 0;
    }
    pageOpen_ = false;
    content_.EndText();
    if (!pageCompressor_) {
        pageCompressor_ = std::make_unique<TPageCompressor>();
    }
    // The pages compressed meanwhile are written; this one waits for the first queued only when
    // the queue is full.
    while (std::optional<TMadePage> made =
               pageCompressor_->TakeCompressed(pageCompressor_->Queued() >= TPageCompressor::kPagesQueued)) {
        WritePage(*made);
    }
    std::string compressed;
    if (!precompressed_.empty() && content_.operators_.size() == precompressedBytes_) {
        compressed.swap(precompressed_);
    }
    precompressed_.clear();
    pageCompressor_->Submit(
        TMadePage{std::move(content_.operators_), std::move(compressed), pageWidthPoints_, pageHeightPoints_});
    content_.operators_.clear();
    return errorNumber_ == 0;
}

void TPdfDocument::WritePendingPages()
{
    if (!pageCompressor_) {
        return;
    }
    while (std::optional<TMadePage> made = pageCompressor_->TakeCompressed(true)) {
        WritePage(*made);
    }
}

void TPdfDocument::KeepBuffer(std::string& buffer)
{
    // As many as the pages that may be on their way at once.
    constexpr std::size_t kKeptBuffers = 16;
    if (buffer.capacity() > 0 && keptBuffers_.size() < kKeptBuffers) {
        buffer.clear();
        keptBuffers_.push_back(std::move(buffer));
    }
}

void TPdfDocument::GiveBuffer(std::string& buffer)
{
    if (!keptBuffers_.empty()) {
        buffer.swap(keptBuffers_.back());
        keptBuffers_.pop_back();
    }
    buffer.clear();
}

void TPdfDocument::WritePage(TMadePage& made)
{
    const int contents = NewObject();
    const bool compressed = !made.compressed.empty();
    WriteStreamObject(contents, compressed ? made.compressed : made.content, compressed, TDictionary());
    const int page = NewObject();
    pages_.push_back(page);
    std::string mediaBox = "[0 0 ";
    AppendNumber(mediaBox, made.widthPoints);
    mediaBox += ' ';
    AppendNumber(mediaBox, made.heightPoints);
    mediaBox += ']';
    WriteObject(page, TDictionary()
                          .Name("Type", "Page")
                          .Ref("Parent", pagesObject_)
                          .Value("MediaBox", mediaBox)
                          .Ref("Resources", resources_)
                          .Ref("Contents", contents));
    KeepBuffer(made.content);
    KeepBuffer(made.compressed);
}

void TPdfDocument::WriteFontProgram(TFace& face, const std::vector<std::uint16_t>& glyphs)
{
    TForesight* const foreseen = ForesightFor(face, glyphs);
    std::optional<std::string> subset;
    if (foreseen == nullptr) {
        subset = face.data->Subset(glyphs);
        if (!subset) {
            return;
        }
    }
    const std::string& program = foreseen != nullptr ? foreseen->Program() : *subset;
    // A subset's name starts with six capitals that differ between subsets of one face: they
    // come from the glyphs drawn and those it was made with besides, so that a program made
    // ahead of the glyphs drawn has the name of the one made of them at the end.
    std::vector<std::uint16_t> named;
    if (foreseen != nullptr) {
        std::set_union(glyphs.begin(), glyphs.end(), foreseen->Glyphs().begin(), foreseen->Glyphs().end(),
                       std::back_inserter(named));
    }
    std::uint32_t hash = 2166136261u;
    for (const std::uint16_t glyph : foreseen != nullptr ? named : glyphs) {
        hash = (hash ^ glyph) * 16777619u;
    }
    for (const char c : face.identity) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    face.baseFont.clear();
    for (int letter = 0; letter < 6; ++letter) {
        face.baseFont += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    face.baseFont += '+';
    const std::string name = NameToken(PostScriptName(*face.data, face.source->Name()));
    face.baseFont += name.empty() ? "Font" : name;

    face.fontFile = NewObject();
    TDictionary dictionary;
    if (face.data->Outlines() == TFontFace::TOutlines::kCff) {
        dictionary.Name("Subtype", "CIDFontType0C");
    } else {
        dictionary.Number("Length1", static_cast<double>(program.size()));
    }
    if (foreseen == nullptr) {
        WriteStream(face.fontFile, program, std::move(dictionary));
        return;
    }
    ++facesForeseen_;
    const std::string& compressed = foreseen->Compressed();
    WriteStreamObject(face.fontFile, compressed.empty() ? program : compressed, !compressed.empty(),
                      std::move(dictionary));
}

void TPdfDocument::WriteFontDescriptor(TFace& face)
{
    const TFontTable headTable = face.data->Table("head");
    const TFontTable hheaTable = face.data->Table("hhea");
    const TFontTable postTable = face.data->Table("post");
    const TFontTable os2Table = face.data->Table("OS/2");
    const std::string_view head = headTable.Bytes();
    const std::string_view hhea = hheaTable.Bytes();
    const std::string_view post = postTable.Bytes();
    const std::string_view os2 = os2Table.Bytes();
    const double unitsPerEm = std::max<std::uint32_t>(16, ReadFontNumber(head, 18, 2));
    const auto perMille = [&](int value) { return std::round(value * 1000.0 / unitsPerEm); };
    const double italicAngle = static_cast<std::int32_t>(ReadFontNumber(post, 4, 4)) / 65536.0;
    const bool fixedPitch = ReadFontNumber(post, 12, 4) != 0;
    const int ascent = ReadSigned16(hhea, 4);
    const int capHeight = ReadFontNumber(os2, 0, 2) >= 2 && os2.size() >= 90 ? ReadSigned16(os2, 88) : ascent;
    std::string box = "[";
    for (const std::size_t offset : {36u, 38u, 40u, 42u}) {
        AppendNumber(box, perMille(ReadSigned16(head, offset)));
        box += offset == 42u ? "]" : " ";
    }
    face.descriptor = NewObject();
    TDictionary descriptor;
    descriptor.Name("Type", "FontDescriptor")
        .Name("FontName", face.baseFont)
        .Number("Flags", 4 | (fixedPitch ? 1 : 0) | (italicAngle != 0 ? 64 : 0))
        .Value("FontBBox", box)
        .Number("ItalicAngle", italicAngle)
        .Number("Ascent", perMille(ascent))
        .Number("Descent", perMille(ReadSigned16(hhea, 6)))
        .Number("CapHeight", perMille(capHeight))
        .Number("StemV", 80)
        .Ref(face.data->Outlines() == TFontFace::TOutlines::kCff ? "FontFile3" : "FontFile2", face.fontFile);
    WriteObject(face.descriptor, descriptor);
}

void TPdfDocument::WriteToUnicodeMaps(TFace& face, const std::vector<std::uint16_t>& glyphs)
{
    // Slot by slot, each glyph's text there: its first text in the first slot, the others in
    // the slots they were given.
    std::vector<std::vector<std::pair<std::uint16_t, const std::u16string*>>> bySlot(
        static_cast<std::size_t>(face.slots));
    for (const std::uint16_t glyph : glyphs) {
        const std::int32_t first = face.firstTexts.empty() ? -1 : face.firstTexts[glyph];
        if (first >= 0 && !face.texts[static_cast<std::size_t>(first)].empty()) {
            bySlot[0].emplace_back(glyph, &face.texts[static_cast<std::size_t>(first)]);
        }
    }
    for (const auto& [key, slot] : face.otherSlots) {
        if (!key.second.empty()) {
            bySlot[static_cast<std::size_t>(slot)].emplace_back(key.first, &key.second);
        }
    }
    face.toUnicodeMaps.assign(bySlot.size(), 0);
    for (std::size_t slot = 0; slot < bySlot.size(); ++slot) {
        auto& mapped = bySlot[slot];
        if (mapped.empty()) {
            continue;
        }
        std::sort(mapped.begin(), mapped.end());
        std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                           "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
                           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        for (std::size_t start = 0; start < mapped.size(); start += 100) {
            const std::size_t end = std::min(mapped.size(), start + 100);
            AppendInteger(cmap, static_cast<long long>(end - start));
            cmap += " beginbfchar\n";
            for (std::size_t index = start; index < end; ++index) {
                cmap += '<';
                AppendHex16(cmap, mapped[index].first);
                cmap += "> <";
                for (const char16_t unit : *mapped[index].second) {
                    AppendHex16(cmap, unit);
                }
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        face.toUnicodeMaps[slot] = NewObject();
        WriteStream(face.toUnicodeMaps[slot], cmap, TDictionary());
    }
}

void TPdfDocument::WriteCidFont(TFace& face)
{
    // Widths in thousandths of the em, for runs of consecutive glyph ids.
    std::string widths = "[";
    std::size_t glyph = 0;
    while (glyph < kGlyphIds) {
        if (face.widths[glyph] < 0) {
            ++glyph;
            continue;
        }
        AppendInteger(widths, static_cast<long long>(glyph));
        widths += " [";
        for (; glyph < kGlyphIds && face.widths[glyph] >= 0; ++glyph) {
            AppendNumber(widths, face.widths[glyph]);
            widths += ' ';
        }
        widths += "] ";
    }
    widths += ']';
    const bool cff = face.data->Outlines() == TFontFace::TOutlines::kCff;
    face.cidFont = NewObject();
    TDictionary dictionary;
    dictionary.Name("Type", "Font")
        .Name("Subtype", cff ? "CIDFontType0" : "CIDFontType2")
        .Name("BaseFont", face.baseFont)
        .Value("CIDSystemInfo", "<</Registry (Adobe) /Ordering (Identity) /Supplement 0>>")
        .Ref("FontDescriptor", face.descriptor);
    // A CFF font's glyphs are found by CID through its own charset, which a subset keeps as
    // glyph ids.
    if (!cff) {
        dictionary.Name("CIDToGIDMap", "Identity");
    }
    dictionary.Value("W", widths);
    WriteObject(face.cidFont, dictionary);
}

void TPdfDocument::WriteType0Fonts(int faceIndex, std::string& fontResources)
{
    const TFace& face = *faces_[static_cast<std::size_t>(faceIndex)];
    for (const int slot : face.usedSlots) {
        const int type0 = NewObject();
        TDictionary dictionary;
        dictionary.Name("Type", "Font")
            .Name("Subtype", "Type0")
            .Name("BaseFont", face.baseFont)
            .Name("Encoding", "Identity-H")
            .Value("DescendantFonts", "[" + Reference(face.cidFont) + "]");
        if (static_cast<std::size_t>(slot) < face.toUnicodeMaps.size() && face.toUnicodeMaps[slot] != 0) {
            dictionary.Ref("ToUnicode", face.toUnicodeMaps[static_cast<std::size_t>(slot)]);
        }
        WriteObject(type0, dictionary);
        AppendFontResourceName(fontResources, faceIndex, slot);
        fontResources += ' ';
        fontResources += Reference(type0);
        fontResources += ' ';
    }
}

void TPdfDocument::WriteFonts()
{
    std::string fontResources;
    for (std::size_t faceIndex = 0; faceIndex < faces_.size(); ++faceIndex) {
        TFace& face = *faces_[faceIndex];
        std::vector<std::uint16_t> glyphs;
        for (std::size_t glyph = 0; glyph < face.widths.size(); ++glyph) {
            if (face.widths[glyph] >= 0) {
                glyphs.push_back(static_cast<std::uint16_t>(glyph));
            }
        }
        if (glyphs.empty()) {
            continue;
        }
        WriteFontProgram(face, glyphs);
        if (face.fontFile == 0) {
            continue;
        }
        WriteFontDescriptor(face);
        WriteToUnicodeMaps(face, glyphs);
    }
    for (const auto& face : faces_) {
        if (face->fontFile != 0) {
            WriteCidFont(*face);
        }
    }
    for (std::size_t faceIndex = 0; faceIndex < faces_.size(); ++faceIndex) {
        if (faces_[faceIndex]->cidFont != 0) {
            WriteType0Fonts(static_cast<int>(faceIndex), fontResources);
        }
    }
    WriteObject(resources_, TDictionary().Value("ProcSet", "[/PDF /Text]").Value("Font", "<<" + fontResources + ">>"));
}

bool TPdfDocument::Finish()
{
    EndPage();
    WritePendingPages();
    WriteFonts();

    std::string kids = "[";
    for (const int page : pages_) {
        kids += Reference(page);
        kids += ' ';
    }
    kids += ']';
    WriteObject(
        pagesObject_,
        TDictionary().Name("Type", "Pages").Value("Kids", kids).Number("Count", static_cast<double>(pages_.size())));
    // Marked text (ActualText) is PDF 1.5: the header says so where it can still be changed (in
    // the buffer, or in a file written at places), the catalog's version otherwise.
    bool versionInHeader = !spansUsed_;
    if (spansUsed_ && written_ == buffer_.size()) {
        buffer_[7] = '5';
        versionInHeader = true;
    } else if (spansUsed_ && headerOffset_ >= 0) {
        versionInHeader = ::pwrite(fileDescriptor_, "5", 1, headerOffset_ + 7) == 1;
    }
    TDictionary catalog;
    catalog.Name("Type", "Catalog");
    if (!versionInHeader) {
        catalog.Name("Version", "1.5");
    }
    WriteObject(catalog_, catalog.Ref("Pages", pagesObject_));

    const std::uint64_t index = written_;
    std::string table = "xref\n0 ";
    AppendInteger(table, static_cast<long long>(objectOffsets_.size() + 1));
    table += "\n0000000000 65535 f \n";
    for (const std::uint64_t offset : objectOffsets_) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        table += entry;
    }
    table += "trailer\n";
    table += TDictionary()
                 .Number("Size", static_cast<double>(objectOffsets_.size() + 1))
                 .Ref("Root", catalog_)
                 .Ref("Info", info_)
                 .Text();
    table += "\nstartxref\n";
    AppendInteger(table, static_cast<long long>(index));
    table += "\n%%EOF\n";
    Write(table);
    return Flush();
}
