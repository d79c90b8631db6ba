// Sheet images: the grid of scaled sheet pictures that the box shows, their redisplay, their
// expected sizes, and the forwarding of their mouse, drag and dock events to the box.
#include <algorithm>

#include "platform/PrinterSelection.h"
#include "platform/Screen.h"
#include "preview/BusyCursor.h"
#include "preview/PrevBox.h"

namespace {

// The sheet picture has 50 printer pixels of room around the paper on the left and top, and
// the 50-pixel shadow plus 50 empty pixels on the right and bottom.
constexpr int kPaperInsetPixels = 50;
constexpr int kShadowInsetPixels = 100;
constexpr int kPictureExtraPixels = 150;
constexpr TColor kShadowColor = RGB(128, 128, 128);

// Where a sheet image sits in the box's client area, for events that arrive in its own
// coordinates. Anything that is not a control adds nothing.
TPoint ControlOrigin(const TObject* Sender)
{
    const auto* control = dynamic_cast<const TControl*>(Sender);
    if (control == nullptr) {
        return {};
    }
    return {control->Left(), control->Top()};
}

} // namespace

void TPreviewBox::DrawSheetImage(int FirstPage, int ImageNo)
{
    if (FirstPage < 1 || FirstPage > FPageCount || ImageNo < 1 || ImageNo > FImageCount) {
        return;
    }

    // Sheet image 1's size in screen pixels places every other image of the grid.
    int firstImageWidth = 0;
    int firstImageHeight = 0;
    if (ImageNo > 1 && !FImages.empty() && FImages.front() != nullptr) {
        firstImageWidth = FImages.front()->Width();
        firstImageHeight = FImages.front()->Height();
    }

    if (static_cast<int>(FImages.size()) < ImageNo) {
        FImages.resize(ImageNo);
    }
    if (FImages[ImageNo - 1] == nullptr) {
        auto image = std::make_unique<TImage>(this);
        image->SetParent(this);
        image->SetAutoSize(true);
        image->SetOnClick([this](TObject* Sender) { ImageClick(Sender); });
        image->SetOnDblClick([this](TObject* Sender) { ImageDblClick(Sender); });
        image->SetOnMouseDown([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
            ImageMouseDown(Sender, Button, Shift, X, Y);
        });
        image->SetOnMouseMove(
            [this](TObject* Sender, TShiftState Shift, int X, int Y) { ImageMouseMove(Sender, Shift, X, Y); });
        image->SetOnMouseUp([this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
            ImageMouseUp(Sender, Button, Shift, X, Y);
        });
        image->SetOnDragDrop(
            [this](TObject* Sender, TObject* Source, int X, int Y) { ImageDragDrop(Sender, Source, X, Y); });
        image->SetOnDragOver([this](TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
            ImageDragOver(Sender, Source, X, Y, State, Accept);
        });
        image->SetOnStartDock(
            [this](TObject* Sender, TDragObject*& DragObject) { ImageStartDock(Sender, DragObject); });
        image->SetOnEndDock(
            [this](TObject* Sender, TObject* Target, int X, int Y) { ImageEndDock(Sender, Target, X, Y); });
        image->SetOnStartDrag(
            [this](TObject* Sender, TDragObject*& DragObject) { ImageStartDrag(Sender, DragObject); });
        image->SetOnEndDrag(
            [this](TObject* Sender, TObject* Target, int X, int Y) { ImageEndDrag(Sender, Target, X, Y); });
        FImages[ImageNo - 1] = std::move(image);
    }
    TImage& image = *FImages[ImageNo - 1];

    // Until the new picture is ready the image shows nothing; a failure below leaves it so.
    image.ClearPicture();
    image.SetLeft(((ImageNo - 1) % FColumn) * firstImageWidth);
    image.SetTop(((ImageNo - 1) / FColumn) * firstImageHeight);

    // The sheet picture in printer pixels: shadow, paper, the dotted printable area, and the
    // sheet recording whose origin is the printable area's corner.
    TMetafile picture;
    picture.SetSize(FPaperWidth + kPictureExtraPixels, FPaperHeight + kPictureExtraPixels);
    TMetafileCanvas canvas(picture, Printer());
    canvas.Brush().Color = kShadowColor;
    canvas.FillRect(
        {kShadowInsetPixels, kShadowInsetPixels, FPaperWidth + kShadowInsetPixels, FPaperHeight + kShadowInsetPixels});
    canvas.Brush().Color = clWhite;
    canvas.Rectangle(kPaperInsetPixels, kPaperInsetPixels, FPaperWidth + kPaperInsetPixels,
                     FPaperHeight + kPaperInsetPixels);
    canvas.Pen().Style = TPenStyle::psDot;
    const int printableLeft = FOffsetLeft + kPaperInsetPixels;
    const int printableTop = FOffsetTop + kPaperInsetPixels;
    canvas.Rectangle(printableLeft, printableTop, printableLeft + FPrintableWidth, printableTop + FPrintableHeight);
    canvas.Pen().Style = TPenStyle::psSolid;
    if (std::unique_ptr<TMetafile> sheet = MakeSheet(FirstPage)) {
        canvas.Draw(printableLeft, printableTop, std::shared_ptr<const TMetafile>(std::move(sheet)));
    }
    canvas.Close();

    // Display size in screen pixels: the natural size of the picture's physical frame, scaled
    // to Ratio percent.
    const int naturalWidth = picture.Width();
    picture.SetWidth(naturalWidth * FRatio / 100);
    const int naturalHeight = picture.Height();
    picture.SetHeight(naturalHeight * FRatio / 100);

    image.SetPicture(picture);
}

