#include "platform/Metafile.h"

#include "platform/DeviceCaps.h"
#include "platform/Screen.h"

namespace {

// Hundredths of a millimetre per inch.
constexpr int kHundredthsMmPerInch = 2540;

int ScreenPixelsPerInch()
{
    return ScreenDeviceCaps(LOGPIXELSY);
}

} // namespace

void TMetafile::SetSize(int widthPixels, int heightPixels)
{
    referenceWidth_ = widthPixels;
    referenceHeight_ = heightPixels;
}

void TMetafile::SetFrameHundredthsMm(int widthHundredthsMm, int heightHundredthsMm)
{
    frameWidthHundredthsMm_ = widthHundredthsMm;
    frameHeightHundredthsMm_ = heightHundredthsMm;
}

int TMetafile::Width() const
{
    return MulDiv(frameWidthHundredthsMm_, ScreenPixelsPerInch(), kHundredthsMmPerInch);
}

int TMetafile::Height() const
{
    return MulDiv(frameHeightHundredthsMm_, ScreenPixelsPerInch(), kHundredthsMmPerInch);
}

void TMetafile::SetWidth(int screenPixels)
{
    frameWidthHundredthsMm_ = MulDiv(screenPixels, kHundredthsMmPerInch, ScreenPixelsPerInch());
}

void TMetafile::SetHeight(int screenPixels)
{
    frameHeightHundredthsMm_ = MulDiv(screenPixels, kHundredthsMmPerInch, ScreenPixelsPerInch());
}

std::vector<TRecordedText> RecordedTexts(const TMetafile& picture)
{
    std::vector<TRecordedText> texts;
    TFont currentFont;
    for (const TMetafileRecord& record : picture.Records()) {
        if (const auto* setFont = std::get_if<TSetFontRecord>(&record)) {
            currentFont = setFont->Font;
        } else if (const auto* textOut = std::get_if<TTextOutRecord>(&record)) {
            texts.push_back(TRecordedText{textOut->X, textOut->Y, textOut->Text, currentFont});
        }
    }
    return texts;
}
