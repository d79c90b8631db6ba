/*
 * Decodes, checks and writes UTF-8, converts it to UTF-16, looks up character properties, finds
 * grapheme cluster boundaries and makes bytes printable. One packed byte per code point, from the
 * included tables, serves the width, stand-alone and boundary questions. Boundaries come from
 * feeding a text's code points in order to one TGraphemeBreaks, which consults a pair table built
 * at compile time and keeps what the longer rules need to remember. The other functions hold no
 * state between calls.
 */
#include "platform/Utf8Text.h"

#include <array>

namespace {

#include "platform/UnicodeTables.inc"

// The Grapheme_Cluster_Break values in the order of tools/unicode-tables.py.
enum TGraphemeBreak : std::uint8_t {
    gbOther,
    gbCr,
    gbLf,
    gbControl,
    gbExtend,
    gbZwj,
    gbRegionalIndicator,
    gbPrepend,
    gbSpacingMark,
    gbL,
    gbV,
    gbT,
    gbLv,
    gbLvt,
    // Sizes both sides of the pair table, so it must stay last. The 14 values before it, 0 to 13,
    // fit the four bits of kGraphemeBreakMask.
    kGraphemeBreaks
};
// Layout of a property byte: bits 0 to 3 the break value, bit 4 pictographic, bits 5 and 6 the
// columns, bit 7 shaped.
constexpr std::uint8_t kGraphemeBreakMask = 0x0F;
constexpr std::uint8_t kPictographic = 0x10;
constexpr int kColumnsShift = 5;
constexpr std::uint8_t kShaped = 0x80;

// Two-step lookup: the high bits of the code point choose a block, the low kPropertyBlockBits bits
// the entry in it. A value past U+10FFFF is looked up as the replacement character, which keeps
// the index inside the tables.
std::uint8_t PropertiesOf(char32_t codePoint)
{
    if (codePoint >= 0x110000) {
        codePoint = kReplacementCodePoint;
    }
    return kProperties[kPropertyBlock[codePoint >> kPropertyBlockBits]][codePoint & ((1u << kPropertyBlockBits) - 1)];
}

// UAX #29 rules GB3 to GB9b and GB999 between two characters; GB11, GB12 and GB13 need what
// came before and are applied on top.
constexpr bool PairBreaks(int before, int after)
{
    if (before == gbCr && after == gbLf) {
        return false;
    }
    // The CR LF test has to come first, or this one would split the pair. Both control tests come
    // before the joining rules, so a combining mark after a control starts a cluster of its own.
    if (before == gbCr || before == gbLf || before == gbControl) {
        return true;
    }
    if (after == gbCr || after == gbLf || after == gbControl) {
        return true;
    }
    // Hangul syllables: L V T, such as U+1100 U+1161 U+11A8, stay together because neither L-V nor
    // V-T breaks.
    if (before == gbL && (after == gbL || after == gbV || after == gbLv || after == gbLvt)) {
        return false;
    }
    if ((before == gbLv || before == gbV) && (after == gbV || after == gbT)) {
        return false;
    }
    if ((before == gbLvt || before == gbT) && after == gbT) {
        return false;
    }
    if (after == gbExtend || after == gbZwj || after == gbSpacingMark || before == gbPrepend) {
        return false;
    }
    return true;
}

constexpr std::array<std::array<bool, kGraphemeBreaks>, kGraphemeBreaks> MakePairBreaks()
{
    std::array<std::array<bool, kGraphemeBreaks>, kGraphemeBreaks> table{};
    for (int before = 0; before < kGraphemeBreaks; ++before) {
        for (int after = 0; after < kGraphemeBreaks; ++after) {
            table[before][after] = PairBreaks(before, after);
        }
    }
    return table;
}
constexpr auto kPairBreaks = MakePairBreaks();

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendEscapedByte(std::string& out, unsigned char byte)
{
    out += "\\x";
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

} // namespace

// Needs offset < text.size(), as the lead byte is read unchecked. Example: E3 81 82 gives 3 from
// the lead, then 0xC1, then 0x3042. A malformed or cut-off sequence returns the default result.
TUtf8Character Utf8CharacterAtAnyForm(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80) {
        return TUtf8Character{lead, 1, true};
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The second byte's range excludes overlong forms, surrogates and code points above
    // U+10FFFF, as the Unicode standard's table of well-formed sequences does.
    unsigned char secondLowest = 0x80;
    unsigned char secondHighest = 0xBF;
    // C0 and C1 could only begin overlong forms, and F5 upwards only values above U+10FFFF; like
    // stray continuation bytes, they reach the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // E0 A0 80 is U+0800, the first code point that needs three bytes; ED 9F BF is U+D7FF, the
        // last before the surrogates.
        secondLowest = lead == 0xE0 ? 0xA0 : 0x80;
        secondHighest = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        secondLowest = lead == 0xF0 ? 0x90 : 0x80;
        secondHighest = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return TUtf8Character{};
    }
    if (offset + length > text.size()) {
        return TUtf8Character{};
    }
    const auto second = static_cast<unsigned char>(text[offset + 1]);
    if (second < secondLowest || second > secondHighest) {
        return TUtf8Character{};
    }
    codePoint = (codePoint << 6) | (second & 0x3F);
    for (std::size_t index = 2; index < length; ++index) {
        const auto byte = static_cast<unsigned char>(text[offset + index]);
        if (!IsContinuation(byte)) {
            return TUtf8Character{};
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    return TUtf8Character{codePoint, length, true};
}

bool IsWellFormedUtf8(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();) {
        const TUtf8Character character = Utf8CharacterAt(text, offset);
        if (!character.wellFormed) {
            return false;
        }
        offset += character.bytes;
    }
    return true;
}

// Expects a code point that is no surrogate and at most U+10FFFF; neither is checked. Example:
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string utf16;
    // Enough for well-formed text: one to three bytes become one unit, four bytes become two.
    utf16.reserve(text.size());
    ForEachUtf8Character(text, [&](std::size_t, std::size_t, char32_t codePoint) {
        if (codePoint >= 0x10000) {
            // Surrogate pair: U+1F600 less 0x10000 is 0xF600, whose high bits 0x3D give D83D and
            // low ten bits 0x200 give DE00.
            utf16.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            utf16.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        } else {
            utf16.push_back(static_cast<char16_t>(codePoint));
        }
    });
    return utf16;
}

