// The print wing without a toolkit: the built-in PDF printer over fonts that place a real
// face's glyphs at the fixed-pitch device's advances writes whole PDF files, named after their
// jobs and never over a file that is there, on each of its papers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Errors.h"
#include "platform/FontFace.h"
#include "platform/Canvas.h"
#include "platform/Metafile.h"
#include "platform/print/EmbeddedPdfPrinter.h"
#include "platform/print/PdfCanvas.h"
#include "platform/print/PdfDocument.h"
#include "platform/print/PdfPrinter.h"
#include "platform/print/PrintFonts.h"

namespace {

// A face fonts-dejavu-core installs, which the tests' font set holds.
constexpr const char* kFacePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The face by the file its fonts name, and, where `tables` is given, by its tables too.
class TFileFace final : public TPdfFace {
public:
    explicit TFileFace(std::string path, std::shared_ptr<const TFontFace> tables = nullptr)
        : path_(std::move(path)),
          tables_(std::move(tables))
    {}
    std::string FilePath() const override { return path_; }
    unsigned FaceIndex() const override { return 0; }
    TFontTable Table(const char* tag) const override { return tables_ ? tables_->Table(tag) : TFontTable(); }
    std::string Name() const override { return "DejaVu Sans Book"; }

private:
    std::string path_;
    std::shared_ptr<const TFontFace> tables_;
};

// Every font is the one face at the font's em; glyphs go where the fixed-pitch device measures.
// The face is described by `facePath` (its file by default) and, where that is not its file,
// by its tables.
class TFixedPitchPrintFonts final : public TPrintFonts {
public:
    explicit TFixedPitchPrintFonts(std::string facePath = kFacePath)
        : face_(TFontFace::FromFile(kFacePath, 0)),
          facePath_(std::move(facePath))
    {}

    const TTextDevice& TextDevice() const override { return device_; }
    TPrintFontMetrics Metrics(const TFont& font) override
    {
        TPrintFontMetrics metrics;
        metrics.ascent = font.EmPixels() * 0.8;
        metrics.descent = font.EmPixels() * 0.2;
        metrics.lineWidth = 1;
        return metrics;
    }
    bool PlaceGlyphs(const TFont& font, std::string_view text, TPrintGlyphRun& run, std::int64_t& width64) override
    {
        std::vector<std::int32_t> advances64(text.size());
        if (face_ == nullptr || !device_.CharacterAdvances(font, text, advances64.data())) {
            return false;
        }
        run = TPrintGlyphRun{FaceOfEm(font.EmPixels()), 0, {}, {}, {}};
        width64 = 0;
        for (std::size_t index = 0; index < text.size(); ++index) {
            const char16_t character = static_cast<unsigned char>(text[index]);
            run.glyphs.push_back(TPlacedGlyph{face_->GlyphOf(character), static_cast<std::int32_t>(width64),
                                              advances64[index], character});
            width64 += advances64[index];
        }
        return true;
    }
    double ShapeText(const TFont&, std::string_view, std::vector<TPrintGlyphRun>& runs) override
    {
        runs.clear();
        return 0;
    }
    TPrintFace Face(int face) override
    {
        TPrintFace described;
        described.file = facePath_ == kFacePath ? std::make_unique<TFileFace>(facePath_)
                                                : std::make_unique<TFileFace>(facePath_, face_);
        described.name = "DejaVu Sans Book";
        described.emPixels = ems_.at(static_cast<std::size_t>(face));
        return described;
    }

private:
    int FaceOfEm(int em)
    {
        for (std::size_t index = 0; index < ems_.size(); ++index) {
            if (ems_[index] == em) {
                return static_cast<int>(index);
            }
        }
        ems_.push_back(em);
        return static_cast<int>(ems_.size() - 1);
    }

    TFixedPitchTextDevice device_;
    std::shared_ptr<const TFontFace> face_;
    const std::string facePath_;
    std::vector<int> ems_;
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void PrintJob(TPrinter& printer, const std::string& title, int pages)
{
    printer.SetTitle(title);
    printer.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        printer.Canvas().Font().SetHeight(-100);
        printer.Canvas().TextOut(0, 0, "Page " + std::to_string(page));
        printer.Canvas().Rectangle(0, 200, 1000, 400);
        if (page < pages) {
            printer.NewPage();
        }
    }
    printer.EndDoc();
}

class PdfWing : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folderTemplate[] = "/tmp/pdf-wing-XXXXXX";
        ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
        folder_ = folderTemplate;
        ASSERT_TRUE(std::filesystem::exists(kFacePath)) << kFacePath;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

} // namespace

