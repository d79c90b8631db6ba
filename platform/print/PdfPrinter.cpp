#include "platform/print/PdfPrinter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/DeviceCaps.h"
#include "platform/Errors.h"

TPdfPrinter::TPdfPrinter(std::unique_ptr<TPrintFonts> fonts, TPrintFontsMaker makeFonts)
    : fonts_(std::move(fonts)),
      makeFonts_(std::move(makeFonts)),
      job_(*fonts_)
{}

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

bool TPdfPrinter::PrintPages(int pageCount, const TPageRecorder& record, const TPagesDone& pagesDone)
{
    RequirePrinting("print pages");
    const int threads =
        std::min(pageCount, pageThreads_ > 0 ? pageThreads_ : PageThreadsForCores(AvailableCores()));
    if (!makeFonts_ || threads < 2) {
        return TPrinter::PrintPages(pageCount, record, pagesDone);
    }
    // The figures are read here, once: the threads record against them, not against the printer.
    const TRecordingFrame frame = RecordingFrameOf(*this);
    const int pixelsPerInchY = GetDeviceCaps(LOGPIXELSY);
    // One painter for each thread's fonts, each face described by the page it was met on.
    std::vector<std::map<int, TPrintFace>> facesOfThreads(static_cast<std::size_t>(threads));
    std::vector<std::unique_ptr<TPdfPagePainter>> painters;
    for (std::map<int, TPrintFace>& faces : facesOfThreads) {
        painters.push_back(job_.MakePainter([&faces](int face) {
            const auto found = faces.find(face);
            if (found == faces.end()) {
                throw EPrinterError("A page made for the job drew with a face it did not describe");
            }
            TPrintFace described = std::move(found->second);
            faces.erase(found);
            return described;
        }));
    }
    // The threads' fonts start from what the job's fonts measured while the pages were cut,
    // which they share and nobody writes while the threads run.
    const std::shared_ptr<const TPrintFontMeasures> measured = fonts_->Measures();
    const TPrintFontsMaker makeFonts = [this, measured] {
        std::unique_ptr<TPrintFonts> fonts = makeFonts_();
        if (fonts && measured) {
            fonts->StartFrom(measured);
        }
        return fonts;
    };
    TPdfPageWorkers workers(threads, makeFonts, record, frame, pixelsPerInchY, pageCount);
    for (int index = 0; index < pageCount; ++index) {
        TPdfPageWorkers::TMadePage made = workers.Take(index);
        auto& faces = facesOfThreads[static_cast<std::size_t>(made.worker)];
        for (auto& [face, described] : made.newFaces) {
            faces.emplace(face, std::move(described));
        }
        made.page->PaintOn(*painters[static_cast<std::size_t>(made.worker)]);
        workers.GiveBack(std::move(made.page));
        if (!pagesDone(index + 1)) {
            return false;
        }
        if (index + 1 < pageCount) {
            NewPage();
        }
    }
    return true;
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