int Utf8Columns(char32_t codePoint)
{
    return (PropertiesOf(codePoint) >> kColumnsShift) & 3;
}

bool StandsAlone(char32_t codePoint)
{
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) || codePoint == kReplacementCodePoint) {
        return false;
    }
    // The halfwidth voiced sound marks are Extend in Unicode's data, so the class test below would
    // turn them down.
    if (codePoint == 0xFF9E || codePoint == 0xFF9F) {
        return true;
    }
    const std::uint8_t properties = PropertiesOf(codePoint);
    const std::uint8_t graphemeBreak = properties & kGraphemeBreakMask;
    return (properties & kShaped) == 0 && (graphemeBreak == gbOther || graphemeBreak == gbLv || graphemeBreak == gbLvt);
}

// Returns whether a cluster begins at codePoint, judged from the code points fed before it; the
// first one begins a cluster.
bool TGraphemeBreaks::Feed(char32_t codePoint)
{
    const std::uint8_t properties = PropertiesOf(codePoint);
    // Between two characters of Grapheme_Cluster_Break Other that are not pictographic there
    // is always a boundary, and the state stays as it is.
    const bool plain = (properties & (kGraphemeBreakMask | kPictographic)) == gbOther;
    // After a plain character previous_ is already gbOther, both pictographic flags are false and
    // the indicator count is 0, so skipping the updates loses nothing.
    if (plain && plainBefore_) {
        return true;
    }
    plainBefore_ = plain;
    const std::uint8_t current = properties & kGraphemeBreakMask;
    const bool pictographic = (properties & kPictographic) != 0;
    bool breaks = true;
    if (started_) {
        breaks = kPairBreaks[previous_][current];
        // GB11: an emoji ZWJ sequence.
        if (previous_ == gbZwj && pictographic && joinerAfterPictographic_) {
            breaks = false;
        }
        // GB12, GB13: flags pair the regional indicators from the first.
        if (previous_ == gbRegionalIndicator && current == gbRegionalIndicator) {
            // The count covers the indicators before this one: of four in a row, the second (1)
            // and fourth (3) join, the third (2) breaks.
            breaks = regionalIndicators_ % 2 == 0;
        }
    }
    // Must come before the update of afterPictographic_, which a ZWJ clears. Extend characters
    // leave that flag set, so a pictograph, a variation selector, a ZWJ and another pictograph
    // form one cluster.
    joinerAfterPictographic_ = current == gbZwj && afterPictographic_;
    if (pictographic) {
        afterPictographic_ = true;
    } else if (current != gbExtend) {
        afterPictographic_ = false;
    }
    regionalIndicators_ = current == gbRegionalIndicator ? regionalIndicators_ + 1 : 0;
    previous_ = current;
    started_ = true;
    return breaks;
}

namespace {

// Malformed bytes are tested first, since their codePoint means nothing. Doubling backslashes
// keeps a literal \x41 in the input distinct from an escaped byte.
std::string Escaped(std::string_view bytes, bool backslashEscaped)
{
    std::string escaped;
    escaped.reserve(bytes.size());
    for (std::size_t offset = 0; offset < bytes.size();) {
        const TUtf8Character character = Utf8CharacterAt(bytes, offset);
        const char32_t codePoint = character.codePoint;
        if (!character.wellFormed) {
            AppendEscapedByte(escaped, static_cast<unsigned char>(bytes[offset]));
        } else if (codePoint == '\\' && backslashEscaped) {
            escaped += "\\\\";
        } else if (codePoint < 0x20 || codePoint == 0x7F) {
            AppendEscapedByte(escaped, static_cast<unsigned char>(codePoint));
        } else if (codePoint >= 0x80 && codePoint < 0xA0) {
            // A C1 control in UTF-8 is two bytes; both are shown, so the name reads back.
            for (std::size_t index = 0; index < character.bytes; ++index) {
                AppendEscapedByte(escaped, static_cast<unsigned char>(bytes[offset + index]));
            }
        } else {
            escaped.append(bytes.substr(offset, character.bytes));
        }
        offset += character.bytes;
    }
    return escaped;
}

} // namespace

std::string EscapedName(std::string_view bytes)
{
    return Escaped(bytes, true);
}

std::string EscapedLine(std::string_view bytes)
{
    return Escaped(bytes, false);
}

// Length of the longest run of whole characters from the start that fits maxBytes: two three-byte
// characters with a limit of 5 give 3. Zero when not even the first fits.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t maxBytes)
{
    std::size_t prefix = 0;
    ForEachUtf8Character(text, [&](std::size_t offset, std::size_t characterBytes, char32_t) {
        if (offset + characterBytes > maxBytes) {
            return false;
        }
        prefix = offset + characterBytes;
        return true;
    });
    return prefix;
}
