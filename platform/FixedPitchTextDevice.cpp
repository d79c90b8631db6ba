#include "platform/ByteText.h"
#include "platform/TextDevice.h"

TSize TFixedPitchTextDevice::TextExtent(const TFont& font, std::string_view bytes) const
{
    const int emPixels = font.EmPixels();
    const int halfEmPixels = emPixels / 2;
    int widthPixels = 0;
    ForEachCp932Character(bytes, [&](std::size_t, std::size_t characterBytes) {
        widthPixels += characterBytes == 2 ? emPixels : halfEmPixels;
    });
    return TSize{widthPixels, emPixels};
}
