// What a drawing device tells about itself: the capability indices of the original interface
// and the part of a printer's device mode this program reads.
#pragma once

#include <cstdint>

// The inch in millimetres, in extended precision for the figures worked out from it.
inline constexpr long double kMillimetresPerInch = 25.4L;

// Device capability indices, with the numbers of the original interface.
enum TDeviceCap : int {
    HORZSIZE = 4,          // width of the printable area, whole millimetres
    VERTSIZE = 6,          // height of the printable area, whole millimetres
    HORZRES = 8,           // width of the printable area, device pixels
    VERTRES = 10,          // height of the printable area, device pixels
    LOGPIXELSX = 88,       // pixels per inch across
    LOGPIXELSY = 90,       // pixels per inch down
    PHYSICALWIDTH = 110,   // width of the paper, device pixels
    PHYSICALHEIGHT = 111,  // height of the paper, device pixels
    PHYSICALOFFSETX = 112, // unprintable strip at the paper's left edge, device pixels
    PHYSICALOFFSETY = 113, // unprintable strip at the paper's top edge, device pixels
};

// The part of a printer's device mode this program reads.
constexpr std::uint32_t DM_SCALE = 0x10;
struct TDevMode {
    std::uint32_t dmFields = 0;
    std::int16_t dmScale = 100; // percent, meaningful when dmFields has DM_SCALE
};