TEST_F(PdfWing, JobsBecomeWholePdfFilesNamedAfterThemAndNeverOverAnother)
{
    const std::string jobs = folder_ + "/jobs";
    std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(jobs, std::make_unique<TFixedPitchPrintFonts>());
    PrintJob(*printer, "notes.txt", 2);
    PrintJob(*printer, "notes.txt", 1);
    // Control bytes, folder separators and the leading dots go; so does the text's extension.
    PrintJob(*printer, "../.hidden\x01", 1);
    EXPECT_EQ(FilesIn(jobs), (std::vector<std::string>{"_.pdf", "notes (2).pdf", "notes.pdf"}));
    EXPECT_EQ(printer->LastOutputPath(), jobs + "/_.pdf");

    const std::string pdf = Contents(jobs + "/notes.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/Count 2"), std::string::npos);
    EXPECT_NE(pdf.find("/FontFile2"), std::string::npos) << "the face is embedded";
    EXPECT_NE(pdf.find("DejaVuSans"), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6, 5), "%%EOF");
}

TEST_F(PdfWing, EachPaperIsItsPixelsAndItsMillimetresInPoints)
{
    std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfPrinter(folder_, std::make_unique<TFixedPitchPrintFonts>());
    struct TCase {
        TPaperSetting paper;
        int widthPixels;
        int heightPixels;
        const char* mediaBox;
    };
    const std::vector<TCase> cases = {
        {{"A4", TPaperOrientation::Portrait}, 4960, 7016, "/MediaBox [0 0 595.275591 841.889764]"},
        {{"B5", TPaperOrientation::Landscape}, 6071, 4299, "/MediaBox [0 0 728.503937 515.905512]"},
        {{"Letter", TPaperOrientation::Portrait}, 5100, 6600, "/MediaBox [0 0 612 792]"},
    };
    for (const TCase& c : cases) {
        printer->SetPaper(c.paper);
        EXPECT_EQ(printer->GetDeviceCaps(PHYSICALWIDTH), c.widthPixels) << c.paper.size;
        EXPECT_EQ(printer->GetDeviceCaps(PHYSICALHEIGHT), c.heightPixels) << c.paper.size;
        EXPECT_EQ(printer->GetDeviceCaps(HORZRES), c.widthPixels - 100) << c.paper.size;
        PrintJob(*printer, c.paper.size, 1);
        EXPECT_NE(Contents(printer->LastOutputPath()).find(c.mediaBox), std::string::npos) << c.paper.size;
    }
    EXPECT_THROW(printer->SetPaper({"A0", TPaperOrientation::Portrait}), EPrinterError);
}

