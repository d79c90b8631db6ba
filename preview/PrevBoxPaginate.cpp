// Pagination: the whole text measured into pages on a printer-referenced surface, the page
// index rebuilt, and every shown sheet drawn as soon as its pages are known.
#include "platform/PrinterSelection.h"
#include "preview/BusyCursor.h"
#include "preview/PrevBox.h"

namespace {

// Pages measured between two progress reports: about a twentieth of a second of work.
constexpr int kPagesPerProgressReport = 32;

} // namespace

void TPreviewBox::Paginate()
{
    Paginate(std::function<void()>());
}

void TPreviewBox::Paginate(const std::function<void()>& restorePrevious)
{
    bool indexReset = false;
    try {
        DoPreview();
        const TBusyCursor busy(*this);
        FTimeStamp = DateTimeNowText();
        ReadPrinterInfo();
        const TRect layoutRect{0, 0, GetPartitionWidth(), GetPartitionHeight()};

        // Measuring only: nothing is drawn, but widths come out in printer pixels.
        TMetafile measuringPicture;
        TMetafileCanvas measuringSurface(measuringPicture, Printer());
        PrepareSurfaceFont(measuringSurface);

        indexReset = true;
        FPageCount = 0;
        FPageSize = 0;
        FPageStarts.clear();
        FPageLines.clear();
        FStartPage = 1;
        FImageCount = 0;
        SetVertScrollPosition(0);
        SetHorzScrollPosition(0);

        const int textLength = static_cast<int>(FText.size());
        const int shownSheets = FRow * FColumn;
        int bytesLaidOut = 0;
        int nextRowNumber = 1;
        int lastPageBytes = 0;
        TLineCarry lineCarry;
        // The text ends at its first NUL byte. A page never runs past a NUL, so the one that
        // ends the text is found where a page ends, without a scan of the whole text.
        while (bytesLaidOut < textLength && FText[bytesLaidOut] != '\0') {
            ++FPageCount;
            FPageStarts.push_back(bytesLaidOut);
            FPageLines.push_back(nextRowNumber);

            // A new sheet begins with this page, so the sheet before it is complete: draw it
            // if it is shown. The sheet just after the grid gets an image of its own only
            // to complete the grid's last one.
            if (FPartition == 1 || FPageCount % FPartition == 1) {
                if (FImageCount < shownSheets) {
                    ++FImageCount;
                    if (FImageCount > 1) {
                        DrawSheetImage(FPageCount - FPartition, FImageCount - 1);
                        Update();
                    }
                } else if (FImageCount * FPartition + 1 == FPageCount) {
                    DrawSheetImage(FPageCount - FPartition, FImageCount);
                    Update();
                }
            }

            const auto [pageBytes, pageRows] =
                LayoutPage(measuringSurface, FText.c_str() + bytesLaidOut, layoutRect, nextRowNumber, true, &lineCarry);
            nextRowNumber += pageRows;
            lastPageBytes = pageBytes;
            if (pageBytes == 0) {
                break;
            }
            bytesLaidOut += pageBytes;
            if (pageBytes > FPageSize) {
                FPageSize = pageBytes;
            }
            if (FPageCount % kPagesPerProgressReport == 0) {
                DoProgress(TProgressStage::psPaginate, bytesLaidOut, textLength);
            }
        }

        if (lastPageBytes > 0) {
            // bytesLaidOut is now the text's length, or the offset of its first NUL.
            FPageStarts.push_back(bytesLaidOut);
            FPageLines.push_back(nextRowNumber);
            if (FImageCount * FPartition >= FPageCount) {
                DrawSheetImage((FImageCount - 1) * FPartition + 1, FImageCount);
                Update();
            }
        } else {
            SetNoPages();
        }
        measuringSurface.Close();
        RemoveSurplusImages();
    } catch (...) {
        // A failure before the reset (OnPreview, the printer cannot be read, no measuring
        // surface) leaves the previous pages and images as they were, and with them the text
        // and settings they were cut from. After it, a half-built index would name pages
        // without a closing entry: fall back to no pages and no images, so every query stays
        // inside the index.
        if (indexReset) {
            SetNoPages();
            RemoveSurplusImages();
        } else if (restorePrevious && FPageCount > 0) {
            restorePrevious();
        }
        throw;
    }
    DoPreviewed();
}

void TPreviewBox::SetNoPages()
{
    FPageStarts = {0, 0};
    FPageLines = {1, 1};
    FPageCount = 0;
    FImageCount = 0;
}
