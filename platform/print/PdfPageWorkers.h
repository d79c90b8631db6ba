// A PDF job's pages made on threads of their own, several at a time, for one writer that takes
// them in order. Each thread has fonts of its own, which measure as the job's fonts do: it
// records its page against them and draws the recording into a page kept in order
// (TPdfRecordedPage), with the faces it met first there described for the writer. The writer
// numbers faces, fonts and glyphs as it paints the pages, one after the other, so that the file
// is the one the pages would have made drawn on the writer's thread.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Printer.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PrintFonts.h"

// The threads a job's pages are made on where `cores` processor cores are free to the process:
// one fewer than the cores, the writer's, from 2 up to 3; 1 (the writer's own) on one core.
// The writer paints a page in about a third of the time a thread makes one, so more threads
// would mostly wait, each holding fonts of its own (5 to 10 MB with a Japanese face: Qt maps
// the face's file for each thread).
int PageThreadsForCores(int cores);
// The cores this process may run on.
int AvailableCores();

class TPdfPageWorkers {
public:
    // A page as a thread made it: by which thread, and the faces it met first on the page,
    // by that thread's fonts' numbers, described so that the writer's thread may read them.
    // Its content too, where the thread could write it ahead of the writer.
    struct TMadePage {
        int worker = 0;
        std::unique_ptr<TPdfRecordedPage> page;
        std::unique_ptr<TPdfWrittenPage> written;
        std::vector<std::pair<int, TPrintFace>> newFaces;
    };

    // Starts `threads` threads making pages with `record` against `surface` (its device
    // replaced by each thread's own), from page 0 on as Know tells which pages there are, at
    // most a dozen pages a thread ahead of the writer, whose pages' content begins with
    // `pageTransform`.
    // Until the first Know the threads make their fonts and wait.
    TPdfPageWorkers(int threads, TPrintFontsMaker makeFonts, const TPrinter::TPageRecorder& record,
                    const TRecordingFrame& frame, int pixelsPerInchY, std::string pageTransform);
    TPdfPageWorkers(const TPdfPageWorkers&) = delete;
    TPdfPageWorkers& operator=(const TPdfPageWorkers&) = delete;
    // Stops the threads once each has finished the page it is making.
    ~TPdfPageWorkers();

    // Pages 0 to `pagesKnown` - 1 may be made from now on; with `countFinal`, there are no
    // more. The count only grows.
    void Know(int pagesKnown, bool countFinal);
    // Page `index`, once made; pages are taken in order, each once, and only pages known.
    // What making it threw is thrown here.
    TMadePage Take(int index);
    // Tells the threads to stop once each has finished the page it is making; a Take of a page
    // no thread makes then throws, as does any Take after.
    void Stop();
    // A page taken and painted, for the threads to draw another into.
    void GiveBack(TMadePage page);
    // What the writer has drawn so far, for the pages the threads write ahead of it from now
    // on: how its painter for `worker`'s pages draws that thread's faces, and the document's
    // faces.
    void Publish(int worker, const std::vector<TPdfFaceUse>& faces);
    void Publish(const std::vector<TPdfFaceState>& states);

private:
    struct TSlot {
        TMadePage made;
        std::exception_ptr failure;
    };

    // What a thread writes its pages' content from: a copy of what was published.
    struct TWriterState {
        std::vector<TPdfFaceUse> faces;
        std::vector<TPdfFaceState> states;
        int version = -1;
    };

    void Run(int worker);
    // Tells the threads started so far to stop and waits for them.
    void StopThreads();
    // Whether a thread has a page to make, or none ever again; under mutex_.
    bool PageToMake() const { return nextPage_ < pagesKnown_ && nextPage_ < pagesTaken_ + PagesAhead(); }
    // How many pages may be made and not yet taken; under mutex_.
    int PagesAhead() const { return pagesTaken_ < pagesAheadAtMost_ ? pagesAheadFirst_ : pagesAheadAtMost_; }
    bool NoPageLeft() const { return stopping_ || (countFinal_ && nextPage_ >= pagesKnown_); }
    TSlot TakeMade(std::map<int, TSlot>::iterator found, int index, bool& wakeThreads);
    TMadePage MakePage(int worker, int index, TPrintFonts& fonts, TPdfCanvas& canvas, TPdfPageWriter& writer,
                       const TWriterState& known, TMadePage reused, std::vector<bool>& facesMet);

    const TPrintFontsMaker makeFonts_;
    const TPrinter::TPageRecorder& record_;
    const TRecordingFrame frame_;
    const int pixelsPerInchY_;
    const std::string pageTransform_;
    // Pages made and not yet taken, at most this many ahead of the writer: the first, until
    // the writer has taken as many as the most. A page is written ahead of the writer from
    // what the writer had painted when the page began, and a short job's pages all begin
    // before the writer has painted much.
    const int pagesAheadFirst_;
    const int pagesAheadAtMost_;

    std::mutex mutex_;
    std::condition_variable pageMade_;
    std::condition_variable roomMade_;
    // Guarded by mutex_.
    int pagesKnown_ = 0;
    bool countFinal_ = false;
    int nextPage_ = 0;
    int pagesTaken_ = 0;
    bool stopping_ = false;
    std::map<int, TSlot> made_;
    // Pages painted, whose buffers the threads draw into again.
    std::vector<TMadePage> givenBack_;
    // What the writer published, by thread, and its document's faces; the version counts the
    // changes.
    std::vector<std::vector<TPdfFaceUse>> publishedFaces_;
    std::vector<TPdfFaceState> publishedStates_;
    int publishedVersion_ = 0;
    // Threads waiting for room are woken once half the pages ahead are taken, not for every
    // page, and for pages once more are known; the writer waits for one page and is woken
    // when that one is made.
    int threadsWaiting_ = 0;
    int pageAwaited_ = -1;

    std::vector<std::thread> threads_;
};
