/*
 * Converts a picture's physical frame to and from screen pixels, and replays its records in order.
 * Only the frame is stored, so the pixel size is worked out anew from the screen's resolution.
 * Replay carries the current font, brush and pen along and hands them to the drawing calls, so a
 * selection record must come before the drawings it is meant for.
 */
#include "platform/Metafile.h"

#include <type_traits>
#include <variant>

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
    // A frame of 21000 at 96 pixels per inch gives 21000 × 96 / 2540 = 793.7, so 794. The vertical
    // resolution serves for the width too, which keeps the picture's proportions.
    return MulDiv(frameWidthHundredthsMm_, ScreenPixelsPerInch(), kHundredthsMmPerInch);
}

int TMetafile::Height() const
{
    return MulDiv(frameHeightHundredthsMm_, ScreenPixelsPerInch(), kHundredthsMmPerInch);
}

void TMetafile::SetWidth(int screenPixels)
{
    // 794 pixels at 96 per inch give 794 × 2540 / 96 = 21007.9, stored as 21008, which Width turns
    // back into 794.
    frameWidthHundredthsMm_ = MulDiv(screenPixels, kHundredthsMmPerInch, ScreenPixelsPerInch());
}

void TMetafile::SetHeight(int screenPixels)
{
    frameHeightHundredthsMm_ = MulDiv(screenPixels, kHundredthsMmPerInch, ScreenPixelsPerInch());
}

void PlayPicture(const TMetafile& picture, TPicturePlayer& player)
{
    // Local to the call, so a nested picture starts from the defaults and cannot change the state
    // of the one around it.
    TFont font;
    TBrush brush;
    TPen pen;
    for (const TMetafileRecord& record : picture.Records()) {
        std::visit(
            [&](const auto& item) {
                using Record = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Record, TSetFontRecord>) {
                    font = item.Font;
                } else if constexpr (std::is_same_v<Record, TSetBrushRecord>) {
                    brush = item.Brush;
                } else if constexpr (std::is_same_v<Record, TSetPenRecord>) {
                    pen = item.Pen;
                } else if constexpr (std::is_same_v<Record, TTextOutRecord>) {
                    player.PlayTextOut(item.X, item.Y, item.Text, font, brush);
                } else if constexpr (std::is_same_v<Record, TFillRectRecord>) {
                    player.PlayFillRect(item.Rect, brush);
                } else if constexpr (std::is_same_v<Record, TRectangleRecord>) {
                    player.PlayRectangle(item.Rect, brush, pen);
                } else if constexpr (std::is_same_v<Record, TDrawMetafileRecord>) {
                    // A null picture draws nothing, and its BeginPicture and EndPicture are left
                    // out together.
                    if (item.Picture) {
                        player.BeginPicture(item.X, item.Y);
                        PlayPicture(*item.Picture, player);
                        player.EndPicture();
                    }
                }
            },
            record);
    }
}

std::vector<TRecordedText> RecordedTexts(const TMetafile& picture)
{
    std::vector<TRecordedText> texts;
    TFont currentFont;
    for (const TMetafileRecord& record : picture.Records()) {
        if (const auto* setFont = std::get_if<TSetFontRecord>(&record)) {
            currentFont = setFont->Font;
        } else if (const auto* textOut = std::get_if<TTextOutRecord>(&record)) {
            // Copies the font, so later font records leave this entry alone.
            texts.push_back(TRecordedText{textOut->X, textOut->Y, textOut->Text, currentFont});
        }
    }
    return texts;
}
