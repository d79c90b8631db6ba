// Printing: every sheet, from the first, or a range of sheets and copies of it, as one job on
// the selected printer or on a printer chosen for the job, one printed page per sheet. The sheet recording's origin is
// the printable area's top left corner, as is the printed page surface's, so the recording is drawn at (0, 0) at a
// scale of one.
#include "platform/PrinterSelection.h"
#include "preview/LayoutRules.h"
#include "preview/PrevBox.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Discards the job after `failure` stopped it. The caller hears of `failure` unchanged; should
// discarding fail too, of both, so that a person learns the job may still be on the printer.
[[noreturn]] void AbortAndRethrow(TPrinter& printer, const std::exception_ptr& failure)
{
    try {
        printer.Abort();
    } catch (const std::exception& abortFailure) {
        std::string message = "Printing on " + printer.Name() + " failed";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& original) {
            message += ": ";
            message += original.what();
        } catch (...) {
        }
        message += "; the job could not be discarded either: ";
        message += abortFailure.what();
        throw EPrinterError(message);
    }
    std::rethrow_exception(failure);
}

// A first guess at the text's bytes per page in the demo's settings, for the threads a job
// whose pages are not laid out yet is made on: about 1800 in A4 of 12-point Japanese or English.
constexpr std::size_t kBytesPerPageGuess = 1800;

} // namespace

// PrintText's job. Pagination appends to the page index on the caller's thread while the
// printer's threads make the sheets known so far: they never read the index itself (its
// vectors grow and move, the row store's counts change), but their pages' entries, copied
// under mutex_ into pages_ by pagination before it tells the printer of a sheet, and taken
// from there under mutex_ by the thread that makes the sheet. Everything else a sheet reads of
// the box (its settings, the text, the time stamp) stays as it is until the job ends.
class TPreviewBox::TPrintWhileLaidOut {
public:
    TPrintWhileLaidOut(TPreviewBox& box, TPrinter& printer, int sheetsExpected)
        : printer_(printer),
          sheetsExpected_(sheetsExpected)
    {
        record_ = [&box, this](int index, const TPrinter::TPageSurface* surface) -> std::shared_ptr<const TMetafile> {
            const int firstPage = index * box.FPartition + 1;
            if (surface == nullptr) {
                // On the caller's thread, once the layout has ended.
                return box.MakeSheet(firstPage, printer_);
            }
            const TSheetPages pages = SheetPages(firstPage, box.FPartition);
            if (firstPage > pages.pageCount) {
                return nullptr;
            }
            return box.MakeSheet(firstPage, surface->frame, surface->pixelsPerInchY, surface->measuringDevice, &pages);
        };
        pagesDone_ = [&box, this](int printed) {
            // Until the layout ends the sheets to come are a guess.
            const int total = sheetCount_ > 0 ? sheetCount_ : std::max(sheetsExpected_, sheetsKnown_ + 1);
            return box.DoProgress(TProgressStage::psPrint, printed, std::max(total, printed));
        };
    }

    TPrinter& Printer() const { return printer_; }
    bool Begun() const { return begun_; }
    bool Tried() const { return begun_ || beginFailure_ != nullptr; }

    // What the box's sheets will draw, by font: the characters of `text`, measured ahead in the
    // text's font, with the line numbers' digits, and the header's and footer's characters in
    // their font.
    static std::vector<TForeseenText> TextsForeseen(const TPreviewBox& box, TForeseenText text)
    {
        const TCodePage codePage = CodePageOfCharset(text.font.Charset());
        if (box.FLineNumber != 0) {
            text.characters.AddText(LineNumberPrefix(box.FLineNumber, 1) + "0123456789", codePage);
        }
        std::vector<TForeseenText> texts;
        if ((box.FPrintOption & (poFileName | poTimeStamp | poPageNumber)) != 0) {
            TFont labelFont = text.font;
            SetLabelFont(labelFont);
            AnsiString labels;
            if ((box.FPrintOption & poFileName) != 0) {
                labels += box.FileNameLabel();
            }
            if ((box.FPrintOption & poTimeStamp) != 0) {
                labels += box.TimeStampLabel();
            }
            if ((box.FPrintOption & poPageNumber) != 0) {
                labels += "-0123456789";
            }
            if (labelFont == text.font) {
                text.characters.AddText(labels, codePage);
            } else {
                TForeseenText& labelText = texts.emplace_back(TForeseenText{labelFont, TCharacterCodes()});
                labelText.characters.AddText(labels, codePage);
            }
        }
        texts.insert(texts.begin(), std::move(text));
        return texts;
    }

    // Begins the job, telling the printer of `foreseen`; what BeginDoc throws waits for the
    // layout's end, as the job's own failure.
    void Begin(const AnsiString& title, TCodePage codePage, const std::vector<TForeseenText>& foreseen)
    {
        try {
            printer_.SetTitle(title, codePage);
            printer_.BeginDoc();
        } catch (...) {
            beginFailure_ = std::current_exception();
            return;
        }
        begun_ = true;
        try {
            feed_ = printer_.StartPages(record_, pagesDone_, sheetsExpected_);
        } catch (...) {
            printFailure_ = std::current_exception();
            return;
        }
        if (!foreseen.empty()) {
            printer_.ForeseeText(foreseen);
        }
    }

