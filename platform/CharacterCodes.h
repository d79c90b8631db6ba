// Which characters a text holds, each by the code a font's tables keep it under, so that a
// font can measure them all at once before other threads read what it measured.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

// The code page 932 bytes a code of TCharacterCodes stands for: the byte itself below 256,
// else the lead byte and the trail byte.
inline std::string Cp932BytesOfCode(std::size_t code)
{
    if (code < 0x100) {
        return std::string(1, static_cast<char>(code));
    }
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

class TCharacterCodes {
public:
    // In code page 932 a single byte at its value and a double-byte character at lead × 256 +
    // trail, as ForEachCp932Character splits the text (a lead byte that ends it is a byte of
    // its own); in UTF-8 a character of the basic plane at its code point, a byte that begins
    // no sequence as U+FFFD. Characters above the basic plane are measured whole and not kept.
    static constexpr std::size_t kCodes = std::size_t{1} << 16;

    TCharacterCodes();
    // Adds the characters of `text`, which begins on a character's first byte.
    void AddText(std::string_view text, TCodePage codePage);
    void Add(const TCharacterCodes& other);
    bool Holds(std::size_t code) const { return present_[code] != 0; }

private:
    // One byte a code: the walk over a long text writes them as it goes, without the read a
    // bit set would need.
    std::vector<std::uint8_t> present_;
};
