#include <numeric>
#include <vector>

#include "platform/ByteText.h"
#include "platform/TextDevice.h"

bool TTextDevice::CharacterAdvances(const TFont&, std::string_view, std::int32_t*) const
{
    return false;
}

bool TFixedPitchTextDevice::CharacterAdvances(const TFont& font, std::string_view bytes, std::int32_t* advances64) const
{
    const std::int32_t emAdvance64 = font.EmPixels() * 64;
    const std::int32_t halfEmAdvance64 = font.EmPixels() / 2 * 64;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (IsCp932LeadByte(static_cast<unsigned char>(bytes[offset])) && offset + 1 < bytes.size()) {
            advances64[offset] = emAdvance64;
            advances64[offset + 1] = 0;
            offset += 2;
        } else {
            advances64[offset] = halfEmAdvance64;
            offset += 1;
        }
    }
    return true;
}

TSize TFixedPitchTextDevice::TextExtent(const TFont& font, std::string_view bytes) const
{
    std::vector<std::int32_t> advances64(bytes.size());
    CharacterAdvances(font, bytes, advances64.data());
    const std::int64_t sum64 = std::accumulate(advances64.begin(), advances64.end(), std::int64_t{0});
    return TSize{RoundedAdvancePixels(sum64), font.EmPixels()};
}
