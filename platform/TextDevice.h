// The one seam for measuring text: the extent of a byte string in a font, and the advances
// of its characters where widths are their sums.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/CharacterCodes.h"
#include "platform/Font.h"
#include "platform/Types.h"

// Advances are in 1/64 pixel (26.6 fixed point, the font engine's own unit). A string whose
// advances sum to `advance64` is RoundedAdvancePixels(advance64) pixels wide.
constexpr int RoundedAdvancePixels(std::int64_t advance64)
{
    return static_cast<int>((advance64 + 32) >> 6);
}

class TTextDevice {
public:
    virtual ~TTextDevice() = default;
    // Advance width and cell height in pixels of `bytes` (in the code page of the font's
    // character set: CodePageOfCharset) drawn as one string in
    // `font`, whose height is already in this device's pixels: the figure of the string measured
    // whole, which a device may take from its characters' advances only where their sum is it.
    virtual TSize TextExtent(const TFont& font, std::string_view bytes) const = 0;

    // Where the widths of `bytes` in `font` add up, fills advances64[0 .. bytes.size()) and
    // gives true: a byte that begins a character holds that character's advance, the trail
    // byte of a double-byte character 0, and in UTF-8 every byte of a character after its
    // first 0; a lead byte that is the last byte of `bytes` is a character of its own, and so
    // are a lead byte and a next byte that cannot be its trail (each entry then holds its own
    // character's advance). Every entry is ≥ 0, and every
    // prefix of `bytes` that ends after a character (a lone lead byte at its end included) has
    //     TextExtent(font, prefix).cx == RoundedAdvancePixels(sum of its entries).
    // Gives false, with the entries unspecified, where that is not certain (a font that kerns
    // or substitutes, a character drawn from another face, control and unassigned bytes):
    // such text is measured whole. The default knows no advances.
    virtual bool CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const;

    // A device of its own for another thread, which measures every text as this one does and
    // shares nothing with it (its fonts are made on the thread that measures first); none
    // where this device cannot make one. The default makes none.
    virtual std::unique_ptr<TTextDevice> MakeThreadDevice() const;
    // Measures `characters` in `font` now, on up to `threads` threads, so that the devices
    // MakeThreadDevice makes from then on start from what this one measured: they share it,
    // read-only, and neither hold tables of their own for those characters nor ask their own
    // font engine for them. The default measures nothing ahead.
    virtual void MeasureAhead(const TFont& font, const TCharacterCodes& characters, int threads) const;
};

// Exact, known numbers for tests: height = font.EmPixels(); a double-byte character is that
// height wide, any other byte (a lone lead byte at the end included) half of it, truncated.
// In UTF-8 (UTF8_CHARSET) a character is that half as many times as its Utf8Columns, a byte
// that begins no sequence once. Its widths add up, and it gives their advances.
class TFixedPitchTextDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override;
    bool CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const override;
    std::unique_ptr<TTextDevice> MakeThreadDevice() const override;
};
