// Pagination: the whole text measured into pages on a printer-referenced surface, the page
// index rebuilt, and every shown sheet drawn as soon as its pages are known.
#include <algorithm>
#include <cstdint>
#include <future>
#include <memory>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/print/PdfPageWorkers.h"
#include "preview/BusyCursor.h"
#include "preview/Cp932Texts.h"
#include "preview/PrevBox.h"
#include "preview/RowThreads.h"

namespace {

// Pages measured between two progress reports: about a twentieth of a second of work.
constexpr int kPagesPerProgressReport = 32;

// A re-layout in steps: the first step, inside the setter, ends once the grid is shown (or at
// the latest after its budget); every later one keeps the event loop's answer to input
// within a tenth of a second.
constexpr auto kFirstStepBudget = std::chrono::milliseconds(50);
constexpr auto kStepBudget = std::chrono::milliseconds(10);

} // namespace

void TPreviewBox::Paginate()
{
    Paginate(std::function<void()>());
}

void TPreviewBox::Paginate(const std::function<void()>& restorePrevious)
{
    if (FLayoutInSteps) {
        PaginateInSteps(restorePrevious);
        return;
    }
    TakeTextToCome(true);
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
        FRowStore.Clear();
        FRowStoreKey = RowLayoutKey(Printer().GetDeviceCaps(LOGPIXELSY));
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
        // While the job's threads wait for the first sheets, the layout goes on to find them:
        // the images of the grid are drawn once the text is laid out.
        const bool imagesAfterLayout = FPrintWhileLaidOut != nullptr;
        int bytesLaidOut = 0;
        int nextRowNumber = 1;
        int lastPageBytes = 0;
        TLineCarry lineCarry;
        std::vector<std::int32_t> rowBytes;
        std::int64_t rowsPerPage = 0;
        const std::unique_ptr<TRowThreads> rowThreads =
            StartRowThreads(measuringSurface, layoutRect, Printer().GetDeviceCaps(LOGPIXELSY), rowsPerPage);
        if (FPrintWhileLaidOut != nullptr && !rowThreads) {
            // The job's threads start from the characters measured here (the row threads
            // measured them already).
            MeasureTextAhead(measuringSurface);
        }
        // The text ends at its first NUL byte. A page never runs past a NUL, so the one that
        // ends the text is found where a page ends, without a scan of the whole text.
        while (bytesLaidOut < textLength && FText[bytesLaidOut] != '\0') {
            ++FPageCount;
            FPageStarts.push_back(bytesLaidOut);
            FPageLines.push_back(nextRowNumber);
            if (FPrintWhileLaidOut != nullptr && FPageCount > 1) {
                PrintPagesLaidOut(FPageCount - 1);
            }

            // A new sheet begins with this page, so the sheet before it is complete: draw it
            // if it is shown. The sheet just after the grid gets an image of its own only
            // to complete the grid's last one.
            if (FPartition == 1 || FPageCount % FPartition == 1) {
                if (FImageCount < shownSheets) {
                    ++FImageCount;
                    if (FImageCount > 1 && !imagesAfterLayout) {
                        DrawSheetImage(FPageCount - FPartition, FImageCount - 1);
                        Update();
                    }
                } else if (FImageCount * FPartition + 1 == FPageCount && !imagesAfterLayout) {
                    DrawSheetImage(FPageCount - FPartition, FImageCount);
                    Update();
                }
            }

            const auto [pageBytes, pageRows] =
                rowThreads ? TakePage(*rowThreads, rowsPerPage, rowBytes)
                           : LayoutPage(measuringSurface, FText.c_str() + bytesLaidOut, layoutRect, nextRowNumber,
                                        true, &lineCarry, -1, &rowBytes);
            nextRowNumber += pageRows;
            lastPageBytes = pageBytes;
            if (pageBytes == 0) {
                break;
            }
            FRowStore.Append(rowBytes);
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
            if (FPrintWhileLaidOut != nullptr) {
                PrintPagesLaidOut(FPageCount);
            }
            if (imagesAfterLayout) {
                for (int image = 1; image <= FImageCount; ++image) {
                    DrawSheetImage((image - 1) * FPartition + 1, image);
                }
                Update();
            } else if (FImageCount * FPartition >= FPageCount) {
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
        // inside the index. A job printing the pages stops making them first.
        if (FPrintWhileLaidOut != nullptr) {
            StopPrintWhileLaidOut();
        }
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

std::unique_ptr<TRowThreads> TPreviewBox::StartRowThreads(TCanvas& Surface, const TRect& Rect, int PixelsPerInchY,
                                                         std::int64_t& RowsPerPage)
{
    const auto textBytes = static_cast<std::int64_t>(FText.size());
    if (FLineNumber != 0 || textBytes < FRowThreads.minTextBytes) {
        return nullptr;
    }
    const int threads = std::min(FRowThreads.maxThreads, AvailableCores());
    if (threads < 2) {
        return nullptr;
    }
    // The threads' fonts start from the characters measured here, once: otherwise each would
    // hold tables of its own and load every glyph through its own font engine. Characters
    // beyond the part scanned are looked up on the threads that meet them.
    int rowHeight = 0;
    const TCharacterCodes characters = TextCharacters(Surface, threads, rowHeight);
    // A page must hold a row for the rows to be found apart from their pages.
    if (rowHeight <= 0) {
        return nullptr;
    }
    const std::int64_t rowsPerPage = (static_cast<std::int64_t>(Rect.Bottom) - Rect.Top + 1) / rowHeight;
    if (rowsPerPage <= 0) {
        return nullptr;
    }
    const TTextDevice& device = Printer().TextDevice();
    device.MeasureAhead(Surface.Font(), characters, threads);
    const TRecordingFrame frame = RecordingFrameOf(Printer());
    // Each thread's surface, with its device and the picture it would record into; made here,
    // their fonts on the threads.
    std::vector<std::unique_ptr<TRowThreads::TSurface>> surfaces;
    for (int thread = 0; thread < threads; ++thread) {
        auto surface = std::make_unique<TRowThreads::TSurface>();
        surface->device = device.MakeThreadDevice();
        if (!surface->device) {
            return nullptr;
        }
        surface->picture = std::make_unique<TMetafile>();
        surface->canvas = std::make_unique<TMetafileCanvas>(*surface->picture, frame, *surface->device);
        PrepareSurfaceFont(*surface->canvas, PixelsPerInchY);
        surfaces.push_back(std::move(surface));
    }
    auto rowThreads = std::make_unique<TRowThreads>(
        FText.c_str(), textBytes, FRowThreads.blockBytes, std::move(surfaces),
        [this, Rect](TCanvas& surface, const char* begin, const char* end, TRowThreads::TTokens& tokens) {
            return FindRows(surface, begin, end, Rect, tokens);
        });
    RowsPerPage = rowsPerPage;
    return rowThreads;
}

TCharacterCodes TPreviewBox::TextCharacters(TCanvas& Surface, int Threads, int& RowHeight)
{
    const auto scannedBytes = std::min(static_cast<std::int64_t>(FText.size()), FRowThreads.scanBytes);
    const TCodePage codePage = CodePageOfCharset(Surface.Font().Charset());
    std::future<TCharacterCodes> scanned =
        std::async(std::launch::async, &TRowThreads::CharactersOf, FText.c_str(), scannedBytes, codePage, Threads);
    // The font is made here meanwhile, at its first measure.
    RowHeight = Surface.TextHeight(RowHeightSample(codePage));
    TCharacterCodes characters = scanned.get();
    // The samples of the page figures are measured too, and tabs as spaces.
    characters.AddText(" " + RowHeightSample(codePage) + FullWidthSample(codePage), codePage);
    return characters;
}

void TPreviewBox::MeasureTextAhead(TCanvas& Surface)
{
    const int threads = std::min(FRowThreads.maxThreads, AvailableCores());
    if (threads < 2 || FText.empty()) {
        return;
    }
    int rowHeight = 0;
    // Measured through the layout's own font, on this thread: a text shorter than the row
    // threads' has too few characters to pay for the fonts of other threads (each made one
    // after another under the toolkit's lock).
    FTextForeseen = std::make_unique<TForeseenText>(TForeseenText{Surface.Font(), TextCharacters(Surface, threads, rowHeight)});
    Printer().TextDevice().MeasureAhead(Surface.Font(), FTextForeseen->characters, 1);
}

void TPreviewBox::SetNoPages()
{
    FRowStore.Clear();
    FRowStoreKey.reset();
    FPageStarts = {0, 0};
    FPageLines = {1, 1};
    FPageCount = 0;
    FImageCount = 0;
}

void TPreviewBox::SetLayoutInSteps(bool Value)
{
    if (Value == FLayoutInSteps) {
        return;
    }
    if (!Value) {
        FinishLayout();
    }
    FLayoutInSteps = Value;
    if (FLayoutInSteps && !FLayoutSteps) {
        FLayoutSteps = std::make_unique<TIdleWork>([this] { LayOutStepBetweenEvents(); });
    }
}

void TPreviewBox::StopSteppedLayout()
{
    if (FLayoutSteps) {
        FLayoutSteps->Stop();
    }
    FSteppedLayout.reset();
}

void TPreviewBox::PaginateInSteps(const std::function<void()>& restorePrevious)
{
    bool indexReset = false;
    try {
        DoPreview();
        FTimeStamp = DateTimeNowText();
        ReadPrinterInfo();
        // The run this one replaces measures no further page; until here a failure leaves it
        // running for the settings the setter puts back.
        StopSteppedLayout();
        ++FLayoutRunSerial;
        TSteppedLayout run;
        run.layoutRect = TRect{0, 0, GetPartitionWidth(), GetPartitionHeight()};

        indexReset = true;
        FRowStore.Clear();
        FRowStoreKey = RowLayoutKey(Printer().GetDeviceCaps(LOGPIXELSY));
        FPageCount = 0;
        FPageSize = 0;
        FPageStarts.assign(1, 0);
        FPageLines.assign(1, 1);
        FStartPage = 1;
        FImageCount = 0;
        SetVertScrollPosition(0);
        SetHorzScrollPosition(0);
        FSteppedLayout = std::move(run);

        const TBusyCursor busy(*this);
        if (LayOutStep(kFirstStepBudget, true) == TStepResult::srMore) {
            if (FLayoutSteps->Start()) {
                DoProgress(TProgressStage::psLayoutStep, FSteppedLayout->bytesLaidOut, static_cast<int>(FText.size()));
                return;
            }
            // No event loop to run the steps in: the rest is laid out here.
            while (LayOutStep(kStepBudget) == TStepResult::srMore) {
            }
        }
    } catch (...) {
        if (indexReset) {
            StopSteppedLayout();
            SetNoPages();
            RemoveSurplusImages();
        } else if (restorePrevious && FPageCount > 0) {
            restorePrevious();
        }
        throw;
    }
    DoProgress(TProgressStage::psLayoutStep, static_cast<int>(FText.size()), static_cast<int>(FText.size()));
    DoPreviewed();
}

TPreviewBox::TStepResult TPreviewBox::LayOutStep(std::chrono::steady_clock::duration budget, bool untilGridShown)
{
    TSteppedLayout& run = *FSteppedLayout;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const int textLength = static_cast<int>(FText.size());

    // A surface of this step's own: the printer's text device is the one selected now.
    TMetafile measuringPicture;
    TMetafileCanvas measuringSurface(measuringPicture, Printer());
    PrepareSurfaceFont(measuringSurface);
    // Rows measured for another layout than the one the store began with are not kept.
    if (!FRowStoreKey || !(*FRowStoreKey == RowLayoutKey(Printer().GetDeviceCaps(LOGPIXELSY)))) {
        FRowStore.Close();
    }
    std::vector<std::int32_t> rowBytes;

    // Of a text still being read, a page that reaches the end of what is there waits for the
    // rest: its last line may go on, or the text may not end there.
    const bool textToCome = FTextToCome.has_value();
    bool textEnded = false;
    bool pageFailed = false;
    while (true) {
        // As in a re-layout at once, the text ends at its first NUL byte.
        if (run.bytesLaidOut >= textLength || FText[run.bytesLaidOut] == '\0') {
            textEnded = !textToCome;
            break;
        }
        const TLineCarry carryBefore = run.carry;
        const auto [pageBytes, pageRows] = LayoutPage(measuringSurface, FText.c_str() + run.bytesLaidOut,
                                                      run.layoutRect, run.nextRowNumber, true, &run.carry, -1,
                                                      &rowBytes);
        if (textToCome && run.bytesLaidOut + pageBytes >= textLength) {
            run.carry = carryBefore;
            break;
        }
        if (pageBytes == 0) {
            pageFailed = true;
            break;
        }
        FRowStore.Append(rowBytes);
        run.bytesLaidOut += pageBytes;
        run.nextRowNumber += pageRows;
        run.pendingPages.emplace_back(run.bytesLaidOut, run.nextRowNumber);
        if (static_cast<int>(run.pendingPages.size()) == FPartition) {
            PublishPendingPages();
            DrawReadyImages(false);
        }
        if (std::chrono::steady_clock::now() >= deadline || (untilGridShown && FImageCount == FRow * FColumn)) {
            break;
        }
    }
    measuringSurface.Close();

    if (!textEnded && !pageFailed) {
        // Images left from the previous run show no stale sheet while the grid fills again.
        RemoveSurplusImages();
        return TStepResult::srMore;
    }
    if (pageFailed) {
        // The pages before the one that took no byte do not stand: no pages, as at once, and
        // the text is the whole one, as at once.
        TakeTextToCome(true);
        const int largestPage = FPageSize;
        SetNoPages();
        FPageSize = largestPage;
    } else {
        PublishPendingPages();
        if (FPageCount == 0) {
            SetNoPages();
        } else {
            DrawReadyImages(true);
        }
    }
    RemoveSurplusImages();
    StopSteppedLayout();
    return TStepResult::srEnded;
}

void TPreviewBox::PublishPendingPages()
{
    TSteppedLayout& run = *FSteppedLayout;
    for (const auto& [pageEnd, rowAfter] : run.pendingPages) {
        FPageSize = std::max(FPageSize, pageEnd - FPageStarts.back());
        FPageStarts.push_back(pageEnd);
        FPageLines.push_back(rowAfter);
        ++FPageCount;
    }
    run.pendingPages.clear();
}

int TPreviewBox::FirstPageOfImage(int ImageNo) const
{
    if (ImageNo == 1) {
        return FStartPage;
    }
    const int sheetFirstPage = FStartPage - (FStartPage - 1) % FPartition;
    return sheetFirstPage + (ImageNo - 1) * FPartition;
}

int TPreviewBox::ReadyImageCount(bool textEnded) const
{
    const int shownSheets = FRow * FColumn;
    int images = FImageCount;
    while (images < shownSheets) {
        const int firstPage = FirstPageOfImage(images + 1);
        if (firstPage > FPageCount || (!textEnded && firstPage + FPartition - 1 > FPageCount)) {
            break;
        }
        ++images;
    }
    return images;
}

void TPreviewBox::DrawReadyImages(bool textEnded)
{
    const int ready = ReadyImageCount(textEnded);
    while (FImageCount < ready) {
        ++FImageCount;
        DrawSheetImage(FirstPageOfImage(FImageCount), FImageCount);
    }
}

void TPreviewBox::LayOutStepBetweenEvents()
{
    if (!FSteppedLayout) {
        FLayoutSteps->Stop();
        return;
    }
    int textLength = static_cast<int>(FText.size());
    try {
        if (FTextToCome) {
            const unsigned serial = FLayoutRunSerial;
            TakeTextToComeInSteps(false);
            // Started anew for a text that changed: that run goes on by itself.
            if (serial != FLayoutRunSerial) {
                return;
            }
            textLength = static_cast<int>(FText.size());
        }
        if (LayOutStep(kStepBudget) == TStepResult::srMore) {
            DoProgress(TProgressStage::psLayoutStep, FSteppedLayout->bytesLaidOut, textLength);
            return;
        }
    } catch (...) {
        // Nothing above the event loop could hear of the failure: the box shows no pages and
        // the host is told.
        StopSteppedLayout();
        SetNoPages();
        RemoveSurplusImages();
        if (FOnLayoutFailed) {
            FOnLayoutFailed(this, std::current_exception());
        }
        return;
    }
    DoProgress(TProgressStage::psLayoutStep, textLength, textLength);
    DoPreviewed();
}

bool TPreviewBox::FinishLayout()
{
    if (!FSteppedLayout) {
        return true;
    }
    FLayoutSteps->Stop();
    const TBusyCursor busy(*this);
    if (FTextToCome) {
        try {
            TakeTextToComeInSteps(true);
        } catch (...) {
            StopSteppedLayout();
            SetNoPages();
            RemoveSurplusImages();
            throw;
        }
        // A text that changed was laid out anew, and may have ended in its first step.
        if (!FSteppedLayout) {
            return true;
        }
        FLayoutSteps->Stop();
    }
    const unsigned serial = FLayoutRunSerial;
    const int textLength = static_cast<int>(FText.size());
    try {
        // Reported before the first step too, so that the host shows the wait at once.
        do {
            if (!DoProgress(TProgressStage::psPaginate, FSteppedLayout->bytesLaidOut, textLength)) {
                if (serial == FLayoutRunSerial && FSteppedLayout) {
                    FLayoutSteps->Start();
                }
                return false;
            }
            if (serial != FLayoutRunSerial || !FSteppedLayout) {
                return false;
            }
        } while (LayOutStep(kStepBudget) == TStepResult::srMore);
    } catch (...) {
        if (serial == FLayoutRunSerial) {
            StopSteppedLayout();
            SetNoPages();
            RemoveSurplusImages();
        }
        throw;
    }
    DoProgress(TProgressStage::psLayoutStep, textLength, textLength);
    DoPreviewed();
    return serial == FLayoutRunSerial && !FSteppedLayout;
}

bool TPreviewBox::TakeTextToCome(bool wait)
{
    if (!FTextToCome || (!wait && !FTextToCome->ready())) {
        return false;
    }
    const TTextToCome rest = std::move(*FTextToCome);
    FTextToCome.reset();
    AnsiString whole = rest.take();
    const bool continues = whole.size() >= FText.size() && std::equal(FText.begin(), FText.end(), whole.begin());
    FText.swap(whole);
    return !continues;
}

void TPreviewBox::TakeTextToComeInSteps(bool wait)
{
    if (TakeTextToCome(wait) && FSteppedLayout) {
        PaginateInSteps({});
    }
}
