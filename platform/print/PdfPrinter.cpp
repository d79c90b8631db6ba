#include "platform/print/PdfPrinter.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ByteText.h"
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
                          return a.data == b.data && a.ink == b.ink && a.conflicts == b.conflicts;
                      });
}

} // namespace

// The pages are made on the page threads and written into the document, in order, on a
// writer thread of the job's own, so that the caller finds the next pages meanwhile. The caller
// hears of each page written (`pagesDone`) at its next call, on its thread. While the feed runs
// only the writer touches the job's document.
class TPdfPrinter::TPagesOnThreads final : public TPageFeed {
public:
    TPagesOnThreads(TPdfPrinter& printer, int threads, const TPageRecorder& record, const TPagesDone& pagesDone);
    ~TPagesOnThreads() override;
    void PagesKnown(int pagesKnown) override;
    bool Finish(int pageCount) override;

private:
    void RunWriter();
    // Writes page `index` into the document, the page before it written.
    void Write(int index, TPdfPageWorkers::TMadePage made);
    // Tells the caller of the pages written since it last heard; false where it cancelled.
    bool ReportWritten(int written);
    void StopWriter();

    TPdfPrinter& printer_;
    const TPagesDone& pagesDone_;
    // The writer's: one painter for each thread's fonts, each face described by the page it was
    // met on, and what the threads were last told of the painters' faces and the document's faces.
    std::vector<std::map<int, TPrintFace>> facesOfThreads_;
    std::vector<std::unique_ptr<TPdfPagePainter>> painters_;
    std::vector<std::vector<TPdfFaceUse>> publishedFaces_;
    std::vector<TPdfFaceState> publishedStates_;
    std::vector<TPdfFaceState> states_;
    // Pages the document has begun: the job's first, and one after each page written once the
    // next is known.
    int pagesBegun_ = 1;
    // The caller's: pages it has heard of, and whether it cancelled.
    int pagesReported_ = 0;
    bool cancelled_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_.
    int pagesKnown_ = 0;
    bool countFinal_ = false;
    bool stopping_ = false;
    int pagesWritten_ = 0;
    bool writerEnded_ = false;
    // Who waits for the other: the writer for a page known, the caller for a page written.
    bool writerWaiting_ = false;
    bool callerWaiting_ = false;
    std::exception_ptr failure_;

    std::optional<TPdfPageWorkers> workers_;
    std::thread writer_;
};

TPdfPrinter::TPagesOnThreads::TPagesOnThreads(TPdfPrinter& printer, int threads, const TPageRecorder& record,
                                              const TPagesDone& pagesDone)
    : printer_(printer),
      pagesDone_(pagesDone),
      facesOfThreads_(static_cast<std::size_t>(threads)),
      publishedFaces_(static_cast<std::size_t>(threads))
{
    // The figures are read here, once: the threads record against them, not against the printer.
    const TRecordingFrame frame = RecordingFrameOf(printer_);
    const int pixelsPerInchY = printer_.GetDeviceCaps(LOGPIXELSY);
    for (std::map<int, TPrintFace>& faces : facesOfThreads_) {
        painters_.push_back(printer_.job_.MakePainter([&faces](int face) {
            const auto found = faces.find(face);
            if (found == faces.end()) {
                throw EPrinterError("A page made for the job drew with a face it did not describe");
            }
            TPrintFace described = std::move(found->second);
            faces.erase(found);
            return described;
        }));
    }
    // The threads' fonts start from what the job's fonts measured until now, which they share
    // and nobody writes while the threads run.
    const std::shared_ptr<const TPrintFontMeasures> measured = printer_.fonts_->Measures();
    TPrintFontsMaker makeFonts = [makeThreadFonts = printer_.makeFonts_, measured] {
        std::unique_ptr<TPrintFonts> fonts = makeThreadFonts();
        if (fonts && measured) {
            fonts->StartFrom(measured);
        }
        return fonts;
    };
    printer_.pagesWrittenAhead_ = 0;
    workers_.emplace(threads, std::move(makeFonts), record, frame, pixelsPerInchY, printer_.job_.PageTransform());
    writer_ = std::thread([this] { RunWriter(); });
}

