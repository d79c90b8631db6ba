// The one seam for measuring text: the extent of a byte string in a font.
#pragma once

#include <memory>
#include <string_view>

#include "platform/Font.h"
#include "platform/Types.h"

class TTextDevice {
public:
    virtual ~TTextDevice() = default;
    // Advance width and cell height in pixels of `bytes` (code page 932) drawn as one string in
    // `font`, whose height is already in this device's pixels. Measured whole, never summed.
    virtual TSize TextExtent(const TFont& font, std::string_view bytes) const = 0;
};

// Exact, known numbers for tests: height = font.EmPixels(); a double-byte character is that
// height wide, any other byte (a lone lead byte at the end included) half of it, truncated.
class TFixedPitchTextDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override;
};

// The real font engine (Qt), with shaping, at the font's pixel size.
std::unique_ptr<TTextDevice> MakeQtTextDevice();
