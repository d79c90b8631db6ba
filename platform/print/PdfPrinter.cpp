#include "platform/print/PdfPrinter.h"

#include "platform/Errors.h"

TQtPdfPrinter::TQtPdfPrinter() : textDevice_(std::make_unique<TQtTextDevice>()), job_(*textDevice_) {}

void TQtPdfPrinter::BeginDoc()
{
    if (Printing()) {
        throw EPrinterError("Cannot begin a job on " + Described() + ": it is already printing a job");
    }
    jobName_ = JobName(Title(), TitleCodePage());
    const TJobSetup setup = PrepareJob(jobName_);
    if (!job_.CreateFile(setup.fileTemplate)) {
        throw EPrinterError("Cannot start a job on " + Described() + ": no file for the job (" + job_.FailureReason() +
                            ")");
    }
    job_.Start(QString::fromStdString(jobName_), setup.pixelsPerInch, setup.layout, setup.canvasOriginPixels);
}

TCanvas& TQtPdfPrinter::Canvas()
{
    RequirePrinting("draw on a page");
    return job_.Canvas();
}

void TQtPdfPrinter::NewPage()
{
    RequirePrinting("start a new page");
    if (!job_.NewPage()) {
        throw EPrinterError("Cannot start a new page on " + Described() + ": " + job_.FailureReason());
    }
}

void TQtPdfPrinter::EndDoc()
{
    RequirePrinting("finish the job");
    if (!job_.Finish()) {
        throw EPrinterError("Cannot write the PDF file of the job on " + Described() + ": " + job_.FailureReason());
    }
    // The temporary file goes whether or not it could be handed on: a failed job leaves
    // nothing behind.
    try {
        Deliver(job_.FilePath(), job_.FinishedLayout());
    } catch (...) {
        job_.Discard();
        throw;
    }
    job_.Discard();
}

void TQtPdfPrinter::RequirePrinting(const std::string& action) const
{
    if (!job_.Active()) {
        throw EPrinterError("Cannot " + action + " on " + Described() + ": no job is being printed");
    }
}
