// Routines over UTF-8 byte text: its characters, their grapheme clusters (Unicode's UAX #29,
// extended clusters), the columns they take, decoding at the edges and names shown to people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/Types.h"

inline constexpr char32_t kReplacementCodePoint = 0xFFFD;

// One character of a UTF-8 text: a well-formed sequence (no overlong form, no surrogate,
// nothing above U+10FFFF) and its code point, or a single byte that begins none, which stands
// for U+FFFD.
struct TUtf8Character {
    char32_t codePoint = kReplacementCodePoint;
    std::size_t bytes = 1;
    bool wellFormed = false;
};

// Utf8CharacterAt for what its quick forms leave.
TUtf8Character Utf8CharacterAtAnyForm(std::string_view text, std::size_t offset);

// Length of the UTF-8 sequence that a byte of value `lead` begins; 1 for a byte that begins
// none, so that a bad byte is skipped alone.
constexpr std::size_t Utf8SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    return 1;
}

// The character that begins at `offset` (< text.size()). ASCII and the two- and three-byte
// forms whose second byte may be any continuation byte are read here, the rest out of line.
inline TUtf8Character Utf8CharacterAt(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) {
        return TUtf8Character{lead, 1, true};
    }
    if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && offset + 2 < text.size()) {
        const auto second = static_cast<unsigned char>(text[offset + 1]);
        const auto third = static_cast<unsigned char>(text[offset + 2]);
        if ((second & 0xC0) == 0x80 && (third & 0xC0) == 0x80) {
            return TUtf8Character{(char32_t{lead} & 0x0F) << 12 | (char32_t{second} & 0x3F) << 6 | (third & 0x3F), 3,
                                  true};
        }
    } else if (lead >= 0xC2 && lead <= 0xDF && offset + 1 < text.size()) {
        const auto second = static_cast<unsigned char>(text[offset + 1]);
        if ((second & 0xC0) == 0x80) {
            return TUtf8Character{(char32_t{lead} & 0x1F) << 6 | (second & 0x3F), 2, true};
        }
    }
    return Utf8CharacterAtAnyForm(text, offset);
}

// The one walk over the characters of a UTF-8 text. Calls `visit(offset, characterBytes,
// codePoint)` for each character in order; a visit that returns false stops the walk.
template <typename Visit>
void ForEachUtf8Character(std::string_view text, Visit visit)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto lead = static_cast<unsigned char>(text[offset]);
        TUtf8Character character{lead, 1, true};
        if (lead >= 0x80) {
            character = Utf8CharacterAt(text, offset);
        }
        if constexpr (std::is_same_v<decltype(visit(offset, character.bytes, character.codePoint)), bool>) {
            if (!visit(offset, character.bytes, character.codePoint)) {
                return;
            }
        } else {
            visit(offset, character.bytes, character.codePoint);
        }
        offset += character.bytes;
    }
}

bool IsWellFormedUtf8(std::string_view text);

// The characters of `text` in UTF-16, each byte that begins no sequence as one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Appends the UTF-8 form of `codePoint` (a scalar value).
void AppendUtf8(std::string& out, char32_t codePoint);

// Columns a character takes where a double-byte character of code page 932 takes two: two for
// East Asian Width W and F, none for combining marks, format characters and the vowels and
// finals of conjoining Hangul, one for any other.
int Utf8Columns(char32_t codePoint);

// Whether the character's glyph and advance never depend on its neighbours: no combining mark,
// joiner, selector, emoji modifier, regional indicator, conjoining jamo, control, or letter of a
// script that is shaped (right-to-left and complex scripts). Only such characters may be
// measured one at a time. A pictographic character stands alone: what joins it to others
// (a ZWJ, a selector, a modifier) does not.
// The half-width voiced sound marks (U+FF9E, U+FF9F) stand alone: they extend a cluster, but
// are spacing letters of their own in every face, as in code page 932.
bool StandsAlone(char32_t codePoint);

