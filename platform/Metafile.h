// A recorded picture: our own display list in the manner of an enhanced metafile.
// Coordinates are pixels of the reference device the picture was recorded against
// (the printer). The picture knows its physical frame (hundredths of a millimetre) and
// from it its display size in screen pixels; it plays back at any scale.
#pragma once

#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Font.h"
#include "platform/Types.h"

enum class TBrushStyle { bsSolid, bsClear };
enum class TPenStyle { psSolid, psDot, psClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 1;
    friend bool operator==(const TPen&, const TPen&) = default;
};

class TMetafile;

// Selection records: they change the state for the records that follow.
struct TSetFontRecord {
    TFont Font;
};
struct TSetBrushRecord {
    TBrush Brush;
};
struct TSetPenRecord {
    TPen Pen;
};
// Text with the top left corner of its text cell at (X, Y), on the current brush.
struct TTextOutRecord {
    int X = 0;
    int Y = 0;
    AnsiString Text;
};
// Brush only; Right and Bottom are not included.
struct TFillRectRecord {
    TRect Rect;
};
// Outlined with the pen and filled with the brush; Right and Bottom are not included.
struct TRectangleRecord {
    TRect Rect;
};
// Another recording with its origin at (X, Y), at a scale of one in reference pixels.
struct TDrawMetafileRecord {
    int X = 0;
    int Y = 0;
    std::shared_ptr<const TMetafile> Picture;
};

using TMetafileRecord = std::variant<TSetFontRecord, TSetBrushRecord, TSetPenRecord, TTextOutRecord, TFillRectRecord,
                                     TRectangleRecord, TDrawMetafileRecord>;

class TMetafile {
public:
    // Size of the recording area in reference pixels, set before recording. Left at 0 × 0,
    // the recording canvas gives the picture the reference device's whole printable area.
    void SetSize(int widthPixels, int heightPixels);
    int ReferenceWidth() const { return referenceWidth_; }
    int ReferenceHeight() const { return referenceHeight_; }

    // Physical size in hundredths of a millimetre; fixed by the recording canvas when recording
    // starts (size × HORZSIZE × 100 / HORZRES, rounded), changed by SetWidth and SetHeight.
    int FrameWidthHundredthsMm() const { return frameWidthHundredthsMm_; }
    int FrameHeightHundredthsMm() const { return frameHeightHundredthsMm_; }
    void SetFrameHundredthsMm(int widthHundredthsMm, int heightHundredthsMm);

    // Display size in screen pixels at the screen's vertical logical resolution S:
    // round(frame × S / 2540). Setting it sets frame = round(pixels × 2540 / S), so that the
    // picture reports exactly the size it was given.
    int Width() const;
    int Height() const;
    void SetWidth(int screenPixels);
    void SetHeight(int screenPixels);

    const std::vector<TMetafileRecord>& Records() const { return records_; }
    void Append(TMetafileRecord record) { records_.push_back(std::move(record)); }
    // Room for `records` records in all, so that a recording of about that many grows no more.
    void Reserve(std::size_t records) { records_.reserve(records); }
    // Drops the recorded contents; size and frame stay.
    void ClearRecords() { records_.clear(); }
    bool Empty() const { return records_.empty(); }

private:
    int referenceWidth_ = 0;
    int referenceHeight_ = 0;
    int frameWidthHundredthsMm_ = 0;
    int frameHeightHundredthsMm_ = 0;
    std::vector<TMetafileRecord> records_;
};

// A surface that plays pictures back: each drawing record with the font, brush and pen in effect
// at that point, as a fresh surface starts from the defaults, and nested recordings between
// BeginPicture and EndPicture with their own state, their origin at (x, y) of the enclosing one.
class TPicturePlayer {
public:
    virtual ~TPicturePlayer() = default;
    virtual void PlayTextOut(int x, int y, std::string_view text, const TFont& font, const TBrush& brush) = 0;
    virtual void PlayFillRect(const TRect& rect, const TBrush& brush) = 0;
    virtual void PlayRectangle(const TRect& rect, const TBrush& brush, const TPen& pen) = 0;
    virtual void BeginPicture(int x, int y) = 0;
    virtual void EndPicture() = 0;
};
void PlayPicture(const TMetafile& picture, TPicturePlayer& player);

// A text drawn by a recording, with the font in effect at that point; for reading pictures
// in tests and checks. Nested recordings are not entered.
struct TRecordedText {
    int X = 0;
    int Y = 0;
    AnsiString Text;
    TFont Font;
};
std::vector<TRecordedText> RecordedTexts(const TMetafile& picture);
