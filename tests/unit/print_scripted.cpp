// Printing on the scripted printer: one job, one printed page per sheet composed from the
// sheet's first page, the recording drawn at the printable area's origin; aborted on a
// failure while sheets are sent, with the failure passed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ScriptedPrinter.h"
#include "platform/print/PdfPageWorkers.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"
#include "tests/support/TestTexts.h"

namespace {

using Probe = TPreviewBoxProbe;

AnsiString Lines(int count)
{
    // The prefix stays fixed so that texts differ only in their number of rows, which is what the
    // page counts below are worked out from.
    return NumberedLines("text row ", count);
}

// The sheet recording a printed page carries, drawn at (0, 0).
const TMetafile* DrawnSheet(const TMetafile& page)
{
    // The search ends at the first drawing record, so any later one on the page is not looked at.
    // The pointer returned is not owned by the caller: it belongs to the page's record and is good
    // only while the printer still keeps that page. A page with no drawing record gives nullptr.
    for (const TMetafileRecord& record : page.Records()) {
        if (const auto* draw = std::get_if<TDrawMetafileRecord>(&record)) {
            EXPECT_EQ(draw->X, 0);
            EXPECT_EQ(draw->Y, 0);
            return draw->Picture.get();
        }
    }
    return nullptr;
}

// The texts of the sheet each image of the box's grid shows, image by image.
std::vector<std::vector<AnsiString>> ImageTexts(const TPreviewBox& box)
{
    std::vector<std::vector<AnsiString>> images;
    for (int image = 1; image <= box.GetImageCount(); ++image) {
        // The entry is added before the image is looked at, so an image without a picture leaves
        // an empty list in its place and entry n - 1 still belongs to image n.
        std::vector<AnsiString>& texts = images.emplace_back();
        const TImage* shown = box.SheetImage(image);
        if (shown == nullptr || shown->Picture() == nullptr) {
            continue;
        }
        for (const TMetafileRecord& record : shown->Picture()->Records()) {
            if (const auto* draw = std::get_if<TDrawMetafileRecord>(&record)) {
                for (const TRecordedText& text : RecordedTexts(*draw->Picture)) {
                    texts.push_back(text.Text);
                }
            }
        }
    }
    return images;
}

std::vector<AnsiString> PageLabels(const TMetafile& sheet)
{
    std::vector<AnsiString> labels;
    for (const TRecordedText& text : RecordedTexts(sheet)) {
        // A label is recognised by its form alone: "-7-" passes, "--" is too short. The size is
        // tested first, which also keeps front() and back() away from an empty text.
        if (text.Text.size() >= 3 && text.Text.front() == '-' && text.Text.back() == '-') {
            labels.push_back(text.Text);
        }
    }
    return labels;
}

// Reduces the printer's log to the calls that open, advance and close a job, in their order. The
// log runs on over several jobs on one printer, so a second job's calls follow those of the first,
// and a call that was made to fail is in it too.
std::vector<std::string> JobCalls(const TScriptedPrinter& printer)
{
    std::vector<std::string> calls;
    for (const std::string& call : printer.Calls()) {
        if (call == "BeginDoc" || call == "NewPage" || call == "EndDoc" || call == "Abort") {
            calls.push_back(call);
        }
    }
    return calls;
}

// The fixture gives a test a scripted printer and a preview box made after that printer was
// selected. Tests that loop over cases call SetUp again themselves, which replaces both and so
// gives the case an empty call log and a box with default settings. The counter events_ is not
// reset by it.
class Printing : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer_ = &printers_.SelectScripted();
        box_ = std::make_unique<TPreviewBox>(nullptr);
        // Both handlers raise the same counter: the tests ask only whether any preview event
        // fired, not which one.
        box_->SetOnPreview([this](TObject*) { ++events_; });
        box_->SetOnPreviewed([this](TObject*) { ++events_; });
    }

    // A text of exactly `pages` pages: full pages and a half-full last one.
    void LayOutPages(int pages)
    {
        // The long text is laid out just to learn how many rows fit on a page under the settings
        // in force, so settings that change the page should be made before this call. An ASSERT
        // that fails here leaves this helper only; the calling test runs on.
        box_->SetText(Lines(400));
        ASSERT_GE(box_->GetPageCount(), 2);
        // GetPageLine counts lines from 1, so the line that starts page 2 is one more than the
        // rows of page 1.
        const int rowsPerPage = box_->GetPageLine(2) - 1;
        box_->SetText(Lines((pages - 1) * rowsPerPage + rowsPerPage / 2));
        ASSERT_EQ(box_->GetPageCount(), pages);
    }

    void PrintExpectingFailure(const std::string& message)
    {
        // Only EPrinterError is caught; an exception of another type leaves the helper and fails
        // the test. The message is searched for as a part, so the error may say more around it.
        try {
            box_->Print();
            ADD_FAILURE() << "Print did not fail";
        } catch (const EPrinterError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }

    // Members are destroyed in reverse order, so the box goes before the restorer gives the
    // printer selection back.
    TSelectedPrinterRestorer printers_;
    TScriptedPrinter* printer_ = nullptr;
    std::unique_ptr<TPreviewBox> box_;
    int events_ = 0;
};

