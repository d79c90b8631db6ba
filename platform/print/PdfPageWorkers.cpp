#include "platform/print/PdfPageWorkers.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <sched.h>

#include <algorithm>
#include <string>

#include "platform/FontFace.h"

namespace {

// How much less the page threads ask of the processor than the writer.
constexpr int kPageThreadNiceness = 5;

// The pages made and not yet taken, for each thread, once the writer has taken that many: so
// many that while one page takes far longer than the rest (its thread preempted, on a busy
// machine for milliseconds) the others go on making the pages after it instead of waiting
// for room behind it, for the writer to take at once when it comes. A page made holds its
// recording and content, some 50 KB. Until then, four pages for each thread.
constexpr int kPagesAheadPerThread = 12;
constexpr int kFirstPagesAheadPerThread = 4;

// Whether the file opens for reading, as the document opens a face's file to map it. Not
// mapped here: unmapping a face's file (megabytes of a Japanese face) flushes the address
// translations of every core the process runs on.
bool Readable(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    close(file);
    return true;
}

// A face as a page thread's fonts describe it, copied so that the writer's thread reads it
// without them: its file, or, for a face without a file it can be read from, its tables.
class TDetachedPdfFace final : public TPdfFace {
public:
    explicit TDetachedPdfFace(const TPdfFace& face) : path_(face.FilePath()), faceIndex_(face.FaceIndex()), name_(face.Name())
    {
        if (path_.empty() || !Readable(path_)) {
            for (const char* tag : TFontFace::TablesRead()) {
                tables_.emplace(tag, face.Table(tag));
            }
        }
    }

    std::string FilePath() const override { return path_; }
    unsigned FaceIndex() const override { return faceIndex_; }
    TFontTable Table(const char* tag) const override
    {
        const auto found = tables_.find(tag);
        return found != tables_.end() ? found->second : TFontTable();
    }
    std::string Name() const override { return name_; }

private:
    std::string path_;
    unsigned faceIndex_ = 0;
    std::string name_;
    std::map<std::string, TFontTable> tables_;
};

TPrintFace Detached(TPrintFace face)
{
    if (face.file) {
        face.file = std::make_unique<TDetachedPdfFace>(*face.file);
    }
    return face;
}

} // namespace

int PageThreadsForCores(int cores)
{
    if (cores < 2) {
        return 1;
    }
    return std::clamp(cores - 1, 2, 3);
}

int AvailableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
        return std::max(1, CPU_COUNT(&cores));
    }
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

TPdfPageWorkers::TPdfPageWorkers(int threads, TPrintFontsMaker makeFonts, const TPrinter::TPageRecorder& record,
                                 const TRecordingFrame& frame, int pixelsPerInchY, std::string pageTransform)
    : makeFonts_(std::move(makeFonts)),
      record_(record),
      frame_(frame),
      pixelsPerInchY_(pixelsPerInchY),
      pageTransform_(std::move(pageTransform)),
      pagesAheadFirst_(kFirstPagesAheadPerThread * threads),
      pagesAheadAtMost_(kPagesAheadPerThread * threads),
      publishedFaces_(static_cast<std::size_t>(threads))
{
    try {
        for (int worker = 0; worker < threads; ++worker) {
            threads_.emplace_back([this, worker] { Run(worker); });
        }
    } catch (...) {
        StopThreads();
        throw;
    }
}

TPdfPageWorkers::~TPdfPageWorkers()
{
    StopThreads();
}

void TPdfPageWorkers::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    roomMade_.notify_all();
    pageMade_.notify_all();
}