    // Pages 1 to `pagesLaidOut` of `box` are in its index with their rows, of which whole
    // sheets of `partition` pages are told to the printer.
    void PagesLaidOut(const TPreviewBox& box, int pagesLaidOut, int partition)
    {
        if (!feed_) {
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            std::vector<std::int32_t> rows;
            for (int page = static_cast<int>(pages_.size()) + 1; page <= pagesLaidOut; ++page) {
                const auto index = static_cast<std::size_t>(page);
                TSheetPages::TPage entry;
                entry.start = box.FPageStarts[index - 1];
                entry.end = box.FPageStarts[index];
                entry.line = box.FPageLines[index - 1];
                entry.rowsKept = box.FRowStore.Rows(page, rows);
                if (entry.rowsKept) {
                    entry.rows = rows;
                }
                pages_.push_back(std::move(entry));
            }
        }
        const int sheets = pagesLaidOut / partition;
        if (sheets > sheetsKnown_) {
            sheetsKnown_ = sheets;
            feed_->PagesKnown(sheets);
        }
    }

    // Stops the sheets' threads, the job still open.
    void Stop() { feed_.reset(); }

    // Once the layout has ended with `sheetCount` sheets: prints the rest; false when cancelled.
    // Throws what beginning or printing the job threw.
    bool Finish(int sheetCount)
    {
        if (beginFailure_) {
            std::rethrow_exception(beginFailure_);
        }
        if (printFailure_) {
            std::rethrow_exception(printFailure_);
        }
        sheetCount_ = sheetCount;
        const bool printed = feed_->Finish(sheetCount);
        feed_.reset();
        return printed;
    }

private:
    // The entries of the pages of the sheet that begins with `firstPage`, as far as they are
    // laid out; on a sheet's thread.
    TSheetPages SheetPages(int firstPage, int partition)
    {
        TSheetPages sheet;
        const std::lock_guard lock(mutex_);
        sheet.pageCount = static_cast<int>(pages_.size());
        const int lastPage = std::min(firstPage + partition - 1, sheet.pageCount);
        // Each sheet is made once: its rows are handed over, not kept twice.
        for (int page = firstPage; page <= lastPage; ++page) {
            TSheetPages::TPage& entry = pages_[static_cast<std::size_t>(page) - 1];
            sheet.pages.push_back(
                TSheetPages::TPage{entry.start, entry.end, entry.line, entry.rowsKept, std::move(entry.rows)});
        }
        return sheet;
    }

    TPrinter& printer_;
    const int sheetsExpected_;
    TPrinter::TPageRecorder record_;
    TPrinter::TPagesDone pagesDone_;
    bool begun_ = false;
    std::exception_ptr beginFailure_;
    std::exception_ptr printFailure_;
    // On the caller's thread: whole sheets told to the printer, and all of them once known.
    int sheetsKnown_ = 0;
    int sheetCount_ = 0;
    std::mutex mutex_;
    // Guarded by mutex_: the entries of pages 1 to pages_.size().
    std::vector<TSheetPages::TPage> pages_;
    // Last, so that its threads stop before what they read goes.
    std::unique_ptr<TPrinter::TPageFeed> feed_;
};

bool TPreviewBox::PrintText(AnsiString&& Value)
{
    // A text long enough for the row threads keeps the cores busy while it is laid out, and
    // their fonts and the page threads' at once would add about a tenth to a long job's
    // memory: its sheets are printed once it is laid out.
    if (FLayoutInSteps || static_cast<std::int64_t>(Value.size()) >= FRowThreads.minTextBytes) {
        SetText(std::move(Value));
        if (!FinishLayout()) {
            return false;
        }
        return FPageCount == 0 || PrintSheets(1, GetPaperCount(), 1, Printer());
    }
    const std::size_t bytesPerSheet = kBytesPerPageGuess * static_cast<std::size_t>(FPartition);
    const auto sheetsExpected = static_cast<int>(std::min<std::size_t>(Value.size() / bytesPerSheet + 1, INT_MAX));
    TPrintWhileLaidOut job(*this, Printer(), sheetsExpected);
    TPrinter& printer = job.Printer();
    FPrintWhileLaidOut = &job;
    FTextForeseen.reset();
    try {
        SetText(std::move(Value));
    } catch (...) {
        FPrintWhileLaidOut = nullptr;
        FTextForeseen.reset();
        if (job.Begun()) {
            job.Stop();
            AbortAndRethrow(printer, std::current_exception());
        }
        throw;
    }
    FPrintWhileLaidOut = nullptr;
    FTextForeseen.reset();
    if (!job.Tried() && FPageCount > 0) {
        // Laid out without beginning it: printed as Print does.
        return PrintSheets(1, GetPaperCount(), 1, printer);
    }
    if (FPageCount == 0) {
        if (job.Begun()) {
            job.Stop();
            printer.Abort();
        }
        return true;
    }
    bool printed = false;
    try {
        printed = job.Finish(GetPaperCount());
    } catch (...) {
        job.Stop();
        if (!job.Begun()) {
            throw;
        }
        AbortAndRethrow(printer, std::current_exception());
    }
    if (!printed) {
        printer.Abort();
        return false;
    }
    printer.EndDoc();
    return true;
}

