/*
 * Turns drawing calls into records appended to a picture. The constructors lead to one that clears
 * the picture and fixes its physical frame from the reference device's figures, so the picture's
 * size must be set before the canvas is made. Each drawing call first records whatever font, brush
 * or pen has changed, then itself, which is the order playback relies on. Text is measured by the
 * text device and touches no record.
 */
#include "platform/Canvas.h"
#include "platform/DeviceCaps.h"
#include "platform/Errors.h"
#include "platform/Font.h"
#include "platform/Printer.h"

TMetafileCanvas::TMetafileCanvas(TMetafile& picture, TPrinter& referenceDevice)
    : TMetafileCanvas(picture, referenceDevice, referenceDevice.TextDevice())
{}

TRecordingFrame RecordingFrameOf(TPrinter& referenceDevice)
{
    TRecordingFrame frame;
    frame.widthMillimetres = referenceDevice.GetDeviceCaps(HORZSIZE);
    frame.heightMillimetres = referenceDevice.GetDeviceCaps(VERTSIZE);
    frame.widthPixels = referenceDevice.GetDeviceCaps(HORZRES);
    frame.heightPixels = referenceDevice.GetDeviceCaps(VERTRES);
    return frame;
}

TMetafileCanvas::TMetafileCanvas(TMetafile& picture, TPrinter& referenceDevice, const TTextDevice& measuringDevice)
    : TMetafileCanvas(picture, RecordingFrameOf(referenceDevice), measuringDevice)
{}

TMetafileCanvas::TMetafileCanvas(TMetafile& picture, const TRecordingFrame& frame, const TTextDevice& measuringDevice)
    : picture_(&picture),
      textDevice_(measuringDevice)
{
    const int printableWidthMm = frame.widthMillimetres;
    const int printableHeightMm = frame.heightMillimetres;
    const int printableWidthPixels = frame.widthPixels;
    const int printableHeightPixels = frame.heightPixels;
    // A new recording replaces what the picture held before, as a new enhanced metafile would.
    picture.ClearRecords();
    // Only a size of zero both ways means unset. With one side set, the other stays zero and its
    // frame comes out as zero too.
    if (picture.ReferenceWidth() == 0 && picture.ReferenceHeight() == 0) {
        picture.SetSize(printableWidthPixels, printableHeightPixels);
        picture.SetFrameHundredthsMm(printableWidthMm * 100, printableHeightMm * 100);
    } else {
        // Scales the printable size by the picture's share of it: 2400 pixels on a device of 4800
        // pixels and 200 mm give 2400 × 20000 / 4800 = 10000, that is 100 mm.
        picture.SetFrameHundredthsMm(MulDiv(picture.ReferenceWidth(), printableWidthMm * 100, printableWidthPixels),
                                     MulDiv(picture.ReferenceHeight(), printableHeightMm * 100, printableHeightPixels));
    }
}

TMetafileCanvas::~TMetafileCanvas()
{
    Close();
}

void TMetafileCanvas::Close()
{
    // The canvas does not own the picture; it only lets go of it, so closing twice does no harm
    // and the records stay.
    picture_ = nullptr;
}

void TMetafileCanvas::RecordStateChanges()
{
    // The drawing methods come through here before they use the picture, so this one check covers
    // them.
    if (picture_ == nullptr) {
        throw EDrawError("drawing on a recording surface that has been closed");
    }
    // The flag forces a record the first time, even for a font equal to the default. After that an
    // unchanged font adds nothing, so ten texts in one font share one font record.
    if (!fontRecorded_ || !(recordedFont_ == Font())) {
        picture_->Append(TSetFontRecord{Font()});
        recordedFont_ = Font();
        fontRecorded_ = true;
    }
    if (!brushRecorded_ || !(recordedBrush_ == Brush())) {
        picture_->Append(TSetBrushRecord{Brush()});
        recordedBrush_ = Brush();
        brushRecorded_ = true;
    }
    if (!penRecorded_ || !(recordedPen_ == Pen())) {
        picture_->Append(TSetPenRecord{Pen()});
        recordedPen_ = Pen();
        penRecorded_ = true;
    }
}

void TMetafileCanvas::TextOut(int x, int y, std::string_view text)
{
    RecordStateChanges();
    picture_->Append(TTextOutRecord{x, y, AnsiString(text)});
}

void TMetafileCanvas::FillRect(const TRect& rect)
{
    RecordStateChanges();
    picture_->Append(TFillRectRecord{rect});
}

void TMetafileCanvas::Rectangle(int left, int top, int right, int bottom)
{
    RecordStateChanges();
    picture_->Append(TRectangleRecord{TRect{left, top, right, bottom}});
}

void TCanvas::Draw(int x, int y, std::shared_ptr<const TMetafile> picture)
{
    if (!picture) {
        throw EDrawError("drawing a picture that does not exist");
    }
    DrawPicture(x, y, std::move(picture));
}

void TMetafileCanvas::DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture)
{
    // The nested picture plays with its own state; the call is still needed for its check that the
    // canvas is open.
    RecordStateChanges();
    picture_->Append(TDrawMetafileRecord{x, y, std::move(picture)});
}

TSize TMetafileCanvas::MeasureText(std::string_view text)
{
    return textDevice_.TextExtent(Font(), text);
}

bool TMetafileCanvas::MeasureAdvances(std::string_view text, std::int32_t* advances64)
{
    return textDevice_.CharacterAdvances(Font(), text, advances64);
}