TEST_F(PdfWing, TheOneFileIsKeptUnlessReplacingIsAskedAndAnotherPrintersPaperIsTaken)
{
    const std::string target = folder_ + "/out.pdf";
    std::ofstream(target) << "kept";
    std::unique_ptr<TPrinter> keeping =
        MakeEmbeddedPdfFilePrinter(target, false, std::make_unique<TFixedPitchPrintFonts>());
    try {
        PrintJob(*keeping, "job", 1);
        ADD_FAILURE() << "an existing file was written over";
    } catch (const EPrinterError& error) {
        EXPECT_NE(std::string(error.what()).find("exists already and is kept"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Contents(target), "kept");

    const TPrinterFigures narrow{300, 300, 1748, 3508, 1700, 3400, 24, 54};
    std::unique_ptr<TPrinter> like = MakePdfFilePrinterLike(narrow, {"Narrow", TPaperOrientation::Portrait}, target,
                                                            true, std::make_unique<TFixedPitchPrintFonts>());
    EXPECT_EQ(FiguresOf(*like), narrow);
    PrintJob(*like, "job", 1);
    const std::string pdf = Contents(target);
    EXPECT_NE(pdf.find("/MediaBox [0 0 419.52 841.92]"), std::string::npos) << pdf.substr(0, 600);
    EXPECT_EQ(FilesIn(folder_), (std::vector<std::string>{"out.pdf"})) << "no job file is left behind";
    EXPECT_THROW(MakePdfFilePrinterLike(TPrinterFigures{300, 600, 1, 1, 1, 1, 0, 0}, {}, target, true,
                                        std::make_unique<TFixedPitchPrintFonts>()),
                 EPrinterError);
}

namespace {

// The moment the file was made is the one thing two jobs may differ in.
std::string WithoutCreationDate(const std::string& written)
{
    const std::size_t date = written.find("/CreationDate (D:");
    return date == std::string::npos ? written : written.substr(0, date) + written.substr(date + 33);
}

// The sheet on which a ring above (Å) is drawn, once: it reaches higher than any glyph before.
constexpr int kRingSheet = 20;

// The pages of a job of `pageCount` pages on `printer`, each made on a thread of the printer's
// with that thread's fonts where it has threads: rows of text in sizes that change from page
// to page, so that the threads meet the faces (one per em) in orders of their own, and frames.
// Half an em is a whole pixel count, so a glyph first drawn at an odd em has another width in
// thousandths of the em than at an even one. Above each row goes a white strip that only the ink of the ring above reaches: it is left
// out before that sheet and written on every page after it, so that a page written ahead of
// the document with the ink as it was before the ring comes out otherwise.
std::shared_ptr<const TMetafile> RecordTestPage(TPrinter& printer, int index, const TPrinter::TPageSurface* surface)
{
    auto page = std::make_shared<TMetafile>();
    TMetafileCanvas canvas = surface != nullptr ? TMetafileCanvas(*page, surface->frame, surface->measuringDevice)
                                                : TMetafileCanvas(*page, printer);
    for (int row = 0; row < 20; ++row) {
        canvas.Font().SetHeight(-(40 + 5 * ((index + row) % (1 + index % 5))));
        canvas.TextOut(100, 100 + 120 * row,
                       "Page " + std::to_string(index + 1) + " row " + std::to_string(row) +
                           (index + 1 == kRingSheet && row == 0 ? " \xC5" : ""));
        canvas.FillRect(TRect{100, 100 + 120 * row - 6, 600, 100 + 120 * row - 5});
    }
    canvas.Rectangle(50, 50, 2000, 2600);
    canvas.Close();
    return page;
}

std::string PrintPagesOnThreads(TPrinter& printer, int pageCount, std::vector<int>& reported)
{
    printer.SetTitle("threads.txt");
    printer.BeginDoc();
    const bool printed = printer.PrintPages(
        pageCount,
        [&printer](int index, const TPrinter::TPageSurface* surface) { return RecordTestPage(printer, index, surface); },
        [&reported](int done) {
            reported.push_back(done);
            return true;
        });
    EXPECT_TRUE(printed);
    printer.EndDoc();
    const std::string written = Contents(printer.LastOutputPath());
    return WithoutCreationDate(written);
}

} // namespace

TEST_F(PdfWing, PagesMadeOnThreadsWriteTheFileOfOneThread)
{
    constexpr int kPages = 40;
    std::vector<std::string> files;
    std::vector<int> writtenAhead;
    for (const int threads : {1, 3, 4}) {
        std::unique_ptr<TPrinter> printer =
            MakeEmbeddedPdfFilePrinter(folder_ + "/threads" + std::to_string(threads) + ".pdf", false,
                                       std::make_unique<TFixedPitchPrintFonts>(),
                                       [] { return std::make_unique<TFixedPitchPrintFonts>(); });
        dynamic_cast<TPdfPrinter&>(*printer).SetPageThreads(threads);
        std::vector<int> reported;
        files.push_back(PrintPagesOnThreads(*printer, kPages, reported));
        writtenAhead.push_back(dynamic_cast<TPdfPrinter&>(*printer).PagesWrittenAhead());
        ASSERT_EQ(reported.size(), static_cast<std::size_t>(kPages));
        for (int page = 0; page < kPages; ++page) {
            EXPECT_EQ(reported[static_cast<std::size_t>(page)], page + 1) << "pages are reported in order";
        }
    }
    ASSERT_NE(files[0].find("/Count 40"), std::string::npos);
    EXPECT_EQ(writtenAhead[0], 0) << "one thread";
    EXPECT_TRUE(files[1] == files[0]) << "three threads";
    EXPECT_TRUE(files[2] == files[0]) << "four threads";
}

TEST_F(PdfWing, PagesWrittenAreReportedWhileTheJobWaitsForItsLastPage)
{
    // The last page is made only once the caller has heard of a page, or gives up after a
    // while far longer than a page takes.
    constexpr int kPages = 5;
    std::unique_ptr<TPrinter> printer =
        MakeEmbeddedPdfFilePrinter(folder_ + "/slow.pdf", true, std::make_unique<TFixedPitchPrintFonts>(),
                                   [] { return std::make_unique<TFixedPitchPrintFonts>(); });
    dynamic_cast<TPdfPrinter&>(*printer).SetPageThreads(3);
    std::atomic<int> heard{0};
    std::atomic<bool> gaveUp{false};
    std::vector<int> reported;
    printer->SetTitle("slow.txt");
    printer->BeginDoc();
    const bool printed = printer->PrintPages(
        kPages,
        [&](int index, const TPrinter::TPageSurface* surface) {
            if (index + 1 == kPages) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (heard.load() == 0 && !gaveUp) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    gaveUp = std::chrono::steady_clock::now() > deadline;
                }
            }
            return RecordTestPage(*printer, index, surface);
        },
        [&](int done) {
            reported.push_back(done);
            heard = done;
            return true;
        });
    EXPECT_TRUE(printed);
    EXPECT_FALSE(gaveUp) << "no page was reported before the last was made";
    EXPECT_EQ(reported, (std::vector<int>{1, 2, 3, 4, 5}));
    printer->EndDoc();
}

TEST_F(PdfWing, AFaceWhoseFileCannotBeReadIsEmbeddedFromItsTablesOnThreadsAsOnOne)
{
    constexpr int kPages = 24;
    // Described by a file there is none of, or by none; by its file, as the other tests.
    for (const std::string& facePath : {folder_ + "/no such face.ttf", std::string(), std::string(kFacePath)}) {
        SCOPED_TRACE("face described as '" + facePath + "'");
        std::vector<std::string> files;
        for (const int threads : {1, 3}) {
            std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfFilePrinter(
                folder_ + "/tables" + std::to_string(threads) + "-" + std::to_string(files.size()) + ".pdf", true,
                std::make_unique<TFixedPitchPrintFonts>(facePath),
                [facePath] { return std::make_unique<TFixedPitchPrintFonts>(facePath); });
            dynamic_cast<TPdfPrinter&>(*printer).SetPageThreads(threads);
            std::vector<int> reported;
            files.push_back(PrintPagesOnThreads(*printer, kPages, reported));
            ASSERT_EQ(reported.size(), static_cast<std::size_t>(kPages));
        }
        // The face's program is embedded once.
        const std::size_t program = files[0].find("/FontFile2");
        ASSERT_NE(program, std::string::npos);
        EXPECT_EQ(files[0].find("/FontFile2", program + 1), std::string::npos);
        EXPECT_TRUE(files[1] == files[0]) << "three threads";
    }
}

