// TPreviewBox: construction, printer metrics, page geometry and the page index queries.
//
// Geometry is signed 32-bit arithmetic with truncating division. Intermediate products are
// formed in 64 bits and narrowed back, which equals 32-bit wrap-around for sums and products
// and keeps absurd printer figures from being undefined behaviour.
#include "platform/PrinterSelection.h"
#include "preview/PrevBox.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "preview/Cp932Texts.h"

namespace {

// Pixels to millimetres in extended precision, the division first.
double PixelsToMillimetres(int pixels, int pixelsPerInch)
{
    return static_cast<double>(static_cast<long double>(pixels) / pixelsPerInch * kMillimetresPerInch);
}

// The smallest margin, in hundredths of an inch, that keeps text off an unprintable strip of
// `stripPixels`: the strip rounded up to whole hundredths. A strip wider than 2.55 inches
// gives 255 and a negative strip (a printable area that overhangs the paper) gives 0, so the
// stored byte never wraps into a small or a huge margin.
std::uint8_t SmallestMargin(int stripPixels, int pixelsPerInch)
{
    const std::int32_t hundredths = Narrow32(static_cast<std::int64_t>(stripPixels) * 100);
    std::int32_t margin = hundredths / pixelsPerInch;
    if (hundredths % pixelsPerInch != 0) {
        ++margin;
    }
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(margin, 0, 255));
}

double ScaledMillimetres(int scalePercent, double millimetres)
{
    return static_cast<double>(scalePercent * static_cast<long double>(millimetres) / 100.0L);
}

// Margin in hundredths of an inch to printer pixels of the same direction, truncated.
int MarginPixels(TPercent marginHundredthsInch, int pixelsPerInch)
{
    return Narrow32(static_cast<std::int64_t>(marginHundredthsInch) * pixelsPerInch / 100);
}

} // namespace

// The fields' initial values are their initialisers in the class; the constructor reads the
// printer and makes the component's own font.
TPreviewBox::TPreviewBox(TComponent* AOwner) : TScrollBox(AOwner)
{
    ReadPrinterInfo();
    FFont = std::make_unique<TFont>();
    FFont->SetName(kGothicFaceName);
    FFont->SetSize(12);
    FFont->SetStyle(0);
}

void TPreviewBox::ReadPrinterInfo()
{
    TPrinter& printer = Printer();

    FPrinterDpiX = printer.GetDeviceCaps(LOGPIXELSX);
    FPrinterDpiY = printer.GetDeviceCaps(LOGPIXELSY);
    // Every later figure divides by the resolution: a device that reports none is unusable.
    if (FPrinterDpiX <= 0 || FPrinterDpiY <= 0) {
        throw EPrinterError("The printer \"" + printer.Name() + "\" reports a resolution of " +
                            std::to_string(FPrinterDpiX) + " x " + std::to_string(FPrinterDpiY) +
                            " pixels per inch; it cannot be used for layout.");
    }

    FPrintableWidth = printer.GetDeviceCaps(HORZRES);
    FPrintableHeight = printer.GetDeviceCaps(VERTRES);
    FPrintableWidthMM = PixelsToMillimetres(FPrintableWidth, FPrinterDpiX);
    FPrintableHeightMM = PixelsToMillimetres(FPrintableHeight, FPrinterDpiY);

    FPaperWidth = printer.GetDeviceCaps(PHYSICALWIDTH);
    FPaperHeight = printer.GetDeviceCaps(PHYSICALHEIGHT);
    FPaperWidthMM = PixelsToMillimetres(FPaperWidth, FPrinterDpiX);
    FPaperHeightMM = PixelsToMillimetres(FPaperHeight, FPrinterDpiY);

    FOffsetLeft = printer.GetDeviceCaps(PHYSICALOFFSETX);
    FOffsetTop = printer.GetDeviceCaps(PHYSICALOFFSETY);
    FOffsetRight = Narrow32(static_cast<std::int64_t>(FPaperWidth) - FPrintableWidth - FOffsetLeft);
    FOffsetBottom = Narrow32(static_cast<std::int64_t>(FPaperHeight) - FPrintableHeight - FOffsetTop);

    FMinLeftMargin = SmallestMargin(FOffsetLeft, FPrinterDpiX);
    FMinTopMargin = SmallestMargin(FOffsetTop, FPrinterDpiY);
    FMinRightMargin = SmallestMargin(FOffsetRight, FPrinterDpiX);
    FMinBottomMargin = SmallestMargin(FOffsetBottom, FPrinterDpiY);

    // A printer without a device mode prints at its natural size, as one whose mode has no
    // scale factor.
    const std::optional<TDevMode> devMode = printer.DevMode();
    if (devMode && (devMode->dmFields & DM_SCALE) != 0) {
        FScale = devMode->dmScale;
    } else {
        FScale = 100;
    }

    FScaledPrintableWidthMM = ScaledMillimetres(FScale, FPrintableWidthMM);
    FScaledPrintableHeightMM = ScaledMillimetres(FScale, FPrintableHeightMM);
    FScaledPaperWidthMM = ScaledMillimetres(FScale, FPaperWidthMM);
    FScaledPaperHeightMM = ScaledMillimetres(FScale, FPaperHeightMM);
}

