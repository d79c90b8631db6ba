// Sheet composition: one sheet of paper recorded in printer pixels, with its origin at the
// corner of the printer's printable area, so that the preview and the printed page draw the
// same recording.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/PrinterSelection.h"
#include "preview/Cp932Texts.h"
#include "preview/PrevBox.h"

std::unique_ptr<TMetafile> TPreviewBox::MakeSheet(int FirstPage)
{
    return MakeSheet(FirstPage, Printer());
}

std::unique_ptr<TMetafile> TPreviewBox::MakeSheet(int FirstPage, TPrinter& Reference)
{
    if (FirstPage < 1 || FirstPage > FPageCount) {
        return nullptr;
    }
    // Measured as the text was laid out, through the selected printer's text device.
    const TRecordingFrame frame = RecordingFrameOf(Reference);
    return MakeSheet(FirstPage, frame, Reference.GetDeviceCaps(LOGPIXELSY), Printer().TextDevice());
}

std::unique_ptr<TMetafile> TPreviewBox::MakeSheet(int FirstPage, const TPrinter::TPageSurface& Surface)
{
    if (FirstPage < 1 || FirstPage > FPageCount) {
        return nullptr;
    }
    return MakeSheet(FirstPage, Surface.frame, Surface.pixelsPerInchY, Surface.measuringDevice);
}

void TPreviewBox::SetLabelFont(TFont& Font)
{
    Font.SetName(AnsiString(kGothicFaceName));
    Font.SetSize(12);
    Font.SetStyle(0);
}

AnsiString TPreviewBox::FileNameLabel() const
{
    return ExtractFileName(FFileName, FCodePage);
}

AnsiString TPreviewBox::TimeStampLabel() const
{
    // The time stamp is code page 932 text, as the date and time routine gives it.
    return FCodePage == TCodePage::cpUtf8 ? Cp932ToUtf8(FTimeStamp) : FTimeStamp;
}