TEST_F(Printing, OnePrintedPagePerSheetFromEachSheetsFirstPage)
{
    struct Case {
        int partition;
        int pages;
        std::vector<std::vector<AnsiString>> labelsPerPrintedPage;
        // BeginDoc already opens the first page, so a job has one NewPage fewer than printed
        // pages. Seven pages at three to a sheet make three sheets and two NewPage calls; two
        // pages at two to a sheet make one sheet and none.
        int newPages;
    };
    const Case cases[] = {
        {3, 7, {{"-1-", "-2-", "-3-"}, {"-4-", "-5-", "-6-"}, {"-7-"}}, 2},
        {1, 3, {{"-1-"}, {"-2-"}, {"-3-"}}, 2},
        {2, 2, {{"-1-", "-2-"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Partition " + std::to_string(c.partition) + ", " + std::to_string(c.pages) + " pages");
        // Each case needs its own printer, because the call log and the count of finished jobs are
        // compared as a whole.
        SetUp();
        box_->SetPartition(c.partition);
        LayOutPages(c.pages);
        ASSERT_EQ(box_->GetPaperCount(), static_cast<int>(c.labelsPerPrintedPage.size()));

        box_->Print();

        std::vector<std::string> expectedCalls{"BeginDoc"};
        expectedCalls.insert(expectedCalls.end(), c.newPages, "NewPage");
        expectedCalls.push_back("EndDoc");
        EXPECT_EQ(JobCalls(*printer_), expectedCalls);
        EXPECT_EQ(printer_->FinishedJobs(), 1);
        ASSERT_EQ(printer_->Pages().size(), c.labelsPerPrintedPage.size());
        for (std::size_t i = 0; i < printer_->Pages().size(); ++i) {
            SCOPED_TRACE("printed page " + std::to_string(i + 1));
            const TMetafile* sheet = DrawnSheet(printer_->Pages()[i]);
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(PageLabels(*sheet), c.labelsPerPrintedPage[i]);

            // The same composition the preview shows for that sheet, text for text.
            const auto composed = box_->MakeSheet(static_cast<int>(i) * c.partition + 1);
            const std::vector<TRecordedText> printed = RecordedTexts(*sheet);
            const std::vector<TRecordedText> expected = RecordedTexts(*composed);
            // The sizes must agree before the loop, since it indexes both lists with the same t.
            ASSERT_EQ(printed.size(), expected.size());
            for (std::size_t t = 0; t < printed.size(); ++t) {
                EXPECT_EQ(printed[t].Text, expected[t].Text);
                EXPECT_EQ(printed[t].X, expected[t].X);
                EXPECT_EQ(printed[t].Y, expected[t].Y);
            }
        }
    }
}

TEST_F(Printing, BeginsWithPageOneWhateverThePreviewShowsAndChangesOnlyTheTimeStamp)
{
    LayOutPages(6);
    // The preview is moved away from page 1 so that a print run that began at the page on view
    // would show as a wrong first label.
    box_->SetStartPage(5);
    box_->SetPrintOption(poFileName | poTimeStamp | poPageNumber);
    box_->SetFileName("/home/someone/report.txt");
    // A value no clock can give shows that Print itself sets the stamp.
    Probe::FTimeStamp(*box_) = "stale";
    const int images = box_->GetImageCount();
    const TImage* firstImage = box_->SheetImage(1);
    // Laying out and the setters above may have fired events; from here on only those of Print
    // count.
    events_ = 0;

    // The clock is read on both sides of Print because its text may change in between; the stamp
    // then has to match one of the two readings.
    const AnsiString before = DateTimeNowText();
    box_->Print();
    const AnsiString after = DateTimeNowText();

    const AnsiString stamp = Probe::FTimeStamp(*box_);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp;
    ASSERT_EQ(printer_->Pages().size(), 6u);
    EXPECT_EQ(PageLabels(*DrawnSheet(printer_->Pages()[0])), std::vector<AnsiString>{"-1-"});
    for (const TMetafile& page : printer_->Pages()) {
        const std::vector<TRecordedText> texts = RecordedTexts(*DrawnSheet(page));
        const auto has = [&texts](const AnsiString& wanted) {
            return std::any_of(texts.begin(), texts.end(), [&](const TRecordedText& t) { return t.Text == wanted; });
        };
        EXPECT_TRUE(has(stamp)) << "every sheet shows the moment printing began";
        EXPECT_TRUE(has("report.txt"));
    }
    EXPECT_EQ(box_->GetStartPage(), 5);
    EXPECT_EQ(box_->GetImageCount(), images);
    // The pointers are compared, not the pictures: the grid must still hold the very same image
    // object, which it would not if printing had rebuilt it.
    EXPECT_EQ(box_->SheetImage(1), firstImage);
    EXPECT_EQ(events_, 0) << "printing fires neither OnPreview nor OnPreviewed";
}

TEST_F(Printing, AnEmptyDocumentMakesNoJob)
{
    box_->SetText("");
    // The mark must survive: a document without pages leaves Print before the time stamp is
    // renewed, not merely before BeginDoc.
    Probe::FTimeStamp(*box_) = "kept";
    box_->Print();
    EXPECT_TRUE(JobCalls(*printer_).empty());
    EXPECT_TRUE(printer_->JobTitles().empty());
    EXPECT_EQ(Probe::FTimeStamp(*box_), "kept");
}

TEST_F(Printing, AFailureWhileSheetsAreSentAbortsTheJobAndReachesTheCaller)
{
    // Sheet composition reads the printer: count its readings for one sheet, to make the
    // second sheet's composition fail.
    LayOutPages(3);
    box_->Print();
    const auto& calls = printer_->Calls();
    // Between BeginDoc and the first Canvas call lies the composition of the first sheet, so the
    // GetDeviceCaps calls in that stretch are the readings one sheet takes. The count is kept as a
    // plain number because the loop's SetUp replaces the printer whose log is read here.
    const auto begin = std::find(calls.begin(), calls.end(), "BeginDoc");
    const auto firstDraw = std::find(begin, calls.end(), "Canvas");
    const int readingsPerSheet = static_cast<int>(std::count(begin, firstDraw, "GetDeviceCaps"));

    struct Case {
        const char* call;
        // A value of -1 marks the case whose position is known only at run time, from the count
        // above.
        int nth;
    };
    const Case cases[] = {
        {"Canvas", 2},         // drawing the second sheet
        {"NewPage", 1},        // opening the second page
        {"NewPage", 2},        // opening the third page
        {"GetDeviceCaps", -1}, // composing the second sheet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        SetUp();
        LayOutPages(3);
        // If one sheet takes 4 readings, the fifth is the first one made for the second sheet, so
        // the failure strikes with one sheet already sent.
        const int nth = c.nth > 0 ? c.nth : readingsPerSheet + 1;
        ASSERT_GT(nth, 0);
        // The failure is set up after the layout, so that it meets the printing and not the
        // pagination before it.
        printer_->FailOn(c.call, nth, "paper jam in tray 2");
        const std::size_t callsBefore = printer_->Calls().size();

        PrintExpectingFailure("paper jam in tray 2");

        const std::vector<std::string> jobCalls = JobCalls(*printer_);
        ASSERT_FALSE(jobCalls.empty());
        // Abort has to be the last call of the job, and EndDoc must not occur at all, or a partly
        // sent job would be handed over as a finished one.
        EXPECT_EQ(jobCalls.back(), "Abort");
        EXPECT_EQ(std::count(jobCalls.begin(), jobCalls.end(), "EndDoc"), 0);
        EXPECT_EQ(printer_->FinishedJobs(), 0);
        EXPECT_FALSE(printer_->Printing());
        EXPECT_GT(printer_->Calls().size(), callsBefore);
        EXPECT_EQ(box_->GetPageCount(), 3) << "the layout stays";
    }
}

TEST_F(Printing, FailuresToBeginOrEndTheJobPassOnWithoutAbort)
{
    // When BeginDoc fails there is no job to discard, and when EndDoc fails the sheets have all
    // been sent; in neither case may Abort follow.
    for (const char* call : {"BeginDoc", "EndDoc"}) {
        SCOPED_TRACE(call);
        SetUp();
        LayOutPages(2);
        printer_->FailOn(call, 1, "the spooler refused the job");
        PrintExpectingFailure("the spooler refused the job");
        const std::vector<std::string> jobCalls = JobCalls(*printer_);
        EXPECT_EQ(std::count(jobCalls.begin(), jobCalls.end(), "Abort"), 0);
        EXPECT_EQ(printer_->FinishedJobs(), 0);
    }
}

TEST_F(Printing, WhenDiscardingFailsTooBothFailuresAreTold)
{
    LayOutPages(2);
    // The first failure makes Print discard the job, and the second strikes that very discarding.
    // The caller must learn of both, along with the printer's name.
    printer_->FailOn("NewPage", 1, "paper jam in tray 2");
    printer_->FailOn("Abort", 1, "the printer stopped answering");
    try {
        box_->Print();
        ADD_FAILURE() << "Print did not fail";
    } catch (const Exception& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("paper jam in tray 2"), std::string::npos) << message;
        EXPECT_NE(message.find("the printer stopped answering"), std::string::npos) << message;
        EXPECT_NE(message.find(printer_->Name()), std::string::npos) << message;
    }
}

TEST_F(Printing, TheJobTitleIsTheFileNamePartAndItsJobNameIsSafe)
{
    struct Case {
        // The title keeps the bytes of the file name in code page 932, while the job name is
        // expected in UTF-8, as the case with kanji shows. A slash, a backslash and a colon each
        // end the directory part, so "a/b\c:d.txt" gives "d.txt".
        AnsiString fileName;
        AnsiString title;
        std::string jobName;
    };
    const AnsiString kanji = Utf8ToCp932("報告書");
    const Case cases[] = {
        {"", "", ""},
        {"/home/someone/notes.txt", "notes.txt", "notes.txt"},
        {"C:\\docs\\" + kanji + ".txt", kanji + ".txt", "報告書.txt"},
        {"a/b\\c:d.txt", "d.txt", "d.txt"},
        // Control bytes become spaces, and the name keeps the first 31 bytes.
        {"/tmp/tab\there\x01" + AnsiString(40, 'x'), "tab\there\x01" + AnsiString(40, 'x'),
         "tab here " + std::string(22, 'x')},
        // A double-byte character that would straddle byte 31 is left out whole.
        {"/tmp/" + AnsiString(30, 'y') + Utf8ToCp932("漢") + "z", AnsiString(30, 'y') + Utf8ToCp932("漢") + "z",
         std::string(30, 'y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobName);
        SetUp();
        box_->SetFileName(c.fileName);
        LayOutPages(1);
        box_->Print();
        ASSERT_EQ(printer_->JobTitles().size(), 1u);
        EXPECT_EQ(printer_->JobTitles().back(), c.title);
        const std::string name = JobName(printer_->JobTitles().back());
        EXPECT_EQ(name, c.jobName);
        // The cast matters where char is signed: the bytes of UTF-8 kanji would be negative there
        // and be taken for control characters.
        EXPECT_TRUE(
            std::none_of(name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }));
    }
}

TEST_F(Printing, ARangeOfSheetsIsPrintedCopiesTimesInOrderAsOneJob)
{
    struct Case {
        int first;
        int last;
        int copies;
        // With one page to a sheet the labels name the sheets. Copies repeat the whole range and
        // not each sheet: sheets 3 to 4 twice give 3, 4, 3, 4.
        std::vector<AnsiString> labels;
    };
    const Case cases[] = {
        {2, 3, 1, {"-2-", "-3-"}},
        {1, 1, 3, {"-1-", "-1-", "-1-"}},
        {3, 4, 2, {"-3-", "-4-", "-3-", "-4-"}},
        {1, 4, 1, {"-1-", "-2-", "-3-", "-4-"}},
    };
    LayOutPages(4);
    for (const Case& c : cases) {
        SCOPED_TRACE("sheets " + std::to_string(c.first) + "-" + std::to_string(c.last) + " × " +
                     std::to_string(c.copies));
        const int jobsBefore = printer_->FinishedJobs();
        EXPECT_TRUE(box_->PrintRange(c.first, c.last, c.copies));
        EXPECT_EQ(printer_->FinishedJobs(), jobsBefore + 1);
        std::vector<AnsiString> labels;
        // Pages() holds the pages of the latest job only, which is why the cases can share one
        // printer and one layout, while the finished jobs have to be compared with the count
        // before.
        for (const TMetafile& page : printer_->Pages()) {
            const TMetafile* sheet = DrawnSheet(page);
            ASSERT_NE(sheet, nullptr);
            for (const AnsiString& label : PageLabels(*sheet)) {
                labels.push_back(label);
            }
        }
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(Printing, ARangeOutsideTheSheetsOrNoCopyIsRefusedBeforeAJobBegins)
{
    LayOutPages(3);
    // In turn: a first sheet below 1, a last one beyond the three there are, a range that runs
    // backwards, no copies, and a negative number of copies.
    const int refused[][3] = {{0, 2, 1}, {2, 4, 1}, {3, 2, 1}, {1, 3, 0}, {1, 3, -1}};
    for (const auto& request : refused) {
        SCOPED_TRACE(std::to_string(request[0]) + "-" + std::to_string(request[1]) + " × " +
                     std::to_string(request[2]));
        EXPECT_THROW(box_->PrintRange(request[0], request[1], request[2]), ERangeError);
    }
    // This is checked once after the loop, since the log gathers the calls of all the refused
    // requests.
    EXPECT_TRUE(JobCalls(*printer_).empty());
}

TEST_F(Printing, ProgressIsToldForEverySheetAndAStopDiscardsTheJob)
{
    LayOutPages(5);
    std::vector<std::pair<int, int>> told;
    int stopAt = 0;
    box_->SetOnProgress([&](TObject* sender, TProgressStage stage, int done, int total) {
        EXPECT_EQ(sender, box_.get());
        EXPECT_EQ(stage, TProgressStage::psPrint);
        told.emplace_back(done, total);
        // The return value tells the box whether to go on. Reports count from 1, so a stopAt of 0
        // never stops the job.
        return done != stopAt;
    });

    box_->PrintRange(2, 3, 2);
    // The total covers the copies as well: two sheets printed twice make four steps, and the count
    // does not start again with the second copy.
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    told.clear();
    stopAt = 2;
    const int jobsBefore = printer_->FinishedJobs();
    // A stop is not an error: PrintRange returns false and throws nothing. The report comes after
    // its sheet is drawn, so stopping at 2 leaves one NewPage in the log before Abort.
    EXPECT_FALSE(box_->PrintRange(1, 5, 1));
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
    EXPECT_EQ(JobCalls(*printer_), (std::vector<std::string>{"BeginDoc", "NewPage", "NewPage", "NewPage", "EndDoc",
                                                             "BeginDoc", "NewPage", "Abort"}));
    EXPECT_EQ(printer_->FinishedJobs(), jobsBefore);
    EXPECT_FALSE(printer_->Printing());

    // Print reports the same way and stops the same way.
    told.clear();
    stopAt = 1;
    box_->Print();
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 5}}));
    EXPECT_EQ(JobCalls(*printer_).back(), "Abort");
}

TEST_F(Printing, ALongReLayoutTellsItsProgressInBytesOfTheText)
{
    std::vector<std::pair<int, int>> told;
    box_->SetOnProgress([&](TObject*, TProgressStage stage, int done, int total) {
        EXPECT_EQ(stage, TProgressStage::psPaginate);
        told.emplace_back(done, total);
        // Answering false each time proves that the answer counts for nothing while a text set
        // with SetText is being laid out.
        return false;
    });
    const AnsiString text = Lines(4000);
    box_->SetText(text);
    // At least 64 pages are needed for two reports, so that the step between reports is tested and
    // not just the first one.
    ASSERT_GE(box_->GetPageCount(), 64);
    EXPECT_EQ(static_cast<int>(told.size()), box_->GetPageCount() / 32);
    // Report n comes after page 32 × n: the bytes up to where page 32 × n + 1 starts.
    for (std::size_t i = 0; i < told.size(); ++i) {
        // FPageStarts is indexed from 0, so entry 32 is where page 33 starts. With 70 pages there
        // would be 70 / 32 = 2 reports, checked against entries 32 and 64.
        EXPECT_EQ(told[i].first, Probe::FPageStarts(*box_)[32 * (i + 1)]) << "report " << i + 1;
        EXPECT_EQ(told[i].second, static_cast<int>(text.size()));
    }
    EXPECT_EQ(Probe::FPageStarts(*box_).back(), static_cast<int>(text.size()))
        << "the answer false does not stop a re-layout";
}

} // namespace

