/*
 * Works out text widths from the font's em alone, with no real face behind them, and gives the
 * base text device's answers for a device that offers no advances and no copy for another thread.
 * CharacterAdvances fills one entry per byte, in 64ths of a pixel, and TextExtent adds up those
 * same entries.
 */
#include <algorithm>
#include <numeric>
#include <vector>

#include "platform/ByteText.h"
#include "platform/TextDevice.h"
#include "platform/Utf8Text.h"

bool TTextDevice::CharacterAdvances(const TFont&, std::string_view, std::int32_t*) const
{
    return false;
}

std::unique_ptr<TTextDevice> TTextDevice::MakeThreadDevice() const
{
    return nullptr;
}

void TTextDevice::MeasureAhead(const TFont&, const TCharacterCodes&, int) const {}

std::unique_ptr<TTextDevice> TFixedPitchTextDevice::MakeThreadDevice() const
{
    return std::make_unique<TFixedPitchTextDevice>();
}

bool TFixedPitchTextDevice::CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const
{
    const std::int32_t emAdvance64 = font.EmPixels() * 64;
    // The em is halved in whole pixels before scaling: an em of 15 gives 7 × 64 = 448, not 480.
    const std::int32_t halfEmAdvance64 = font.EmPixels() / 2 * 64;
    if (CodePageOfCharset(font.Charset()) == TCodePage::cpUtf8) {
        ForEachUtf8Character(bytes, [&](std::size_t offset, std::size_t characterBytes, char32_t codePoint) {
            advances64[offset] = Utf8Columns(codePoint) * halfEmAdvance64;
            // Bytes after a character's first get 0, so a sum over bytes counts each character
            // once.
            std::fill_n(advances64 + offset + 1, characterBytes - 1, 0);
        });
        return true;
    }
    ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t characterBytes) {
        advances64[offset] = characterBytes == 2 ? emAdvance64 : halfEmAdvance64;
        if (characterBytes == 2) {
            advances64[offset + 1] = 0;
        }
    });
    return true;
}

TSize TFixedPitchTextDevice::TextExtent(const TFont& font, std::string_view bytes) const
{
    std::vector<std::int32_t> advances64(bytes.size());
    CharacterAdvances(font, bytes, advances64.data());
    const std::int64_t sum64 = std::accumulate(advances64.begin(), advances64.end(), std::int64_t{0});
    return TSize{RoundedAdvancePixels(sum64), font.EmPixels()};
}