int TPreviewBox::LeftMarginPixels() const
{
    return MarginPixels(FPILeftMargin, FPrinterDpiX);
}
int TPreviewBox::TopMarginPixels() const
{
    return MarginPixels(FPITopMargin, FPrinterDpiY);
}
int TPreviewBox::RightMarginPixels() const
{
    return MarginPixels(FPIRightMargin, FPrinterDpiX);
}
int TPreviewBox::BottomMarginPixels() const
{
    return MarginPixels(FPIBottomMargin, FPrinterDpiY);
}

// Both sizes come from the whole paper, as the margins are measured from its edges; zero or
// less is a column that holds nothing, returned as it is.
int TPreviewBox::GetPartitionWidth() const
{
    const std::int32_t columnsWidth =
        Narrow32(static_cast<std::int64_t>(FPaperWidth) - LeftMarginPixels() - RightMarginPixels() -
                 static_cast<std::int64_t>(FPartition - 1) * FPartitionGap);
    return columnsWidth / FPartition;
}

int TPreviewBox::GetPartitionHeight() const
{
    return Narrow32(static_cast<std::int64_t>(FPaperHeight) - TopMarginPixels() - BottomMarginPixels());
}

int TPreviewBox::GetPaperCount() const
{
    int sheets = FPageCount / FPartition;
    if (FPageCount % FPartition != 0) {
        ++sheets;
    }
    return sheets;
}

// Before the first pagination there is no closing entry, and no row has been laid out.
int TPreviewBox::GetLineCount() const
{
    if (FPageCount < 0 || static_cast<std::size_t>(FPageCount) >= FPageLines.size()) {
        return 0;
    }
    return FPageLines[static_cast<std::size_t>(FPageCount)] - 1;
}

namespace {

void CheckPageNumber(int pageNo, int pageCount)
{
    if (pageNo < 1 || pageNo > pageCount) {
        throw ERangeError(Format("%d is not within the valid range of %d..%d", {pageNo, 1, pageCount}));
    }
}

} // namespace

// Page p holds the bytes from its start offset up to the next page's start (the closing entry
// for the last page), cut short at the end of the text.
AnsiString TPreviewBox::GetPageText(int PageNo) const
{
    CheckPageNumber(PageNo, FPageCount);
    const auto index = static_cast<std::size_t>(PageNo);
    if (index >= FPageStarts.size()) {
        return {};
    }
    const std::int64_t start = FPageStarts[index - 1];
    const std::int64_t length = static_cast<std::int64_t>(FPageStarts[index]) - start;
    if (start < 0 || length <= 0 || static_cast<std::size_t>(start) >= FText.size()) {
        return {};
    }
    return FText.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
}

int TPreviewBox::GetPageLine(int PageNo) const
{
    CheckPageNumber(PageNo, FPageCount);
    const auto index = static_cast<std::size_t>(PageNo) - 1;
    if (index >= FPageLines.size()) {
        return 0;
    }
    return FPageLines[index];
}

void TPreviewBox::DoPreview()
{
    if (FOnPreview) {
        FOnPreview(this);
    }
}

void TPreviewBox::DoPreviewed()
{
    if (FOnPreviewed) {
        FOnPreviewed(this);
    }
}

bool TPreviewBox::DoProgress(TProgressStage Stage, int Done, int Total)
{
    return !FOnProgress || FOnProgress(this, Stage, Done, Total);
}

// The surface's point sizes must become pixel heights at the printer's resolution before the
// font is copied in, so that measuring and drawing use the printed size.
void TPreviewBox::PrepareSurfaceFont(TCanvas& Canvas)
{
    PrepareSurfaceFont(Canvas, Printer());
}

void TPreviewBox::PrepareSurfaceFont(TCanvas& Canvas, TPrinter& Reference)
{
    PrepareSurfaceFont(Canvas, Reference.GetDeviceCaps(LOGPIXELSY));
}

void TPreviewBox::PrepareSurfaceFont(TCanvas& Canvas, int PixelsPerInchY) const
{
    PrepareFont(Canvas.Font(), PixelsPerInchY);
}

void TPreviewBox::PrepareFont(TFont& Font, int PixelsPerInchY) const
{
    Font.SetPixelsPerInch(PixelsPerInchY);
    Font.Assign(*FFont);
    // The surface reads the text's bytes in the code page of its font's character set.
    if (FCodePage == TCodePage::cpUtf8) {
        Font.SetCharset(UTF8_CHARSET);
    } else if (Font.Charset() == UTF8_CHARSET) {
        Font.SetCharset(DEFAULT_CHARSET);
    }
}

TPreviewBox::TRowLayoutKey TPreviewBox::RowLayoutKey(int PixelsPerInchY) const
{
    TRowLayoutKey key;
    PrepareFont(key.font, PixelsPerInchY);
    // The text is laid out through the selected printer's text device; a sheet measures through
    // it too, or through a device of a printing thread's own with the same widths.
    key.textDevice = &Printer().TextDevice();
    key.columnWidthPixels = GetPartitionWidth();
    key.columnHeightPixels = GetPartitionHeight();
    key.tabSize = FTabSize;
    key.lineNumberWidth = FLineNumber;
    key.formFeed = FFormFeed;
    key.codePage = FCodePage;
    key.text = FText.data();
    key.textBytes = FText.size();
    return key;
}

const TImage* TPreviewBox::SheetImage(int n) const
{
    if (n < 1 || static_cast<std::size_t>(n) > FImages.size()) {
        return nullptr;
    }
    return FImages[static_cast<std::size_t>(n) - 1].get();
}