// A printer chosen for one job prints the sheets as the selected printer's layout made them,
// when it has that layout's figures; the selected printer neither prints nor is asked.
TEST_F(Printing, APrinterChosenForTheJobPrintsTheSheetsAsLaidOutAndOnlyWithTheLayoutsFigures)
{
    LayOutPages(3);
    // A printer made with the default metrics has the same figures as the selected one, so the
    // layout fits it as it stands.
    TScriptedPrinter jobPrinter;
    // The whole log is measured here, not just the job calls, so that even a single reading of the
    // selected printer's figures would be noticed.
    const std::size_t selectedCalls = printer_->Calls().size();
    const int layouts = events_;

    ASSERT_TRUE(box_->PrintRange(2, 3, 2, jobPrinter));
    EXPECT_EQ(JobCalls(jobPrinter), (std::vector<std::string>{"BeginDoc", "NewPage", "NewPage", "NewPage", "EndDoc"}));
    ASSERT_EQ(jobPrinter.Pages().size(), 4u);
    const TMetafile* const first = DrawnSheet(jobPrinter.Pages()[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PageLabels(*first), (std::vector<AnsiString>{"-2-"}));
    EXPECT_EQ(printer_->Calls().size(), selectedCalls)
        << "the selected printer was asked: " << printer_->Calls().back();
    EXPECT_EQ(events_, layouts) << "nothing was laid out again";

    TScriptedPrinterMetrics wider;
    // Paper and printable area grow by the same amount; this alone must be enough for the job to
    // be refused, and that before BeginDoc.
    wider.PaperWidth += 600;
    wider.PrintableWidth += 600;
    TScriptedPrinter otherPaper(wider);
    try {
        box_->PrintRange(1, 1, 1, otherPaper);
        ADD_FAILURE() << "a printer with other figures printed the sheets";
    } catch (const EPrinterError& error) {
        EXPECT_NE(std::string(error.what()).find("scripted printer"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(JobCalls(otherPaper).empty());
}

// A text printed as it is laid out (PrintText) on a printer that makes no sheets of its own:
// the job of SetText and Print, page for page.
TEST_F(Printing, ATextPrintedAsItIsLaidOutIsTheJobOfSetTextAndPrint)
{
    struct Case {
        int partition;
        int pages;
    };
    for (const Case& c : {Case{3, 7}, Case{1, 3}, Case{2, 2}, Case{2, 1}}) {
        SCOPED_TRACE("Partition " + std::to_string(c.partition) + ", " + std::to_string(c.pages) + " pages");
        SetUp();
        box_->SetPartition(c.partition);
        box_->SetPrintOption(poFileName | poPageNumber);
        box_->SetFileName("report.txt");
        LayOutPages(c.pages);
        // The text, the calls, the grid's texts and the printed texts are all copied out of the
        // first run, because the next SetUp replaces the box and the printer they come from.
        const AnsiString text = box_->GetText();
        box_->Print();
        const std::vector<std::string> calls = JobCalls(*printer_);
        const std::vector<std::vector<AnsiString>> images = ImageTexts(*box_);
        // Without these checks two empty grids would compare as equal further down and prove
        // nothing.
        ASSERT_FALSE(images.empty());
        ASSERT_FALSE(images.back().empty());
        std::vector<std::vector<TRecordedText>> printed;
        for (const TMetafile& page : printer_->Pages()) {
            printed.push_back(RecordedTexts(*DrawnSheet(page)));
        }

        SetUp();
        box_->SetPartition(c.partition);
        box_->SetPrintOption(poFileName | poPageNumber);
        box_->SetFileName("report.txt");
        EXPECT_TRUE(box_->PrintText(AnsiString(text)));
        EXPECT_EQ(box_->GetPageCount(), c.pages);
        EXPECT_EQ(JobCalls(*printer_), calls);
        // The grid shows the sheets SetText shows, each complete.
        EXPECT_EQ(ImageTexts(*box_), images);
        EXPECT_EQ(printer_->FinishedJobs(), 1);
        ASSERT_EQ(printer_->Pages().size(), printed.size());
        for (std::size_t i = 0; i < printed.size(); ++i) {
            const std::vector<TRecordedText> texts = RecordedTexts(*DrawnSheet(printer_->Pages()[i]));
            ASSERT_EQ(texts.size(), printed[i].size()) << "printed page " << i + 1;
            for (std::size_t t = 0; t < texts.size(); ++t) {
                EXPECT_EQ(texts[t].Text, printed[i][t].Text);
                EXPECT_EQ(texts[t].X, printed[i][t].X);
                EXPECT_EQ(texts[t].Y, printed[i][t].Y);
            }
        }
    }

    // Every sheet shows the moment printing began; a text without pages makes no job.
    SetUp();
    box_->SetPrintOption(poTimeStamp);
    const AnsiString before = DateTimeNowText();
    EXPECT_TRUE(box_->PrintText(Lines(300)));
    const AnsiString after = DateTimeNowText();
    const AnsiString stamp = Probe::FTimeStamp(*box_);
    EXPECT_TRUE(stamp == before || stamp == after) << stamp;
    ASSERT_GE(printer_->Pages().size(), 2u);
    for (const TMetafile& page : printer_->Pages()) {
        const std::vector<TRecordedText> texts = RecordedTexts(*DrawnSheet(page));
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const TRecordedText& t) { return t.Text == stamp; }));
    }
    SetUp();
    // True means that the printing was not stopped, so a text without pages gives true as well,
    // although no job was made.
    EXPECT_TRUE(box_->PrintText(AnsiString()));
    EXPECT_EQ(box_->GetPageCount(), 0);
    EXPECT_TRUE(JobCalls(*printer_).empty());
}

// A text printed as it is laid out tells the printer, once the job is begun, what its sheets
// will draw: every character of every text drawn on them, in the font it is drawn in (the
// rows with their line numbers in the text's font, the file name, time stamp and page numbers
// in the labels' font, one entry where the two fonts are one), and no character beyond what
// the text and its labels hold.
TEST_F(Printing, ATextPrintedAsItIsLaidOutForeseesEveryCharacterItsSheetsDraw)
{
    if (AvailableCores() < 2) {
        GTEST_SKIP() << "the characters are found ahead only where threads can share them";
    }
    struct Case {
        const char* fontName;
        int points;
        int lineNumber;
        std::size_t fonts;
    };
    // The row mixes double-byte characters, a tab, ASCII and half-width katakana, so that codes of
    // one and of two bytes both occur.
    const AnsiString row = Utf8ToCp932("漢字かなカナ\tAbc ｶﾅ");
    for (const Case& c : {Case{"ＭＳ ゴシック", 12, 0, 1}, Case{"ＭＳ 明朝", 10, 4, 2}}) {
        SCOPED_TRACE(std::string(c.fontName) + " " + std::to_string(c.points) + " points");
        SetUp();
        TFont font = *box_->GetFont();
        font.SetName(Utf8ToCp932(c.fontName));
        font.SetSize(c.points);
        box_->SetFont(&font);
        box_->SetLineNumber(c.lineNumber);
        box_->SetPartition(2);
        box_->SetPrintOption(poFileName | poTimeStamp | poPageNumber);
        box_->SetFileName(Utf8ToCp932("報告.txt"));
        AnsiString text;
        for (int line = 0; line < 300; ++line) {
            text += row + "\r\n";
        }
        ASSERT_TRUE(box_->PrintText(std::move(text)));
        ASSERT_GE(printer_->Pages().size(), 2u);
        // One entry is expected for each distinct font, which is why the number of entries depends
        // on whether rows and labels share theirs.
        const std::vector<TForeseenText>& foreseen = printer_->Foreseen();
        ASSERT_EQ(foreseen.size(), c.fonts);
        for (const TMetafile& page : printer_->Pages()) {
            for (const TRecordedText& drawn : RecordedTexts(*DrawnSheet(page))) {
                const auto entry = std::find_if(foreseen.begin(), foreseen.end(),
                                                [&](const TForeseenText& told) { return told.font == drawn.Font; });
                ASSERT_NE(entry, foreseen.end()) << "no characters foreseen in the font of " << drawn.Text;
                const AnsiString& bytes = drawn.Text;
                ForEachCp932Character(bytes, [&](std::size_t offset, std::size_t length) {
                    const std::string_view character(bytes.data() + offset, length);
                    // A single byte is its own code; a pair is lead * 256 + trail. 漢 is 8A BF in
                    // code page 932, so its code is 138 * 256 + 191 = 35519. The casts keep bytes
                    // above 7F from turning negative.
                    const std::size_t code = length == 1 ? static_cast<unsigned char>(character[0])
                                                         : static_cast<unsigned char>(character[0]) * 256u +
                                                               static_cast<unsigned char>(character[1]);
                    EXPECT_TRUE(entry->characters.Holds(code))
                        << "\"" << Cp932ToUtf8(character) << "\" of \"" << Cp932ToUtf8(drawn.Text) << "\" not foreseen";
                });
            }
        }
        // None of these occurs in the rows, the file name, the time stamp or the page numbers, so
        // finding one would mean that more was announced than the sheets can draw.
        for (const char* absent : {"Z", "@", "愛"}) {
            TCharacterCodes codes;
            codes.AddText(Utf8ToCp932(absent), TCodePage::cp932);
            for (const TForeseenText& told : foreseen) {
                for (std::size_t code = 0; code < TCharacterCodes::kCodes; ++code) {
                    EXPECT_FALSE(codes.Holds(code) && told.characters.Holds(code)) << absent << " foreseen";
                }
            }
        }
    }
}

// A failure while the text is laid out fails as SetText does and discards the job begun; one
// while it prints, or a stop from the progress report, leaves the text laid out, as Print does.
TEST_F(Printing, ATextPrintedAsItIsLaidOutFailsOrStopsAsSetTextAndPrintDo)
{
    auto device = std::make_unique<THookedTextDevice>();
    // The reference is taken before the device is moved into the printer, which owns it from then
    // on; the hooks can still be changed through it.
    THookedTextDevice& hooked = *device;
    int measures = 0;
    hooked.OnMeasure = [&measures](std::string_view) { ++measures; };
    TScriptedPrinter& printer = printers_.SelectScripted({}, std::move(device));
    {
        TPreviewBox box(nullptr);
        box.SetText(Lines(300));
        ASSERT_GE(box.GetPageCount(), 3);
    }
    // The first box lays out the same text undisturbed, only to count the measurements that a full
    // layout takes.
    const int measuresOfTheLayout = measures;
    measures = 0;
    hooked.OnMeasure = [&measures, measuresOfTheLayout](std::string_view) {
        // With 900 measurements counted, the 600th would throw: late enough for the job to have
        // begun, yet before the layout is complete. Testing for equality makes it throw just once.
        if (++measures == measuresOfTheLayout * 2 / 3) {
            throw EDrawError("the device stopped measuring");
        }
    };
    {
        TPreviewBox box(nullptr);
        try {
            box.PrintText(Lines(300));
            ADD_FAILURE() << "a layout that failed was printed";
        } catch (const EDrawError& error) {
            EXPECT_STREQ(error.what(), "the device stopped measuring");
        }
        // A failed layout leaves no pages behind, unlike the failures in printing below, after
        // which the layout stays.
        EXPECT_EQ(box.GetPageCount(), 0);
        EXPECT_EQ(JobCalls(printer), (std::vector<std::string>{"BeginDoc", "Abort"}));
        EXPECT_FALSE(printer.Printing());
    }
    hooked.OnMeasure = nullptr;

    struct Case {
        const char* name;
        const char* failingCall;
        // Zero stands for no stop, as the reports of printed sheets start at 1.
        int stopAtSheet;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"the job cannot begin", "BeginDoc", 0, {"BeginDoc"}},
        {"the second page cannot be opened", "NewPage", 0, {"BeginDoc", "Abort"}},
        {"stopped after the second sheet", nullptr, 2, {"BeginDoc", "NewPage", "Abort"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<int> told;
        box_->SetOnProgress([&](TObject*, TProgressStage stage, int done, int) {
            if (stage == TProgressStage::psPrint) {
                told.push_back(done);
            }
            // Only reports of the printing stage may stop the job here; those of the layout are
            // always answered with true.
            return stage != TProgressStage::psPrint || done != c.stopAtSheet;
        });
        if (c.failingCall != nullptr) {
            printer_->FailOn(c.failingCall, 1, "the spooler refused the job");
            try {
                box_->PrintText(Lines(300));
                ADD_FAILURE() << "PrintText did not fail";
            } catch (const EPrinterError& error) {
                EXPECT_NE(std::string(error.what()).find("the spooler refused the job"), std::string::npos);
            }
        } else {
            EXPECT_FALSE(box_->PrintText(Lines(300)));
            EXPECT_EQ(told, (std::vector<int>{1, 2}));
        }
        std::vector<std::string> calls = JobCalls(*printer_);
        // NewPage is struck from both lists, so the comparison covers how the job began and ended
        // and leaves open how many pages were opened in between.
        calls.erase(std::remove(calls.begin(), calls.end(), "NewPage"), calls.end());
        std::vector<std::string> expected = c.calls;
        expected.erase(std::remove(expected.begin(), expected.end(), "NewPage"), expected.end());
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(printer_->FinishedJobs(), 0);
        EXPECT_FALSE(printer_->Printing());
        EXPECT_GE(box_->GetPageCount(), 3) << "the layout stays";
    }
}
