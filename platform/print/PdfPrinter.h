// The printers that write each job as a PDF file and then hand the finished file on: the
// built-in PDF printer (to a folder) and the CUPS printer (to the spooler). The job's life
// (file, pages, finishing, discarding) is here once; each printer says where its job's file
// starts, how its pages are laid out and where the finished file goes.
#pragma once

#include <memory>
#include <string>

#include "platform/Printer.h"
#include "platform/print/PdfJob.h"
#include "platform/print/PdfPageWorkers.h"
#include "platform/print/PrintFonts.h"

class TPdfPrinter : public TPrinter {
public:
    // Measures and draws with `fonts`, the toolkit's. With `makeFonts`, which makes fonts that
    // measure as `fonts` do, a job's pages are made on several threads at once.
    explicit TPdfPrinter(std::unique_ptr<TPrintFonts> fonts, TPrintFontsMaker makeFonts = {});

    const TTextDevice& TextDevice() const final { return fonts_->TextDevice(); }
    void BeginDoc() final;
    TCanvas& Canvas() final;
    void NewPage() final;
    bool PrintPages(int pageCount, const TPageRecorder& record, const TPagesDone& pagesDone) final;
    std::unique_ptr<TPageFeed> StartPages(const TPageRecorder& record, const TPagesDone& pagesDone,
                                          int pagesExpected) final;
    // The threads a job's pages are made on besides the job's own: 0 for as many as the
    // processor's cores give (PageThreadsForCores; a short job up to 5 where the cores are
    // more), 1 for none, the pages made one by one on the job's thread.
    void SetPageThreads(int threads) { pageThreads_ = threads; }
    // Of the last job's pages made on threads, those whose content the threads wrote and the
    // document took as it was, not painted again on the job's thread.
    int PagesWrittenAhead() const { return pagesWrittenAhead_; }
    // Each font's face whose glyphs its characters tell has its program made while the pages
    // are (TPdfDocument::Foresee).
    void ForeseeText(const std::vector<TForeseenText>& texts) final;
    // Of the faces the last finished job embedded, those written with the program made ahead.
    int FacesForeseen() const { return job_.FacesForeseen(); }
    void EndDoc() final;
    void Abort() final { job_.Discard(); }
    bool Printing() const final { return job_.Active(); }

protected:
    struct TJobSetup {
        // A template for the job's file name, its last XXXXXX replaced.
        std::string fileTemplate;
        TPdfPageSetup pages;
    };
    // The printer as the object of a sentence in messages: `printer "q"`, `the PDF file printer (…)`.
    virtual std::string Described() const = 0;
    // Called by BeginDoc with the job's name; throws EPrinterError when no job can start.
    virtual TJobSetup PrepareJob(const std::string& jobName) = 0;
    // Hands on the complete file at `path`. The file is removed after this returns or throws.
    virtual void Deliver(const std::string& path) = 0;

    const std::string& JobNameOfCurrentJob() const { return jobName_; }

private:
    // A job's pages made on `threads` threads and written here in order, as they are known.
    class TPagesOnThreads;

    void RequirePrinting(const std::string& action) const;
    // The threads for a job of about `pageCount` pages, 1 where they are made here alone.
    int ThreadsForJob(int pageCount) const;

    std::unique_ptr<TPrintFonts> fonts_;
    TPrintFontsMaker makeFonts_;
    int pageThreads_ = 0;
    int pagesWrittenAhead_ = 0;
    TPdfJob job_;
    std::string jobName_;
};
