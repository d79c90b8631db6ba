// A glyph of a text placed along its baseline, as screen painting and the PDF writer take it.
#pragma once

#include <cstdint>

// Its id in the face (a TrueType or OpenType face numbers its glyphs below 65536), where it
// starts from the text's origin and how far it advances, in 1/64 pixel, and the UTF-16 unit it
// stands for (0 where it stands for none alone).
struct TPlacedGlyph {
    std::uint16_t glyph = 0;
    std::int32_t x64 = 0;
    std::int32_t advance64 = 0;
    char16_t character = 0;
};