namespace {

// A job whose pages are told to the printer a few at a time, as a layout finds them
// (TPrinter::StartPages), on a printer making them on `threads` threads.
struct TFedJob {
    // Pages told before Finish, in steps; the job has `pageCount`.
    std::vector<int> steps;
    int pageCount = 0;
    // A page whose recording throws, and the report after which the caller cancels; none: -1.
    int failingIndex = -1;
    int cancelAfter = -1;

    // What the job did: pages reported, in order; whether a page was recorded before it was
    // told; whether every page told was written before the next step (where it waits for that).
    std::vector<int> reported;
    bool recordedBeforeTold = false;
    bool printed = false;
    std::string failure;

    void Run(TPrinter& printer, bool waitForEachStep)
    {
        std::atomic<int> told{0};
        std::atomic<bool> early{false};
        const TPrinter::TPageRecorder record = [&](int index, const TPrinter::TPageSurface* surface) {
            if (index >= told.load()) {
                early = true;
            }
            if (index == failingIndex) {
                throw std::runtime_error("page " + std::to_string(index + 1) + " failed");
            }
            return RecordTestPage(printer, index, surface);
        };
        const TPrinter::TPagesDone done = [this](int pagesDone) {
            reported.push_back(pagesDone);
            return pagesDone != cancelAfter;
        };
        printer.SetTitle("threads.txt");
        printer.BeginDoc();
        std::unique_ptr<TPrinter::TPageFeed> feed = printer.StartPages(record, done, 5);
        for (const int step : steps) {
            told = step;
            feed->PagesKnown(step);
            // The pages told are made and written while the caller goes on: telling the same
            // count again hears of them.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (waitForEachStep && static_cast<int>(reported.size()) < step &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                feed->PagesKnown(step);
            }
        }
        told = pageCount;
        try {
            printed = feed->Finish(pageCount);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        feed.reset();
        recordedBeforeTold = early;
    }
};

} // namespace

TEST_F(PdfWing, PagesToldAsTheyAreFoundWriteTheFileOfACountKnownAtOnce)
{
    constexpr int kPages = 40;
    std::vector<int> reportedAtOnce;
    std::unique_ptr<TPrinter> reference =
        MakeEmbeddedPdfFilePrinter(folder_ + "/at-once.pdf", false, std::make_unique<TFixedPitchPrintFonts>(),
                                   [] { return std::make_unique<TFixedPitchPrintFonts>(); });
    dynamic_cast<TPdfPrinter&>(*reference).SetPageThreads(1);
    const std::string atOnce = PrintPagesOnThreads(*reference, kPages, reportedAtOnce);
    ASSERT_NE(atOnce.find("/Count 40"), std::string::npos);

    std::vector<int> everyPage(kPages);
    std::iota(everyPage.begin(), everyPage.end(), 1);
    for (const int threads : {1, 3, 4}) {
        for (const std::vector<int>& steps : {std::vector<int>{}, std::vector<int>{1, 2, 9, 9, 17, 39}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(steps.size()) + " steps");
            // Whether a page made on a thread is taken as written depends on when the document
            // taught its thread the faces' ink: a run may, now and then, take none. Pages told
            // in steps on threads are written ahead in one of a few runs, and every run writes
            // the same file.
            const bool writesAhead = threads > 1 && !steps.empty();
            int pagesWrittenAhead = 0;
            for (int run = 0; run < (writesAhead ? 5 : 1) && pagesWrittenAhead == 0; ++run) {
                std::unique_ptr<TPrinter> printer = MakeEmbeddedPdfFilePrinter(
                    folder_ + "/fed.pdf", true, std::make_unique<TFixedPitchPrintFonts>(),
                    [] { return std::make_unique<TFixedPitchPrintFonts>(); });
                dynamic_cast<TPdfPrinter&>(*printer).SetPageThreads(threads);
                TFedJob job;
                job.steps = steps;
                job.pageCount = kPages;
                job.Run(*printer, threads > 1);
                EXPECT_TRUE(job.printed) << job.failure;
                EXPECT_FALSE(job.recordedBeforeTold);
                EXPECT_EQ(job.reported, everyPage) << "each page reported once, in order";
                printer->EndDoc();
                EXPECT_TRUE(WithoutCreationDate(Contents(printer->LastOutputPath())) == atOnce);
                pagesWrittenAhead = dynamic_cast<TPdfPrinter&>(*printer).PagesWrittenAhead();
            }
            if (writesAhead) {
                EXPECT_GT(pagesWrittenAhead, 0);
            }
        }
    }
}

