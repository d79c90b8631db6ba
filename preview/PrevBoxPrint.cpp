// Printing: every sheet, from the first, or a range of sheets and copies of it, as one job on
// the selected printer or on a printer chosen for the job, one printed page per sheet. The sheet recording's origin is
// the printable area's top left corner, as is the printed page surface's, so the recording is drawn at (0, 0) at a
// scale of one.
#include "platform/PrinterSelection.h"
#include "preview/PrevBox.h"

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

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

} // namespace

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