std::unique_ptr<TMetafile> TPreviewBox::MakeSheet(int FirstPage, const TRecordingFrame& Frame, int PixelsPerInchY,
                                                  const TTextDevice& MeasuringDevice, const TSheetPages* Pages)
{

    // The column of FirstPage on its sheet, the sheet's first page and the last page drawn.
    const int firstColumn = (FirstPage - 1) % FPartition;
    const int sheetFirstPage = FirstPage - firstColumn;
    const int lastPage = std::min(sheetFirstPage + FPartition - 1, Pages != nullptr ? Pages->pageCount : FPageCount);

    const int columnWidthPixels = GetPartitionWidth();
    const int columnHeightPixels = GetPartitionHeight();
    const int columnStepPixels = columnWidthPixels + FPartitionGap;

    // Margin lines in recording coordinates: paper positions less the unprintable strips.
    const int leftMarginLine = LeftMarginPixels() - FOffsetLeft;
    const int rightMarginLine = FPaperWidth - FOffsetLeft - RightMarginPixels();
    const int topMarginLine = TopMarginPixels() - FOffsetTop;
    const int bottomMarginLine = FPaperHeight - FOffsetTop - BottomMarginPixels();

    TRect pageRect;
    pageRect.Left = leftMarginLine + firstColumn * columnStepPixels;
    pageRect.Top = topMarginLine;
    pageRect.Right = pageRect.Left + columnWidthPixels;
    pageRect.Bottom = pageRect.Top + columnHeightPixels;
    const int firstLabelColumnLeft = pageRect.Left;

    // No size is set: the frame becomes the reference printer's whole printable area.
    auto sheet = std::make_unique<TMetafile>();
    TMetafileCanvas canvas(*sheet, Frame, MeasuringDevice);
    PrepareSurfaceFont(canvas, PixelsPerInchY);
    // The rows pagination found are drawn as they are where they belong to this surface's
    // layout; other pages are laid out again, row by row.
    const bool rowsStored = FRowStoreKey && *FRowStoreKey == RowLayoutKey(PixelsPerInchY);
    std::vector<std::int32_t> rowBytes;

    for (int page = FirstPage; page <= lastPage; ++page) {
        // The page is laid out where it stands in the text, not from a copy of its bytes: a row
        // is found by a bisection over its whole source line, so a line that runs on to the
        // next page must keep its length here as it had when the pages were cut.
        const auto pageIndex = static_cast<std::size_t>(page);
        const TSheetPages::TPage* known =
            Pages != nullptr ? &Pages->pages[static_cast<std::size_t>(page - FirstPage)] : nullptr;
        const int pageStart = known != nullptr ? known->start : FPageStarts[pageIndex - 1];
        const int pageBytes = (known != nullptr ? known->end : FPageStarts[pageIndex]) - pageStart;
        // A page whose rows no longer fit (the printer's figures changed since the text was
        // laid out) would lose its last rows without a word: it is not drawn at all.
        const bool pageInText =
            pageStart >= 0 && pageBytes > 0 &&
            static_cast<std::size_t>(pageStart) + static_cast<std::size_t>(pageBytes) <= FText.size();
        const int pageLine = known != nullptr ? known->line : pageInText ? GetPageLine(page) : 0;
        int bytesDrawn = 0;
        const bool rowsAtHand =
            rowsStored && (known != nullptr ? known->rowsKept : FRowStore.Rows(page, rowBytes));
        if (pageInText && rowsAtHand) {
            bytesDrawn = DrawStoredPage(canvas, FText.c_str() + pageStart, pageRect, pageLine,
                                        known != nullptr ? known->rows : rowBytes, pageBytes);
        } else if (pageInText) {
            bytesDrawn =
                LayoutPage(canvas, FText.c_str() + pageStart, pageRect, pageLine, false, nullptr, pageBytes).first;
        }
        if (bytesDrawn != pageBytes) {
            throw EDrawError(Format("Page %d no longer fits the layout it was cut for: %d of its %d bytes fit. "
                                    "Lay the text out again before it is shown or printed.",
                                    {page, bytesDrawn, pageBytes}));
        }
        pageRect.Left += columnStepPixels;
        pageRect.Right += columnStepPixels;
        // The sheet's pages have about as many rows each: room for as many records as the
        // first one took, for each, and for the header and footer.
        if (page == FirstPage && page < lastPage) {
            sheet->Reserve(sheet->Records().size() * static_cast<std::size_t>(lastPage - FirstPage + 1) + 16);
        }
    }

    if ((FPrintOption & (poFileName | poTimeStamp | poPageNumber)) != 0) {
        // Header and footer are set at the printer's resolution.
        SetLabelFont(canvas.Font());
    }

    // The header items are centred in the strip above the top margin line; a strip one pixel
    // lower than the text still gives y = 0 by the truncating division.
    if ((FPrintOption & poFileName) != 0) {
        const int textHeight = canvas.TextHeight(RowHeightSample(FCodePage));
        const int y = (TopMarginPixels() - FOffsetTop - textHeight) / 2;
        if (y >= 0) {
            canvas.TextOut(leftMarginLine, y, FileNameLabel());
        }
    }
    if ((FPrintOption & poTimeStamp) != 0) {
        const int textHeight = canvas.TextHeight(RowHeightSample(FCodePage));
        const int y = (TopMarginPixels() - FOffsetTop - textHeight) / 2;
        if (y >= 0) {
            const AnsiString timeStamp = TimeStampLabel();
            canvas.TextOut(rightMarginLine - canvas.TextWidth(timeStamp), y, timeStamp);
        }
    }
    if ((FPrintOption & poPageNumber) != 0) {
        const int textHeight = canvas.TextHeight(RowHeightSample(FCodePage));
        const int yInFooterStrip = (BottomMarginPixels() - FOffsetBottom - textHeight) / 2;
        if (yInFooterStrip >= 0) {
            const int y = yInFooterStrip + bottomMarginLine;
            int columnLeft = firstLabelColumnLeft;
            for (int page = FirstPage; page <= lastPage; ++page) {
                const AnsiString label = "-" + IntToStr(page) + "-";
                canvas.TextOut(columnLeft + (columnWidthPixels - canvas.TextWidth(label)) / 2, y, label);
                columnLeft += columnStepPixels;
            }
        }
    }

    canvas.Close();
    return sheet;
}
