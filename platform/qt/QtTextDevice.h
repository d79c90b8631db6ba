// The real text device: widths from Qt, summed from per-font advance tables where they add up,
// with the font cache that the printed page's painting shares, so that a row is drawn with the
// advances it was measured with.
#pragma once

#include <memory>

#include "platform/TextDevice.h"
#include "platform/qt/QtFontCache.h"

class TQtTextDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override;
    bool CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const override;
    // A fresh cache measures as this one: its fonts come from the same faces and tables, and
    // start from what this cache's fonts of the same key have measured, which is shared from
    // then on (a font of this cache copies it before it adds an entry).
    std::unique_ptr<TTextDevice> MakeThreadDevice() const override;
    // Each thread measures a range of the characters through a font of its own, whose entries
    // this cache's font then takes: a character's glyph is loaded once, on one thread.
    void MeasureAhead(const TFont& font, const TCharacterCodes& characters, int threads) const override;

    // Measuring fills the cache from a const device: it holds no state a caller can see.
    TQtFontCache& Fonts() const { return fonts_; }

private:
    mutable TQtFontCache fonts_;
};

// The real font engine (Qt), with shaping, at the font's pixel size; advances from per-font
// tables of Qt's own character advances for the fonts whose widths add up.
std::unique_ptr<TTextDevice> MakeQtTextDevice();