void TPreviewBox::PrintPagesLaidOut(int PagesLaidOut)
{
    TPrintWhileLaidOut& job = *FPrintWhileLaidOut;
    if (!job.Tried()) {
        // Begun with the first page: a text without one makes no job. One moment for the
        // header of every printed sheet: the one printing began at.
        FTimeStamp = DateTimeNowText();
        std::vector<TForeseenText> foreseen;
        if (FTextForeseen) {
            foreseen = TPrintWhileLaidOut::TextsForeseen(*this, std::move(*FTextForeseen));
            FTextForeseen.reset();
        }
        job.Begin(ExtractFileName(FFileName, FCodePage), FCodePage, foreseen);
    }
    job.PagesLaidOut(*this, PagesLaidOut, FPartition);
}

void TPreviewBox::StopPrintWhileLaidOut()
{
    FPrintWhileLaidOut->Stop();
}

void TPreviewBox::Print()
{
    if (!FinishLayout() || FPageCount == 0) {
        return;
    }
    PrintSheets(1, GetPaperCount(), 1, Printer());
}

bool TPreviewBox::PrintRange(int FirstSheet, int LastSheet, int Copies)
{
    return PrintRange(FirstSheet, LastSheet, Copies, Printer());
}

bool TPreviewBox::PrintRange(int FirstSheet, int LastSheet, int Copies, TPrinter& JobPrinter)
{
    if (!FinishLayout()) {
        return false;
    }
    const int sheetCount = GetPaperCount();
    if (FPageCount == 0 || FirstSheet < 1 || LastSheet > sheetCount || FirstSheet > LastSheet) {
        throw ERangeError("Sheets " + std::to_string(FirstSheet) + " to " + std::to_string(LastSheet) +
                          " cannot be printed: there are sheets 1 to " + std::to_string(sheetCount));
    }
    if (Copies < 1) {
        throw ERangeError(std::to_string(Copies) + " copies cannot be printed: at least one is needed");
    }
    if (&JobPrinter != &Printer() && FiguresOf(JobPrinter) != GetPrinterFigures()) {
        throw EPrinterError("Cannot print on " + JobPrinter.Name() +
                            ": its paper or resolution is not the one the text is laid out for");
    }
    return PrintSheets(FirstSheet, LastSheet, Copies, JobPrinter);
}

TPrinterFigures TPreviewBox::GetPrinterFigures() const
{
    return TPrinterFigures{FPrinterDpiX,    FPrinterDpiY,     FPaperWidth, FPaperHeight,
                           FPrintableWidth, FPrintableHeight, FOffsetLeft, FOffsetTop};
}

bool TPreviewBox::PrintSheets(int FirstSheet, int LastSheet, int Copies, TPrinter& JobPrinter)
{
    // One moment for the header of every printed sheet: the one printing began at.
    FTimeStamp = DateTimeNowText();
    const int sheetsPerCopy = LastSheet - FirstSheet + 1;
    const int sheetsToPrint = sheetsPerCopy * Copies;

    TPrinter& printer = JobPrinter;
    printer.SetTitle(ExtractFileName(FFileName, FCodePage), FCodePage);
    printer.BeginDoc();
    // While the job runs the box and its text are only read: the printer may make several
    // sheets at once, each on a thread of its own with a device of that thread's.
    const TPrinter::TPageRecorder recordSheet =
        [this, FirstSheet, sheetsPerCopy, &printer](int index,
                                                    const TPrinter::TPageSurface* surface) -> std::shared_ptr<const TMetafile> {
        const int sheet = FirstSheet + index % sheetsPerCopy;
        const int firstPage = (sheet - 1) * FPartition + 1;
        if (surface == nullptr) {
            return MakeSheet(firstPage, printer);
        }
        return MakeSheet(firstPage, *surface);
    };
    const TPrinter::TPagesDone sheetsDone = [this, sheetsToPrint](int printed) {
        return DoProgress(TProgressStage::psPrint, printed, sheetsToPrint);
    };
    // A device of the thread's own measures as the layout's device only where it is of the
    // same kind; a job on a printer of another kind makes its sheets one by one.
    const TTextDevice& jobDevice = printer.TextDevice();
    const TTextDevice& layoutDevice = Printer().TextDevice();
    const bool devicesAlike = typeid(jobDevice) == typeid(layoutDevice);
    bool cancelled = false;
    try {
        cancelled = devicesAlike ? !printer.PrintPages(sheetsToPrint, recordSheet, sheetsDone)
                                 : !printer.TPrinter::PrintPages(sheetsToPrint, recordSheet, sheetsDone);
    } catch (...) {
        AbortAndRethrow(printer, std::current_exception());
    }
    if (cancelled) {
        printer.Abort();
        return false;
    }
    printer.EndDoc();
    return true;
}
