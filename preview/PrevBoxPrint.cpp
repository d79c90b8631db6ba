// Printing: every sheet, from the first, as one job on the selected printer, one printed page
// per sheet. The sheet recording's origin is the printable area's top left corner, as is the
// printed page surface's, so the recording is drawn at (0, 0) at a scale of one.
#include "platform/PrinterSelection.h"
#include "preview/PrevBox.h"

#include <exception>
#include <memory>
#include <string>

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
    if (FPageCount == 0) {
        return;
    }
    // One moment for the header of every printed sheet: the one printing began at.
    FTimeStamp = DateTimeNowText();
    const int sheetCount = GetPaperCount();

    TPrinter& printer = Printer();
    printer.SetTitle(ExtractFileName(FFileName));
    printer.BeginDoc();
    try {
        for (int sheet = 1; sheet <= sheetCount; ++sheet) {
            std::shared_ptr<const TMetafile> recording = MakeSheet((sheet - 1) * FPartition + 1);
            if (recording) {
                printer.Canvas().Draw(0, 0, std::move(recording));
            }
            if (sheet < sheetCount) {
                printer.NewPage();
            }
        }
    } catch (...) {
        AbortAndRethrow(printer, std::current_exception());
    }
    printer.EndDoc();
}