void TPdfPageWorkers::StopThreads()
{
    Stop();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void TPdfPageWorkers::Know(int pagesKnown, bool countFinal)
{
    bool wakeThreads = false;
    {
        const std::lock_guard lock(mutex_);
        if (pagesKnown <= pagesKnown_ && countFinal == countFinal_) {
            return;
        }
        // Threads that wait for room, not for pages, wait on.
        const bool waitingForPages = nextPage_ >= pagesKnown_ && nextPage_ < pagesTaken_ + PagesAhead();
        pagesKnown_ = std::max(pagesKnown_, pagesKnown);
        countFinal_ = countFinal_ || countFinal;
        wakeThreads = threadsWaiting_ > 0 && (waitingForPages || countFinal_);
    }
    if (wakeThreads) {
        roomMade_.notify_all();
    }
}

TPdfPageWorkers::TSlot TPdfPageWorkers::TakeMade(std::map<int, TSlot>::iterator found, int index, bool& wakeThreads)
{
    TSlot slot = std::move(found->second);
    made_.erase(found);
    pagesTaken_ = index + 1;
    wakeThreads = threadsWaiting_ > 0 && nextPage_ - pagesTaken_ <= PagesAhead() / 2;
    return slot;
}

TPdfPageWorkers::TMadePage TPdfPageWorkers::Take(int index)
{
    TSlot slot;
    bool wakeThreads = false;
    {
        std::unique_lock lock(mutex_);
        // A page given to a thread is made, even by a thread told to stop.
        const auto madeOrNever = [this, index] { return made_.count(index) != 0 || (stopping_ && index >= nextPage_); };
        if (!madeOrNever()) {
            pageAwaited_ = index;
            pageMade_.wait(lock, madeOrNever);
            pageAwaited_ = -1;
        }
        if (made_.count(index) == 0) {
            throw EPrinterError("The job's pages were stopped before page " + std::to_string(index + 1) + " was made");
        }
        slot = TakeMade(made_.find(index), index, wakeThreads);
    }
    if (wakeThreads) {
        roomMade_.notify_all();
    }
    if (slot.failure) {
        std::rethrow_exception(slot.failure);
    }
    return std::move(slot.made);
}

void TPdfPageWorkers::GiveBack(TMadePage page)
{
    page.newFaces.clear();
    const std::lock_guard lock(mutex_);
    givenBack_.push_back(std::move(page));
}

void TPdfPageWorkers::Publish(int worker, const std::vector<TPdfFaceUse>& faces)
{
    const std::lock_guard lock(mutex_);
    publishedFaces_[static_cast<std::size_t>(worker)] = faces;
    ++publishedVersion_;
}

void TPdfPageWorkers::Publish(const std::vector<TPdfFaceState>& states)
{
    const std::lock_guard lock(mutex_);
    publishedStates_ = states;
    ++publishedVersion_;
}

void TPdfPageWorkers::Run(int worker)
{
    // Named for profilers and debuggers.
    pthread_setname_np(pthread_self(), "pdf-pages");
    // The writer, which paints the pages in order, and the compressor are the job's pace: where
    // the cores are fewer than the threads, they go first.
    const int niceness = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(niceness + kPageThreadNiceness, 19));
    // The thread's fonts are made, used and destroyed on it: the toolkit's fonts may be used
    // on any thread, each instance on one.
    std::unique_ptr<TPrintFonts> fonts;
    std::exception_ptr fontsFailure;
    try {
        fonts = makeFonts_();
    } catch (...) {
        fontsFailure = std::current_exception();
    }
    TPdfRecordedPage unused;
    std::unique_ptr<TPdfCanvas> canvas = fonts ? std::make_unique<TPdfCanvas>(unused, *fonts) : nullptr;
    TPdfPageWriter writer;
    TWriterState known;
    // By the fonts' face number: described to the writer already.
    std::vector<bool> facesMet;
    std::unique_lock lock(mutex_);
    while (true) {
        if (!NoPageLeft() && !PageToMake()) {
            ++threadsWaiting_;
            roomMade_.wait(lock, [this] { return NoPageLeft() || PageToMake(); });
            --threadsWaiting_;
        }
        if (NoPageLeft()) {
            return;
        }
        const int index = nextPage_++;
        TMadePage reused;
        if (!givenBack_.empty()) {
            reused = std::move(givenBack_.back());
            givenBack_.pop_back();
        }
        if (known.version != publishedVersion_) {
            known.faces = publishedFaces_[static_cast<std::size_t>(worker)];
            known.states = publishedStates_;
            known.version = publishedVersion_;
        }
        lock.unlock();
        TSlot slot;
        if (fontsFailure) {
            slot.failure = fontsFailure;
        } else {
            try {
                slot.made = MakePage(worker, index, *fonts, *canvas, writer, known, std::move(reused), facesMet);
            } catch (...) {
                slot.failure = std::current_exception();
            }
        }
        lock.lock();
        made_.emplace(index, std::move(slot));
        if (pageAwaited_ == index) {
            pageMade_.notify_one();
        }
    }
}

TPdfPageWorkers::TMadePage TPdfPageWorkers::MakePage(int worker, int index, TPrintFonts& fonts, TPdfCanvas& canvas,
                                                     TPdfPageWriter& writer, const TWriterState& known,
                                                     TMadePage reused, std::vector<bool>& facesMet)
{
    std::unique_ptr<TPdfRecordedPage> drawn = std::move(reused.page);
    if (!drawn) {
        drawn = std::make_unique<TPdfRecordedPage>();
    }
    drawn->Clear();
    canvas.SetTarget(*drawn);
    const TPrinter::TPageSurface surface{fonts.TextDevice(), frame_, pixelsPerInchY_};
    if (std::shared_ptr<const TMetafile> recording = record_(index, &surface)) {
        canvas.Draw(0, 0, std::move(recording));
    }
    TMadePage made;
    made.worker = worker;
    // A face is described the first time a run with glyphs of it is drawn, as the writer's
    // painter asks for it.
    for (const TPdfRecordedPage::TRun& run : drawn->Runs()) {
        if (run.glyphCount == 0 || run.face < 0) {
            continue;
        }
        const auto face = static_cast<std::size_t>(run.face);
        if (facesMet.size() <= face) {
            facesMet.resize(face + 1, false);
        }
        if (!facesMet[face]) {
            facesMet[face] = true;
            made.newFaces.emplace_back(run.face, Detached(fonts.Face(run.face)));
        }
    }
    made.written = reused.written ? std::move(reused.written) : std::make_unique<TPdfWrittenPage>();
    if (made.newFaces.empty()) {
        writer.Write(*drawn, pageTransform_, known.faces, known.states, *made.written);
    } else {
        made.written->Clear();
    }
    made.page = std::move(drawn);
    return made;
}
