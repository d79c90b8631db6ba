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

namespace {

// A job of at most this many sheets (some 4 MB of text in the demo's grid of 4 × 2 pages) is
// short: the memory of more threads' fonts (about 1 MB each) matters only against a long job's,
// which PageThreadsForCores keeps in bounds, while a short job's pages come sooner on more cores.
constexpr int kShortJobPages = 2048;
constexpr int kShortJobMostThreads = 5;

// The threads a job of `pageCount` pages is made on where `cores` cores are free.
int PageThreadsForJob(int cores, int pageCount)
{
    if (pageCount > kShortJobPages || cores < 2) {
        return PageThreadsForCores(cores);
    }
    return std::clamp(cores - 1, PageThreadsForCores(cores), kShortJobMostThreads);
}

bool SameFaceStates(const std::vector<TPdfFaceState>& one, const std::vector<TPdfFaceState>& other)
{
    return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                      [](const TPdfFaceState& a, const TPdfFaceState& b) {
                          return a.data == b.data && a.ink.xMin == b.ink.xMin && a.ink.yMin == b.ink.yMin &&
                                 a.ink.xMax == b.ink.xMax && a.ink.yMax == b.ink.yMax;
                      });
}

} // namespace

bool TPdfPrinter::PrintPages(int pageCount, const TPageRecorder& record, const TPagesDone& pagesDone)
{
    RequirePrinting("print pages");
    const int threads =
        std::min(pageCount, pageThreads_ > 0 ? pageThreads_ : PageThreadsForJob(AvailableCores(), pageCount));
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
    TPdfPageWorkers workers(threads, makeFonts, record, frame, pixelsPerInchY, pageCount, job_.PageTransform());
    // What the threads were last told of the painters' faces and the document's faces.
    std::vector<std::vector<TPdfFaceUse>> publishedFaces(static_cast<std::size_t>(threads));
    std::vector<TPdfFaceState> publishedStates;
    std::vector<TPdfFaceState> states;
    pagesWrittenAhead_ = 0;
    for (int index = 0; index < pageCount; ++index) {
        TPdfPageWorkers::TMadePage made = workers.Take(index);
        const auto worker = static_cast<std::size_t>(made.worker);
        auto& faces = facesOfThreads[worker];
        for (auto& [face, described] : made.newFaces) {
            faces.emplace(face, std::move(described));
        }
        // A page whose thread wrote it as this document would is taken as it is; the rest are
        // painted here, and what painting them taught the painter goes to the threads.
        if (job_.TakeWrittenPage(*made.written)) {
            ++pagesWrittenAhead_;
        } else {
            made.page->PaintOn(*painters[worker]);
            if (painters[worker]->Faces() != publishedFaces[worker]) {
                publishedFaces[worker] = painters[worker]->Faces();
                workers.Publish(made.worker, publishedFaces[worker]);
            }
        }
        job_.FaceStates(states);
        if (!SameFaceStates(states, publishedStates)) {
            publishedStates = states;
            workers.Publish(publishedStates);
        }
        workers.GiveBack(std::move(made));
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