void TPreviewBox::RemoveSurplusImages()
{
    while (static_cast<int>(FImages.size()) > std::max(FImageCount, 0)) {
        if (FImages.back() != nullptr) {
            FImages.back()->ClearPicture();
        }
        FImages.pop_back();
    }
}

void TPreviewBox::RefreshPreview()
{
    DoPreview();
    {
        const TBusyCursor busy(*this);
        FTimeStamp = DateTimeNowText();
        if (FStartPage < 1 || FStartPage > FPageCount) {
            FStartPage = 1;
        }
        const int sheetFirstPage = FStartPage - (FStartPage - 1) % FPartition;
        if (FSteppedLayout) {
            // While the text is laid out in steps, an image shows once all its pages are known.
            FImageCount = 0;
            FImageCount = ReadyImageCount(false);
        } else {
            const int pagesLeft = FPageCount - sheetFirstPage + 1;
            const int sheetsLeft = pagesLeft / FPartition + (pagesLeft % FPartition != 0 ? 1 : 0);
            FImageCount = std::min(sheetsLeft, FRow * FColumn);
        }
        RemoveSurplusImages();
        SetVertScrollPosition(0);
        SetHorzScrollPosition(0);
        // Image 1 begins at the start page itself; every further image shows a whole sheet.
        for (int imageNo = 1; imageNo <= FImageCount; ++imageNo) {
            DrawSheetImage(imageNo == 1 ? FStartPage : sheetFirstPage + (imageNo - 1) * FPartition, imageNo);
        }
    }
    DoPreviewed();
}

int TPreviewBox::GetImageWidth()
{
    if (FScreenDpiX == -1) {
        FScreenDpiX = ScreenDeviceCaps(LOGPIXELSX);
    }
    if (FPrinterDpiX <= 0) {
        return 0;
    }
    return ((FPaperWidth + kPictureExtraPixels) * FScreenDpiX / FPrinterDpiX) * FRatio / 100;
}

int TPreviewBox::GetImageHeight()
{
    if (FScreenDpiY == -1) {
        FScreenDpiY = ScreenDeviceCaps(LOGPIXELSY);
    }
    if (FPrinterDpiY <= 0) {
        return 0;
    }
    return ((FPaperHeight + kPictureExtraPixels) * FScreenDpiY / FPrinterDpiY) * FRatio / 100;
}

int TPreviewBox::GetPreviewWidth()
{
    return std::min(FColumn, FImageCount) * GetImageWidth();
}

int TPreviewBox::GetPreviewHeight()
{
    const int gridRows = FImageCount / FColumn + (FImageCount % FColumn != 0 ? 1 : 0);
    return gridRows * GetImageHeight();
}

// The forwarders run the box's own handling, so the box's events fire with the box as sender;
// positions move from the sheet image's coordinates into the box's client coordinates.

void TPreviewBox::ImageClick(TObject*)
{
    Click();
}

void TPreviewBox::ImageDblClick(TObject*)
{
    DblClick();
}

void TPreviewBox::ImageDragDrop(TObject* Sender, TObject* Source, int X, int Y)
{
    const TPoint origin = ControlOrigin(Sender);
    DragDrop(Source, X + origin.X, Y + origin.Y);
}

void TPreviewBox::ImageDragOver(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)
{
    const TPoint origin = ControlOrigin(Sender);
    Accept = true;
    DragOver(Source, X + origin.X, Y + origin.Y, State, Accept);
}

void TPreviewBox::ImageEndDock(TObject* Sender, TObject* Target, int X, int Y)
{
    const TPoint origin = ControlOrigin(Sender);
    DoEndDock(Target, X + origin.X, Y + origin.Y);
}

void TPreviewBox::ImageEndDrag(TObject* Sender, TObject* Target, int X, int Y)
{
    const TPoint origin = ControlOrigin(Sender);
    DoEndDrag(Target, X + origin.X, Y + origin.Y);
}

void TPreviewBox::ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TPoint origin = ControlOrigin(Sender);
    MouseDown(Button, Shift, X + origin.X, Y + origin.Y);
}

void TPreviewBox::ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    const TPoint origin = ControlOrigin(Sender);
    MouseMove(Shift, X + origin.X, Y + origin.Y);
}

void TPreviewBox::ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TPoint origin = ControlOrigin(Sender);
    MouseUp(Button, Shift, X + origin.X, Y + origin.Y);
}

void TPreviewBox::ImageStartDock(TObject*, TDragObject*& DragObject)
{
    DoStartDock(DragObject);
}

void TPreviewBox::ImageStartDrag(TObject*, TDragObject*& DragObject)
{
    DoStartDrag(DragObject);
}
