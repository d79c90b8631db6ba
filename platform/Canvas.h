// Drawing surfaces. Units are the pixels of the device behind the surface.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/Font.h"
#include "platform/Metafile.h"
#include "platform/TextDevice.h"
#include "platform/Types.h"

class TPrinter;

class TCanvas {
public:
    TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas() = default;

    // The surface's current font, brush (default solid white) and pen (solid black, 1 pixel).
    TFont& Font() { return font_; }
    TBrush& Brush() { return brush_; }
    TPen& Pen() { return pen_; }

    // Measured as one string in the current font.
    TSize TextExtent(std::string_view text) { return MeasureText(text); }
    int TextWidth(std::string_view text) { return MeasureText(text).cx; }
    int TextHeight(std::string_view text) { return MeasureText(text).cy; }
    // The advances of the characters of `text` in the current font, as TTextDevice's
    // CharacterAdvances gives them; false where its widths must be measured whole.
    bool TextAdvances(std::string_view text, std::int32_t* advances64) { return MeasureAdvances(text, advances64); }

    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual void FillRect(const TRect& rect) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    // A picture that does not exist is a caller's error on every surface: EDrawError.
    void Draw(int x, int y, std::shared_ptr<const TMetafile> picture);
    void Draw(int x, int y, const TMetafile& picture) { Draw(x, y, std::make_shared<const TMetafile>(picture)); }

protected:
    virtual TSize MeasureText(std::string_view text) = 0;
    virtual bool MeasureAdvances(std::string_view text, std::int32_t* advances64) = 0;
    // `picture` is never null.
    virtual void DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture) = 0;

private:
    TFont font_;
    TBrush brush_;
    TPen pen_;
};

// Records into a picture, measuring through the reference device's text device.
// Constructing it starts the recording (fixes the picture's frame from the reference device's
// HORZSIZE, VERTSIZE, HORZRES and VERTRES); Close, or the destructor, ends it.
// The printable area a recording is framed by: the reference device's, in its pixels and in
// whole millimetres.
struct TRecordingFrame {
    int widthMillimetres = 0;
    int heightMillimetres = 0;
    int widthPixels = 0;
    int heightPixels = 0;
};
// As the device's capabilities give it now.
TRecordingFrame RecordingFrameOf(TPrinter& referenceDevice);

class TMetafileCanvas final : public TCanvas {
public:
    TMetafileCanvas(TMetafile& picture, TPrinter& referenceDevice);
    // The frame from `referenceDevice`, measuring through `measuringDevice` (a device with the
    // widths of the reference's own).
    TMetafileCanvas(TMetafile& picture, TPrinter& referenceDevice, const TTextDevice& measuringDevice);
    // The frame as `frame` gives it, for a recording made away from its reference device.
    TMetafileCanvas(TMetafile& picture, const TRecordingFrame& frame, const TTextDevice& measuringDevice);
    ~TMetafileCanvas() override;

    void Close();

    void TextOut(int x, int y, std::string_view text) override;
    void FillRect(const TRect& rect) override;
    void Rectangle(int left, int top, int right, int bottom) override;

protected:
    TSize MeasureText(std::string_view text) override;
    bool MeasureAdvances(std::string_view text, std::int32_t* advances64) override;
    void DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture) override;

private:
    void RecordStateChanges();

    TMetafile* picture_;
    const TTextDevice& textDevice_;
    bool fontRecorded_ = false;
    bool brushRecorded_ = false;
    bool penRecorded_ = false;
    TFont recordedFont_;
    TBrush recordedBrush_;
    TPen recordedPen_;
};
