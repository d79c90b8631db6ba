#include "platform/qt/QtTextDevice.h"

#include <QFontMetricsF>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "platform/qt/QtBridge.h"

TSize TQtTextDevice::TextExtent(const TFont& font, std::string_view bytes) const
{
    TQtFont& qtFont = fonts_.For(font);
    const QFontMetricsF& metrics = qtFont.Metrics();
    const int heightPixels = static_cast<int>(std::lround(metrics.ascent() + metrics.descent()));
    std::vector<std::int32_t> advances64(bytes.size());
    if (qtFont.CharacterAdvances(bytes, advances64.data())) {
        const std::int64_t sum64 = std::accumulate(advances64.begin(), advances64.end(), std::int64_t{0});
        return TSize{RoundedAdvancePixels(sum64), heightPixels};
    }
    return TSize{static_cast<int>(std::lround(metrics.horizontalAdvance(TextToQString(bytes, font)))), heightPixels};
}

bool TQtTextDevice::CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const
{
    return fonts_.For(font).CharacterAdvances(bytes, advances64);
}

std::unique_ptr<TTextDevice> MakeQtTextDevice()
{
    return std::make_unique<TQtTextDevice>();
}