// The boundaries of extended grapheme clusters, fed one character after the other from the
// start of a text (or of a line: a line end always ends a cluster).
class TGraphemeBreaks {
public:
    // Whether a cluster boundary lies before `codePoint`, the character after the ones fed so
    // far; feeds it. True for the first character.
    bool BreakBefore(char32_t codePoint)
    {
        // Between two such characters there is always a boundary, and the state stays as it is.
        const bool plain = Plain(codePoint);
        if (plain && plainAtHandBefore_) {
            return true;
        }
        plainAtHandBefore_ = plain;
        return Feed(codePoint);
    }

    // Whether the character fed last is Plain: a boundary then lies before every Plain
    // character that follows, and feeding one leaves the state as it is.
    bool AfterPlain() const { return plainAtHandBefore_; }

    // Characters of Grapheme_Cluster_Break Other, not pictographic, that text holds most, told
    // without the tables: printable ASCII, and the kana (not the combining voiced sound marks
    // U+3099, U+309A), prolonged sound mark, middle dot, ideographs, ideographic space,
    // punctuation and brackets, full-width forms and half-width katakana (not the sound marks
    // U+FF9E, U+FF9F) of Japanese text, the dashes, quotation marks and ellipses of general
    // punctuation, the plain arrows, and the Latin letters, signs and spacing modifiers of
    // U+00A0..02FF (not the soft hyphen or the pictographic © and ®).
    static bool Plain(char32_t codePoint)
    {
        if (codePoint < 0x7F) {
            return codePoint >= 0x20;
        }
        return (codePoint >= 0x4E00 && codePoint <= 0x9FFF) || (codePoint >= 0x3041 && codePoint <= 0x3096) ||
               (codePoint >= 0x309B && codePoint <= 0x30FF) || (codePoint >= 0xFF01 && codePoint <= 0xFF9D) ||
               (codePoint >= 0x3000 && codePoint <= 0x3011) || (codePoint >= 0x2010 && codePoint <= 0x2027) ||
               (codePoint >= 0x2190 && codePoint <= 0x2193) ||
               (codePoint >= 0xA0 && codePoint <= 0x2FF && codePoint != 0xA9 && codePoint != 0xAD && codePoint != 0xAE);
    }

private:
    bool Feed(char32_t codePoint);

    bool plainAtHandBefore_ = false;
    // The character before is of Grapheme_Cluster_Break Other and not pictographic.
    bool plainBefore_ = false;
    bool started_ = false;
    std::uint8_t previous_ = 0;
    // Regional indicators directly before, counted.
    int regionalIndicators_ = 0;
    // The characters before end with an Extended_Pictographic and Extend characters after it.
    bool afterPictographic_ = false;
    // The character before is a ZWJ that follows such a sequence.
    bool joinerAfterPictographic_ = false;
};

