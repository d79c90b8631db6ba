#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "platform/TextDevice.h"
#include "platform/qt/QtBridge.h"

namespace {

// Layout measures the same one or two fonts millions of times: the Qt font and its metrics
// are kept for the few fonts used last instead of being rebuilt for every call.
class TQtTextDevice final : public TTextDevice {
public:
    TSize TextExtent(const TFont& font, std::string_view bytes) const override
    {
        const QFontMetricsF& metrics = MetricsFor(font);
        const QString text = Cp932ToQString(bytes);
        return TSize{static_cast<int>(std::lround(metrics.horizontalAdvance(text))),
                     static_cast<int>(std::lround(metrics.ascent() + metrics.descent()))};
    }

private:
    // The attributes ToQFont reads.
    struct Key {
        AnsiString name;
        int emPixels = 0;
        TFontStyles style = 0;
        TFontPitch pitch = TFontPitch::fpDefault;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        Key key;
        QFontMetricsF metrics;
    };
    static constexpr std::size_t kCachedFonts = 4;

    const QFontMetricsF& MetricsFor(const TFont& font) const
    {
        const Key key{font.Name(), font.EmPixels(), font.Style(), font.Pitch()};
        for (std::size_t index = 0; index < entries_.size(); ++index) {
            if (entries_[index] && entries_[index]->key == key) {
                if (index != 0) {
                    std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(index),
                                entries_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
                }
                return entries_.front()->metrics;
            }
        }
        std::rotate(entries_.rbegin(), entries_.rbegin() + 1, entries_.rend());
        entries_.front() = std::make_unique<Entry>(Entry{key, QFontMetricsF(ToQFont(font))});
        return entries_.front()->metrics;
    }

    // Most recently used first.
    mutable std::array<std::unique_ptr<Entry>, kCachedFonts> entries_;
};

} // namespace

std::unique_ptr<TTextDevice> MakeQtTextDevice()
{
    return std::make_unique<TQtTextDevice>();
}
