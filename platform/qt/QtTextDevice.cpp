#include "platform/qt/QtTextDevice.h"

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/qt/QtBridge.h"

TSize TQtTextDevice::TextExtent(const TFont& font, std::string_view bytes) const
{
    TQtFont& qtFont = fonts_.For(font);
    const TQtFont::TLineFigures& figures = qtFont.LineFigures();
    const int heightPixels = static_cast<int>(std::lround(figures.ascent + figures.descent));
    // A sum of 1/64 pixels rounds as RoundedAdvancePixels does.
    return TSize{static_cast<int>(std::floor(qtFont.Width(bytes) + 0.5)), heightPixels};
}

bool TQtTextDevice::CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const
{
    return fonts_.For(font).CharacterAdvances(bytes, advances64);
}

std::unique_ptr<TTextDevice> TQtTextDevice::MakeThreadDevice() const
{
    return std::make_unique<TQtTextDevice>();
}

std::unique_ptr<TTextDevice> MakeQtTextDevice()
{
    return std::make_unique<TQtTextDevice>();
}