// Whether a grapheme cluster boundary lies before byte `offset` (0 < offset < size) of a line
// that begins a cluster at its first byte, where the bytes around it tell without the walk from
// the line's start: none inside a well-formed sequence of two or three bytes, nor between CR and
// LF, nor before a mark that extends a Plain character; one before any other control byte, and
// before a Plain character of one to three bytes that follows a character that cannot be a
// Prepend (after which alone a Plain character would not begin a cluster). Unknown otherwise.
enum class TNearBoundary : std::uint8_t { kInside, kBoundary, kUnknown };
inline TNearBoundary Utf8BoundaryNear(const unsigned char* bytes, std::size_t size, std::size_t offset)
{
    // Leads of three bytes whose second byte may be any continuation byte (not E0 or ED).
    const auto anyThreeByteLead = [](unsigned char lead) { return lead >= 0xE1 && lead <= 0xEF && lead != 0xED; };
    const auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    const unsigned char byte = bytes[offset];
    const unsigned char before = bytes[offset - 1];
    if (continuation(byte)) {
        if ((before >= 0xC2 && before <= 0xDF) ||
            (anyThreeByteLead(before) && offset + 1 < size && continuation(bytes[offset + 1])) ||
            (offset >= 2 && continuation(before) && anyThreeByteLead(bytes[offset - 2]))) {
            return TNearBoundary::kInside;
        }
        return TNearBoundary::kUnknown;
    }
    if (byte < 0x20 || byte == 0x7F) {
        return byte == '\n' && before == '\r' ? TNearBoundary::kInside : TNearBoundary::kBoundary;
    }
    // The code point of the two- or three-byte form at `at`, none where it is not one: from C2
    // on two bytes and from E1 on three are never overlong, and ED's surrogates are neither
    // Plain nor a mark.
    const auto codePointAt = [&](std::size_t at) -> char32_t {
        const unsigned char lead = bytes[at];
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < size && continuation(bytes[at + 1])) {
            return (char32_t{lead} & 0x1F) << 6 | (char32_t{bytes[at + 1]} & 0x3F);
        }
        if (lead >= 0xE1 && lead <= 0xEF && at + 2 < size && continuation(bytes[at + 1]) &&
            continuation(bytes[at + 2])) {
            return (char32_t{lead} & 0x0F) << 12 | (char32_t{bytes[at + 1]} & 0x3F) << 6 | (char32_t{bytes[at + 2]} & 0x3F);
        }
        return 0;
    };
    const char32_t codePoint = byte < 0x80 ? char32_t{byte} : codePointAt(offset);
    if (!TGraphemeBreaks::Plain(codePoint)) {
        // A mark that extends the character before, unless that is a control: the combining
        // diacritics, the kana sound marks, ZWJ and the variation selectors.
        const bool extends = (codePoint >= 0x300 && codePoint <= 0x36F) || codePoint == 0x3099 ||
                             codePoint == 0x309A || codePoint == 0xFF9E || codePoint == 0xFF9F ||
                             codePoint == 0x200D || (codePoint >= 0xFE00 && codePoint <= 0xFE0F);
        const bool plainBefore = (before >= 0x20 && before < 0x7F) ||
                                 (offset >= 2 && before >= 0x80 && TGraphemeBreaks::Plain(codePointAt(offset - 2)) &&
                                  bytes[offset - 2] < 0xE0) ||
                                 (offset >= 3 && TGraphemeBreaks::Plain(codePointAt(offset - 3)) && bytes[offset - 3] >= 0xE0);
        return extends && plainBefore ? TNearBoundary::kInside : TNearBoundary::kUnknown;
    }
    // The character before ends at offset - 1: a byte below 0x80, a lead byte that its cut
    // sequence leaves alone, or the last byte of a sequence or a stray continuation byte. Of
    // these only a well-formed sequence can be a Prepend, and the Prepends' sequences begin with
    // D8, DB or DC (two bytes), E0 (three) or F0 (four).
    if (continuation(before) &&
        ((offset >= 2 && (bytes[offset - 2] == 0xD8 || bytes[offset - 2] == 0xDB || bytes[offset - 2] == 0xDC)) ||
         (offset >= 3 && bytes[offset - 3] == 0xE0) || (offset >= 4 && bytes[offset - 4] == 0xF0))) {
        return TNearBoundary::kUnknown;
    }
    return TNearBoundary::kBoundary;
}

// A name (of a file, a job) for people: valid UTF-8 as it is; every byte that begins no
// sequence, every control character and the backslash escaped as "\xHH" ("\\" for the
// backslash), so that a name is one line of text and says which bytes it holds.
std::string EscapedName(std::string_view bytes);
// A line of a message for people: as EscapedName, the backslash left as it is.
std::string EscapedLine(std::string_view bytes);

// The longest prefix of `text` of at most `maxBytes` bytes that ends after a whole character.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t maxBytes);