TPdfPrinter::TPagesOnThreads::~TPagesOnThreads()
{
    StopWriter();
}

void TPdfPrinter::TPagesOnThreads::StopWriter()
{
    if (!writer_.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The page threads stop too: a writer waiting for a page no thread makes gives up.
    workers_->Stop();
    writer_.join();
    workers_.reset();
}

void TPdfPrinter::TPagesOnThreads::RunWriter()
{
    try {
        for (int index = 0;; ++index) {
            {
                std::unique_lock lock(mutex_);
                const auto pageOrEnd = [this, index] { return stopping_ || countFinal_ || index < pagesKnown_; };
                if (!pageOrEnd()) {
                    writerWaiting_ = true;
                    changed_.wait(lock, pageOrEnd);
                    writerWaiting_ = false;
                }
                if (stopping_ || index >= pagesKnown_) {
                    break;
                }
            }
            Write(index, workers_->Take(index));
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        // Stopped, the job is given up: what stopping it threw is no failure of its own.
        if (!stopping_) {
            failure_ = std::current_exception();
        }
    }
    {
        const std::lock_guard lock(mutex_);
        writerEnded_ = true;
    }
    changed_.notify_all();
}

void TPdfPrinter::TPagesOnThreads::Write(int index, TPdfPageWorkers::TMadePage made)
{
    if (pagesBegun_ <= index) {
        printer_.NewPage();
        ++pagesBegun_;
    }
    const auto worker = static_cast<std::size_t>(made.worker);
    auto& faces = facesOfThreads_[worker];
    for (auto& [face, described] : made.newFaces) {
        faces.emplace(face, std::move(described));
    }
    // A page whose thread wrote it as this document would is taken as it is; the rest are
    // painted here, and what painting them taught the painter goes to the threads.
    if (printer_.job_.TakeWrittenPage(*made.written)) {
        ++printer_.pagesWrittenAhead_;
    } else {
        made.page->PaintOn(*painters_[worker]);
        if (painters_[worker]->Faces() != publishedFaces_[worker]) {
            publishedFaces_[worker] = painters_[worker]->Faces();
            workers_->Publish(made.worker, publishedFaces_[worker]);
        }
    }
    printer_.job_.FaceStates(states_);
    if (!SameFaceStates(states_, publishedStates_)) {
        publishedStates_ = states_;
        workers_->Publish(publishedStates_);
    }
    workers_->GiveBack(std::move(made));
    bool nextKnown = false;
    bool callerWaiting = false;
    {
        const std::lock_guard lock(mutex_);
        pagesWritten_ = index + 1;
        nextKnown = index + 1 < pagesKnown_;
        callerWaiting = callerWaiting_;
    }
    if (callerWaiting) {
        changed_.notify_all();
    }
    if (nextKnown) {
        printer_.NewPage();
        ++pagesBegun_;
    }
}

bool TPdfPrinter::TPagesOnThreads::ReportWritten(int written)
{
    while (pagesReported_ < written) {
        if (!pagesDone_(++pagesReported_)) {
            cancelled_ = true;
            return false;
        }
    }
    return true;
}

void TPdfPrinter::TPagesOnThreads::PagesKnown(int pagesKnown)
{
    if (cancelled_ || !writer_.joinable()) {
        return;
    }
    int written = 0;
    bool failed = false;
    bool writerWaiting = false;
    {
        const std::lock_guard lock(mutex_);
        if (pagesKnown > pagesKnown_) {
            pagesKnown_ = pagesKnown;
        }
        written = pagesWritten_;
        failed = failure_ != nullptr;
        writerWaiting = writerWaiting_;
    }
    if (failed) {
        // No page is made for nothing while the caller finds the rest.
        StopWriter();
        return;
    }
    try {
        workers_->Know(pagesKnown, false);
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    if (writerWaiting) {
        changed_.notify_all();
    }
    if (!ReportWritten(written)) {
        StopWriter();
    }
}

bool TPdfPrinter::TPagesOnThreads::Finish(int pageCount)
{
    if (cancelled_) {
        return false;
    }
    if (writer_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            pagesKnown_ = std::max(pagesKnown_, pageCount);
            countFinal_ = true;
        }
        changed_.notify_all();
        workers_->Know(pageCount, true);
        while (true) {
            int written = 0;
            bool ended = false;
            {
                std::unique_lock lock(mutex_);
                callerWaiting_ = true;
                changed_.wait(lock, [this] { return writerEnded_ || pagesWritten_ > pagesReported_; });
                callerWaiting_ = false;
                written = pagesWritten_;
                ended = writerEnded_;
            }
            if (!ReportWritten(written)) {
                StopWriter();
                return false;
            }
            if (ended) {
                break;
            }
        }
        StopWriter();
    }
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return ReportWritten(pagesWritten_);
}

int TPdfPrinter::ThreadsForJob(int pageCount) const
{
    if (!makeFonts_) {
        return 1;
    }
    return std::min(pageCount, pageThreads_ > 0 ? pageThreads_ : PageThreadsForJob(AvailableCores(), pageCount));
}

bool TPdfPrinter::PrintPages(int pageCount, const TPageRecorder& record, const TPagesDone& pagesDone)
{
    RequirePrinting("print pages");
    const int threads = ThreadsForJob(pageCount);
    if (threads < 2) {
        return TPrinter::PrintPages(pageCount, record, pagesDone);
    }
    return TPagesOnThreads(*this, threads, record, pagesDone).Finish(pageCount);
}

std::unique_ptr<TPrinter::TPageFeed> TPdfPrinter::StartPages(const TPageRecorder& record, const TPagesDone& pagesDone,
                                                             int pagesExpected)
{
    RequirePrinting("print pages");
    const int threads = ThreadsForJob(std::max(pagesExpected, 1));
    if (threads < 2) {
        return TPrinter::StartPages(record, pagesDone, pagesExpected);
    }
    return std::make_unique<TPagesOnThreads>(*this, threads, record, pagesDone);
}

namespace {

// The characters of `codes`, kept as TCharacterCodes keeps those of text in `codePage`.
std::vector<char32_t> CharactersOfCodes(const TCharacterCodes& codes, TCodePage codePage)
{
    std::vector<char32_t> characters;
    if (codePage == TCodePage::cpUtf8) {
        for (std::size_t code = 0; code < TCharacterCodes::kCodes; ++code) {
            if (codes.Holds(code) && (code < 0xD800 || code > 0xDFFF)) {
                characters.push_back(static_cast<char32_t>(code));
            }
        }
        return characters;
    }
    // Decoded at once, one character after another: a lead byte with a byte that cannot follow
    // it decodes as the replacement character and that byte, as the fonts measure it. A lead
    // byte alone (the text's last byte) would take the next code's byte, and is left out.
    std::string bytes;
    for (std::size_t code = 0; code < TCharacterCodes::kCodes; ++code) {
        if (codes.Holds(code) && (code >= 0x100 || !IsCp932LeadByte(static_cast<unsigned char>(code)))) {
            bytes += Cp932BytesOfCode(code);
        }
    }
    for (const char16_t unit : Cp932ToUtf16(bytes)) {
        characters.push_back(unit);
    }
    return characters;
}

} // namespace

void TPdfPrinter::ForeseeText(const std::vector<TForeseenText>& texts)
{
    if (!job_.Active()) {
        return;
    }
    try {
        std::vector<TPdfForeseenFace> faces;
        for (const TForeseenText& text : texts) {
            std::unique_ptr<TPdfFace> face = fonts_->ForeseenFace(text.font);
            if (face) {
                faces.push_back(TPdfForeseenFace{
                    std::move(face), CharactersOfCodes(text.characters, CodePageOfCharset(text.font.Charset()))});
            }
        }
        job_.Foresee(std::move(faces));
    } catch (...) {
        // Unforeseen, the faces are subset when the job ends, as they always may be.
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
