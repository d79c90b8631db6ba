#include "platform/ByteText.h"
#include "platform/TextDevice.h"

TSize TFixedPitchTextDevice::TextExtent(const TFont& font, std::string_view bytes) const
{
    const int emPixels = font.EmPixels();
    const int halfEmPixels = emPixels / 2;
    int widthPixels = 0;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (IsCp932LeadByte(static_cast<unsigned char>(bytes[offset])) && offset + 1 < bytes.size()) {
            widthPixels += emPixels;
            offset += 2;
        } else {
            widthPixels += halfEmPixels;
            offset += 1;
        }
    }
    return TSize{widthPixels, emPixels};
}
