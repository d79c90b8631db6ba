#include "platform/print/PdfPrinter.h"

#include "platform/Errors.h"

TPdfPrinter::TPdfPrinter(std::unique_ptr<TPrintFonts> fonts) : fonts_(std::move(fonts)), job_(*fonts_) {}

void TPdfPrinter::BeginDoc()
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
    job_.Start(jobName_, setup.pages);
}

TCanvas& TPdfPrinter::Canvas()
{
    RequirePrinting("draw on a page");
    return job_.Canvas();
}

void TPdfPrinter::NewPage()
{
    RequirePrinting("start a new page");
    if (!job_.NewPage()) {
        throw EPrinterError("Cannot start a new page on " + Described() + ": " + job_.FailureReason());
    }
}

void TPdfPrinter::EndDoc()
{
    RequirePrinting("finish the job");
    if (!job_.Finish()) {
        throw EPrinterError("Cannot write the PDF file of the job on " + Described() + ": " + job_.FailureReason());
    }
    // The temporary file goes whether or not it could be handed on: a failed job leaves
    // nothing behind.
    try {
        Deliver(job_.FilePath());
    } catch (...) {
        job_.Discard();
        throw;
    }
    job_.Discard();
}

void TPdfPrinter::RequirePrinting(const std::string& action) const
{
    if (!job_.Active()) {
        throw EPrinterError("Cannot " + action + " on " + Described() + ": no job is being printed");
    }
}
