#include "platform/qt/QtTextDevice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

#include "platform/Parts.h"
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
    auto device = std::make_unique<TQtTextDevice>();
    device->fonts_.StartFrom(fonts_.Measures());
    return device;
}

void TQtTextDevice::MeasureAhead(const TFont& font, const TCharacterCodes& characters, int threads) const
{
    TQtFont& measuring = fonts_.For(font);
    if (!measuring.KeepsTables()) {
        return;
    }
    std::size_t count = 0;
    for (std::size_t code = 0; code < TCharacterCodes::kCodes; ++code) {
        count += characters.Holds(code) ? 1 : 0;
    }
    // A thread's font costs about as much as a few hundred characters.
    constexpr std::size_t kCharactersForAThread = 256;
    const std::size_t parts =
        std::max<std::size_t>(1, std::min(static_cast<std::size_t>(std::max(threads, 1)), count / kCharactersForAThread));
    if (parts < 2) {
        measuring.MeasureAhead(characters);
        return;
    }
    // Ranges of codes with about as many characters each.
    std::vector<std::size_t> bounds{0};
    std::size_t seen = 0;
    for (std::size_t code = 0; code < TCharacterCodes::kCodes && bounds.size() < parts; ++code) {
        seen += characters.Holds(code) ? 1 : 0;
        if (seen * parts >= count * bounds.size()) {
            bounds.push_back(code + 1);
        }
    }
    bounds.resize(parts, TCharacterCodes::kCodes);
    bounds.push_back(TCharacterCodes::kCodes);
    // The threads' fonts are made, read and let go on their threads; what they measured goes
    // into this cache's font one thread at a time, while this thread waits for them.
    std::mutex taking;
    RunParts(static_cast<int>(parts), [&](int part) {
        TQtFont own(font);
        own.MeasureAhead(characters, bounds[static_cast<std::size_t>(part)], bounds[static_cast<std::size_t>(part) + 1]);
        const std::lock_guard<std::mutex> lock(taking);
        measuring.TakeEntries(own);
    });
}

std::unique_ptr<TTextDevice> MakeQtTextDevice()
{
    return std::make_unique<TQtTextDevice>();
}