TEST_F(PdfWing, AFailingOrCancelledJobOfPagesToldLateStopsAndIsAnsweredAtItsEnd)
{
    struct TCase {
        const char* name;
        int threads;
        int failingIndex;
        int cancelAfter;
        std::vector<int> reported;
    };
    const std::vector<TCase> cases = {
        {"failing page 8 of those told first, on threads", 3, 7, -1, {1, 2, 3, 4, 5, 6, 7}},
        {"failing page 8, one by one at the end", 1, 7, -1, {1, 2, 3, 4, 5, 6, 7}},
        {"failing page 30, told only at the end", 3, 29, -1, {}},
        {"cancelled after page 5 of those told first", 4, -1, 5, {1, 2, 3, 4, 5}},
        {"cancelled after page 5, one by one at the end", 1, -1, 5, {1, 2, 3, 4, 5}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<TPrinter> printer =
            MakeEmbeddedPdfFilePrinter(folder_ + "/stopped.pdf", true, std::make_unique<TFixedPitchPrintFonts>(),
                                       [] { return std::make_unique<TFixedPitchPrintFonts>(); });
        dynamic_cast<TPdfPrinter&>(*printer).SetPageThreads(test.threads);
        TFedJob job;
        job.steps = {4, 12, 12, 20};
        job.pageCount = 40;
        job.failingIndex = test.failingIndex;
        job.cancelAfter = test.cancelAfter;
        job.Run(*printer, false);
        EXPECT_FALSE(job.printed);
        if (test.failingIndex >= 0) {
            EXPECT_EQ(job.failure, "page " + std::to_string(test.failingIndex + 1) + " failed");
            if (test.failingIndex >= 20) {
                // Pages before the failing one are all printed before it fails.
                std::vector<int> before(static_cast<std::size_t>(test.failingIndex));
                std::iota(before.begin(), before.end(), 1);
                EXPECT_EQ(job.reported, before);
            } else {
                EXPECT_EQ(job.reported, test.reported);
            }
        } else {
            EXPECT_EQ(job.failure, "");
            EXPECT_EQ(job.reported, test.reported);
        }
        EXPECT_TRUE(printer->Printing()) << "the job stays open for the caller to discard";
        printer->Abort();
        EXPECT_FALSE(printer->Printing());
        EXPECT_TRUE(FilesIn(folder_).empty());
    }
}

namespace {

// A page drawn in one font size: `text` at the top left, with a white strip above it that only
// the ink of a ring above reaches (see PrintPagesOnThreads).
void DrawPage(TPdfRecordedPage& page, TPrintFonts& fonts, int emPixels, const std::string& text)
{
    page.Clear();
    TPdfCanvas canvas(page, fonts);
    canvas.Font().SetHeight(-emPixels);
    canvas.TextOut(100, 100, text);
    canvas.FillRect(TRect{100, 94, 600, 95});
}

} // namespace

TEST_F(PdfWing, APageWrittenAheadIsTakenOnlyWhereItTookTheGlyphsDrawnBeforeItRight)
{
    struct TPage {
        int emPixels;
        const char* text;
        // Written with the faces' state as it was this many pages before, by the first or the
        // second of two page threads' writers, each of which remembers the glyphs of its pages.
        int stalePages;
        int writer;
        bool taken;
        const char* why;
    };
    const std::vector<TPage> pages = {
        {40, "Page row", 0, 0, false, "the painter has met no face yet"},
        {40, "Page row", 0, 0, true, "every glyph drawn before at this width"},
        {40, "\xC5", 0, 0, true, "a new glyph, whose ink the page adds itself"},
        {40, "Page", 1, 0, false, "the ring's ink came after the state it was written with"},
        {40, "Page", 0, 0, true, "the ring's ink known"},
        {45, "Page", 0, 0, false, "the painter has not met the face of this size"},
        {45, "123", 0, 0, true, "new glyphs at this size"},
        {40, "123", 0, 0, true, "remembered from the thread's page before at the other size, moved as drawn here"},
        {45, "row", 0, 1, false, "drawn before at another width in thousandths of the em, by the other thread"},
        {45, "row", 1, 1, false, "that thread remembers the widths of its page the document did not take"},
        {40, "123", 2, 0, false, "a thread's page written before the conflict, whatever it remembers"},
        {40, "Page", 0, 0, true, "once the conflict is known, each page's first drawings are checked again"},
        {40, "123", 0, 0, false, "first drawn on the page at the other size than the document drew them"},
        {40, "Page", 1, 0, true, "and conflicts after the page was written do not matter to it"},
    };
    TFixedPitchPrintFonts fonts;
    std::vector<std::string> files;
    for (const bool ahead : {false, true}) {
        const std::string path = folder_ + (ahead ? "/ahead.pdf" : "/painted.pdf");
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        {
            TPdfDocument document(file, u"pages");
            TPdfPagePainter painter(document, [&fonts](int face) { return fonts.Face(face); });
            std::array<TPdfPageWriter, 2> writers;
            TPdfRecordedPage recorded;
            TPdfWrittenPage written;
            std::vector<std::vector<TPdfFaceState>> statesBefore;
            for (std::size_t index = 0; index < pages.size(); ++index) {
                SCOPED_TRACE(pages[index].why);
                document.BeginPage(595, 842, 0.12, 0, 0);
                statesBefore.emplace_back();
                document.FaceStates(statesBefore.back());
                DrawPage(recorded, fonts, pages[index].emPixels, pages[index].text);
                if (ahead) {
                    writers[static_cast<std::size_t>(pages[index].writer)].Write(
                        recorded, document.PageTransform(), painter.Faces(),
                        statesBefore[index - static_cast<std::size_t>(pages[index].stalePages)], written);
                    const bool taken = document.TakeWrittenPage(written);
                    EXPECT_EQ(taken, pages[index].taken) << "page " << index + 1;
                    if (!taken) {
                        recorded.PaintOn(painter);
                    }
                } else {
                    recorded.PaintOn(painter);
                }
                ASSERT_TRUE(document.EndPage());
            }
            ASSERT_TRUE(document.Finish());
        }
        ::close(file);
        files.push_back(WithoutCreationDate(Contents(path)));
    }
    EXPECT_TRUE(files[1] == files[0]) << "the pages taken are the ones painted";
}

namespace {

// Six decimals as the fixed notation gives them, trailing zeros and a bare point dropped.
std::string FixedSixDecimals(double value)
{
    char digits[64];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    std::string text(digits, result.ptr);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string PdfNumber(double value)
{
    std::string out;
    AppendPdfNumber(out, value);
    return out;
}

// Fonts nobody draws text with: a page of fills alone.
class TNoGlyphs final : public TPdfGlyphLedger {
public:
    int FaceOfFont(int) const override { return 0; }
    int EmPixelsOfFont(int) const override { return 1; }
    TGlyphTables GlyphTables(int) override { return {}; }
    int UseGlyph(int, const TPlacedGlyph&, std::u16string_view) override { return 0; }
    bool InkBox(int, TPdfBox&) const override { return false; }
    void UseSpans() override {}
};

} // namespace

TEST(PdfNumbers, AreWholeNumbersNearOneElseSixDecimalsWithoutTrailingZeros)
{
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0"},
        {-0.0, "0"},
        {406, "406"},
        {-17, "-17"},
        {2.0000000001, "2"},
        {493.984375, "493.984375"},
        {-0.015625, "-0.015625"},
        {0.5, "0.5"},
        {-12.25, "-12.25"},
        {0.12, "0.12"},
        {835.889764, "835.889764"},
        {0.000001, "0.000001"},
        {-0.0000004, "-0"},
        // The double nearest a half-millionth lies below it.
        {0.0000005, "0"},
        {0.0000015, "0.000002"},
        {1.0 / 3, "0.333333"},
        {2.0 / 3, "0.666667"},
        {123456789.123456789, "123456789.123457"},
        {1e15 + 0.5, "1000000000000000.5"},
    };
    for (const auto& [value, written] : cases) {
        EXPECT_EQ(PdfNumber(value), written) << value;
    }
    // Coordinates in 1/64 pixel, thousandths, millionths and odd fractions, either sign,
    // against the fixed notation itself.
    for (int step = -300000; step <= 300000; ++step) {
        for (const double value : {step / 64.0, step / 1000.0, step / 1e6, step / 3.0, step * 0.37, step * 1e4 / 7}) {
            if (std::abs(value - std::round(value)) >= 1e-9) {
                ASSERT_EQ(PdfNumber(value), FixedSixDecimals(value)) << value;
            }
        }
    }
}

TEST(PdfPageContent, AWhiteFillIsWrittenWhereItMeetsInkDrawnBeforeAnywhereOnThePage)
{
    struct TFill {
        double x, y, width, height;
        bool written;
        const char* where;
    };
    // Black boxes (each reaching a pixel beyond its edges) across the bands the page keeps its
    // ink in: over a band's edge, far below the last band, above the page's top, beside
    // another.
    const std::vector<TPdfBox> ink = {{100, 120, 300, 140}, {100, 1000, 300, 1300}, {5000, 40000, 5100, 50000},
                                      {100, -500, 300, -400}, {2000, 100, 2100, 700}};
    const std::vector<TFill> fills = {
        {150, 141, 10, 10, true, "a pixel below a box over the first band's edge"},
        {150, 142, 10, 10, false, "beyond the reach of either"},
        {150, 127, 10, 2, true, "inside it, in the band above the edge"},
        {150, 1290, 10, 100, true, "over the bottom of a box of three bands"},
        {150, 1150, 10, 1, true, "in the middle band of that box"},
        {400, 1150, 10, 10, false, "beside it"},
        {5050, 45000, 10, 10, true, "far below the last band"},
        {5050, 39000, 10, 10, false, "above that box"},
        {150, -450, 10, 10, true, "above the page"},
        {150, -390, 10, 10, false, "beyond the box above the page"},
        {2050, 20, 10, 10, false, "above a tall box"},
        {2050, 600, 10, 400, true, "from inside a tall box over the next one's bands"},
        {0, -100000, 10000, 200000, true, "over the whole page"},
    };
    TNoGlyphs ledger;
    for (const double shiftY : {0.0, 1000.0, -250.0}) {
        TPdfPageContent content(ledger);
        content.Reset("");
        for (const TPdfBox& box : ink) {
            content.FillRect(0x000000, box.left, box.top, box.right - box.left, box.bottom - box.top);
        }
        // The fills are drawn in a picture whose origin lies `shiftY` lower: the boxes are
        // where they were on the page.
        content.SaveAndTranslate(0, shiftY);
        for (const TFill& fill : fills) {
            const std::size_t before = content.Operators().size();
            content.FillRect(0xFFFFFF, fill.x, fill.y - shiftY, fill.width, fill.height);
            EXPECT_EQ(content.Operators().size() > before, fill.written) << fill.where << ", shifted " << shiftY;
        }
        content.Restore();
    }
}

namespace {

// Glyphs whose widths in the font are known before the page: 0x4142 ("AB") and 0x4344 ("CD")
// are 600 thousandths of the em, 0x5A5A ("ZZ") none; with or without their uses in one word
// (PdfGlyphUse), as first drawn at an em of 10 pixels.
class TKnownWidths final : public TPdfGlyphLedger {
public:
    TKnownWidths(int emPixels, bool uses)
        : emPixels_(emPixels), widths_(1 << 16, -1), firstUnits_(1 << 16, 0), uses_(uses ? 1 << 16 : 0, 0)
    {
        for (const auto& [glyph, advance64] : {std::pair{0x4142, 384}, {0x4344, 384}, {0x5A5A, 0}}) {
            widths_[glyph] = PdfGlyphWidth(advance64, 10);
            firstUnits_[glyph] = u'x';
            if (uses) {
                uses_[glyph] = PdfGlyphUse(static_cast<std::uint16_t>(glyph), u'x', advance64, 10);
            }
        }
    }
    int FaceOfFont(int) const override { return 0; }
    int EmPixelsOfFont(int) const override { return emPixels_; }
    TGlyphTables GlyphTables(int) override
    {
        return {widths_.data(), firstUnits_.data(), uses_.empty() ? nullptr : uses_.data()};
    }
    int UseGlyph(int, const TPlacedGlyph&, std::u16string_view) override { return 0; }
    bool InkBox(int, TPdfBox&) const override { return false; }
    void UseSpans() override {}

private:
    int emPixels_;
    std::vector<double> widths_;
    std::vector<char16_t> firstUnits_;
    std::vector<std::uint64_t> uses_;
};

// Learns each glyph's width and unit from its first drawing, as the ledgers of documents and
// page writers do: two fonts of one face, of ems 10 and 13; a glyph drawn for another unit
// than its first is in the face's second slot.
class TLearningLedger final : public TPdfGlyphLedger {
public:
    explicit TLearningLedger(bool uses)
        : widths_(1 << 16, -1), firstUnits_(1 << 16, 0), uses_(uses ? 1 << 16 : 0, 0)
    {}
    int FaceOfFont(int) const override { return 0; }
    int EmPixelsOfFont(int font) const override { return font == 0 ? 10 : 13; }
    TGlyphTables GlyphTables(int) override
    {
        return {widths_.data(), firstUnits_.data(), uses_.empty() ? nullptr : uses_.data()};
    }
    int UseGlyph(int font, const TPlacedGlyph& glyph, std::u16string_view text) override
    {
        const char16_t unit = text.size() == 1 ? text[0] : 0;
        if (widths_[glyph.glyph] < 0) {
            widths_[glyph.glyph] = PdfGlyphWidth(glyph.advance64, EmPixelsOfFont(font));
            firstUnits_[glyph.glyph] = unit;
            if (!uses_.empty()) {
                uses_[glyph.glyph] = PdfGlyphUse(glyph.glyph, unit, glyph.advance64, EmPixelsOfFont(font));
            }
        }
        return unit != 0 && firstUnits_[glyph.glyph] == unit ? 0 : 1;
    }
    bool InkBox(int, TPdfBox& box) const override
    {
        box = TPdfBox{0, -8, 6, 2};
        return true;
    }
    void UseSpans() override {}

private:
    std::vector<double> widths_;
    std::vector<char16_t> firstUnits_;
    std::vector<std::uint64_t> uses_;
};

} // namespace

TEST(PdfPageContent, TheTextMovesWhereAGlyphIsNotWhereTheFontsWidthsLeaveThePen)
{
    struct TRun {
        std::vector<TPlacedGlyph> glyphs;
        const char* shown;
        const char* why;
    };
    // An em of 10 pixels: 600 thousandths are 384/64 pixel.
    const std::vector<TRun> runs = {
        {{{0x4142, 0, 384, u'x'}, {0x4344, 384, 384, u'x'}}, "[(ABCD)] TJ", "each advance is the font's width"},
        {{{0x4142, 0, 400, u'x'}, {0x4344, 400, 384, u'x'}}, "[(AB) -25 (CD)] TJ", "drawn wider than its width"},
        {{{0x4142, 0, 368, u'x'}, {0x4344, 368, 384, u'x'}}, "[(AB) 25 (CD)] TJ", "drawn narrower"},
        {{{0x4142, 0, -64, u'x'}, {0x4344, -64, 384, u'x'}}, "[(AB) 700 (CD)] TJ", "an advance back"},
        {{{0x4142, 0, 384, u'x'}, {0x4344, 1024, 384, u'x'}}, "[(AB) -1000 (CD)] TJ", "placed further on"},
        {{{0x5A5A, 0, 0, u'x'}, {0x4142, 0, 384, u'x'}}, "[(ZZAB)] TJ", "a glyph of no width"},
        {{{0x5A5A, 0, 64, u'x'}, {0x4142, 64, 384, u'x'}}, "[(ZZ) -100 (AB)] TJ", "an advance to a glyph of no width"},
        {{{0x5A5A, 0, -64, u'x'}, {0x4142, -64, 384, u'x'}}, "[(ZZ) 100 (AB)] TJ", "an advance back from one"},
        {{{0x4142, 32, 384, u'x'}, {0x4344, 416, 384, u'x'}}, "[() -50 (ABCD)] TJ", "the first glyph off the origin"},
        {{{0x4142, 0, 384, u'x'}, {0x4344, 384, 400, u'x'}, {0x4142, 784, 384, u'x'}, {0x4344, 1168, 384, u'x'}},
         "[(ABCD) -25 (ABCD)] TJ", "the pen found again after a move"},
    };
    for (const bool uses : {false, true}) {
        TKnownWidths ledger(10, uses);
        for (const TRun& run : runs) {
            TPdfPageContent content(ledger);
            content.Reset("");
            content.ShowGlyphs(0, 0x000000, 0, 0, run.glyphs);
            content.EndText();
            const std::string& operators = content.Operators();
            const std::size_t shown = operators.find('[');
            ASSERT_NE(shown, std::string::npos) << run.why;
            EXPECT_EQ(operators.substr(shown, operators.find("TJ", shown) + 2 - shown), run.shown)
                << run.why << (uses ? ", glyph uses in one word" : "");
        }
    }
}

TEST(PdfPageContent, GlyphsFoundByTheirUseInOneWordAreWrittenAsTheGeneralStepsWriteThem)
{
    // Pseudo-random runs of a few glyphs (codes with bytes to escape among them) in two fonts
    // of one face: each glyph mostly at its first advance, now and then wider, back, of no
    // width, placed elsewhere, for another unit or for none; runs long enough to fill the
    // codes' buffer several times.
    const std::vector<std::uint16_t> glyphIds = {0x0041, 0x0042, 0x0028, 0x5C29, 0x0A0D, 0x4142, 0x0300, 0x2929};
    std::vector<std::int32_t> firstAdvances;
    std::uint32_t seed = 12345;
    const auto random = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (std::size_t index = 0; index < glyphIds.size(); ++index) {
        firstAdvances.push_back(static_cast<std::int32_t>(index % 3 == 2 ? 0 : 300 + 64 * index));
    }
    struct TDrawnRun {
        int font;
        std::vector<TPlacedGlyph> glyphs;
    };
    std::vector<TDrawnRun> runs;
    for (int runIndex = 0; runIndex < 60; ++runIndex) {
        TDrawnRun run{static_cast<int>(random(4) == 0), {}};
        const std::size_t length = runIndex % 10 == 0 ? 700 : 1 + random(40);
        std::int32_t x64 = static_cast<std::int32_t>(random(200)) - 100;
        for (std::size_t at = 0; at < length; ++at) {
            const std::size_t which = random(static_cast<std::uint32_t>(glyphIds.size()));
            std::int32_t advance64 = firstAdvances[which];
            char16_t character = static_cast<char16_t>(u'a' + which);
            switch (random(30)) {
            case 0: advance64 += 16; break;
            case 1: advance64 = -64; break;
            case 2: advance64 = 0; break;
            case 3: x64 += 500; break;
            case 4: character = u'#'; break;
            case 5: character = 0; break;
            default: break;
            }
            run.glyphs.push_back(TPlacedGlyph{glyphIds[which], x64, advance64, character});
            x64 += advance64;
        }
        runs.push_back(std::move(run));
    }
    std::vector<std::string> written;
    for (const bool uses : {false, true}) {
        TLearningLedger ledger(uses);
        TPdfPageContent content(ledger);
        content.Reset("");
        for (std::size_t index = 0; index < runs.size(); ++index) {
            content.ShowGlyphs(runs[index].font, 0x000000, 10, 20.0 * static_cast<double>(index), runs[index].glyphs);
        }
        content.EndText();
        written.push_back(content.Operators());
    }
    ASSERT_NE(written[0].find("\\("), std::string::npos) << "escaped codes among the glyphs";
    ASSERT_NE(written[0].find("/F0.1"), std::string::npos) << "glyphs in the second slot";
    EXPECT_EQ(written[1], written[0]);
}
