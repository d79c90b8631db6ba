// A re-layout in steps on the scripted printer with the fixed-pitch device (60 rows to a page,
// one short line to a row): the index it ends with is the one a re-layout at once makes; between
// steps it holds whole sheets with its closing entry; a setter replaces a running layout; the
// events, a page that takes no byte and FinishLayout behave as a host relies on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"

namespace {

using P = TPreviewBoxProbe;

// Unlike a padded list, the lines differ in length, from 4 bytes for "L1" to 7 for "L3000", both
// with CR LF, so byte offsets of pages are not multiples of a fixed size. A count of 0 gives the
// empty text.
AnsiString ShortLines(int count)
{
    AnsiString text;
    for (int line = 1; line <= count; ++line) {
        text += "L" + std::to_string(line) + "\r\n";
    }
    return text;
}

// Every measure takes a while, so that a text of some pages needs several steps.
class PaginateInSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        printer.Device().OnMeasure = [](std::string_view) {
            std::this_thread::sleep_for(std::chrono::microseconds(5));
        };
        box.SetOnPreview([this](TObject*) { events.push_back("preview"); });
        box.SetOnPreviewed([this](TObject*) { events.push_back("previewed"); });
        box.SetLayoutInSteps(true);
    }

    // The steps run from the event loop, so the wait has to spin it rather than sleep. It gives
    // false when the layout is still running after 60000 milliseconds, which is why callers assert
    // on the result.
    bool WaitForLayout()
    {
        return QTest::qWaitFor([this] { return !box.LayingOut(); }, 60000);
    }

    // Declared before the box, so the printer is in place when the box is built and is destroyed
    // only after it.
    ScriptedPrinterScope printer;
    TPreviewBox box{nullptr};
    std::vector<std::string> events;
};

TEST_F(PaginateInSteps, EndsWithTheIndexOfALayoutAtOnceAndHoldsWholeSheetsMeanwhile)
{
    struct Case {
        int lines;
        int partition;
        int column;
        int row;
    };
    // At 60 rows to a page, 3000 lines fill 50 pages exactly. 2970 lines also make 50, the last
    // half full, and with Partition 3 the 17th sheet holds only 2 pages. The last two cases are a
    // single page on a sheet for two, and no text at all.
    const Case cases[] = {{3000, 1, 2, 1}, {3000, 2, 2, 2}, {2970, 3, 1, 1}, {10, 2, 2, 1}, {0, 1, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, Partition " + std::to_string(c.partition));
        P::FPartition(box) = c.partition;
        P::FColumn(box) = c.column;
        P::FRow(box) = c.row;
        int steps = 0;
        bool consistent = true;
        box.SetOnProgress([&](TObject*, TProgressStage stage, int done, int total) {
            EXPECT_EQ(stage, TProgressStage::psLayoutStep);
            ++steps;
            const auto& starts = P::FPageStarts(box);
            const auto& lines = P::FPageLines(box);
            // Once the text is laid out, an index of no pages is (0, 0) and (1, 1).
            const bool ended = done == total;
            // Between steps the page count must be a multiple of Partition, as only whole sheets
            // are published. The end is exempt: 50 pages with Partition 3 leave a remainder of 2,
            // and an empty text has two entries for 0 pages instead of one. The last offset may
            // not lie past the bytes reported as done.
            consistent = consistent && (ended || box.GetPageCount() + 1 == static_cast<int>(starts.size())) &&
                         starts.size() == lines.size() && starts.front() == 0 && starts.back() <= done &&
                         (ended || box.GetPageCount() % c.partition == 0) &&
                         box.GetImageCount() <= std::min(c.column * c.row, box.GetPaperCount()) &&
                         static_cast<int>(P::FImages(box).size()) <= std::max(box.GetImageCount(), 0);
            return true;
        });
        // The layout at once that ends each case fires the same two events, so they are dropped
        // before the next case counts its own.
        events.clear();
        box.SetText(ShortLines(c.lines));
        EXPECT_EQ(events.front(), "preview");
        ASSERT_TRUE(WaitForLayout());
        EXPECT_EQ(events, (std::vector<std::string>{"preview", "previewed"}));
        EXPECT_TRUE(consistent);
        EXPECT_GE(steps, 1);
        // Copies, not references: the layout at once below rebuilds the index in the same box.
        const auto steppedStarts = P::FPageStarts(box);
        const auto steppedLines = P::FPageLines(box);
        const int steppedImages = box.GetImageCount();
        const int steppedPageSize = box.GetPageSize();
        ASSERT_EQ(P::FImages(box).size(), static_cast<std::size_t>(steppedImages));
        for (int n = 1; n <= steppedImages; ++n) {
            EXPECT_NE(box.SheetImage(n)->Picture(), nullptr) << "image " << n;
        }

        // The handler refers to this case's local variables, so it is taken off before they go out
        // of scope.
        box.SetOnProgress({});
        // With the steps off, Paginate does the whole layout inside the call, and the comparisons
        // can follow without waiting.
        box.SetLayoutInSteps(false);
        box.Paginate();
        EXPECT_EQ(P::FPageStarts(box), steppedStarts);
        EXPECT_EQ(P::FPageLines(box), steppedLines);
        EXPECT_EQ(box.GetImageCount(), steppedImages);
        EXPECT_EQ(box.GetPageSize(), steppedPageSize);
        box.SetLayoutInSteps(true);
    }
}

TEST_F(PaginateInSteps, ASetterReplacesTheRunningLayoutAndTheGridWorksOnWhatIsThere)
{
    P::FColumn(box) = 2;
    P::FRow(box) = 1;
    box.SetText(ShortLines(6000));
    ASSERT_TRUE(box.LayingOut()) << "the first step ends once the grid is shown";
    EXPECT_EQ(box.GetImageCount(), 2);

    // The last sheet so far, and a redisplay while the text is laid out.
    box.SetStartPage(box.GetPageCount());
    // From the last page laid out so far only one sheet is left to show, so one of the grid's two
    // places stays empty.
    EXPECT_EQ(box.GetImageCount(), 1);
    box.SetRatio(30);
    EXPECT_EQ(box.GetImageCount(), 1);
    // Changing the ratio must only redisplay. A restarted layout would have gone back to page 1
    // and shown two images again.
    EXPECT_TRUE(box.LayingOut());

    // Drops the "preview" of the first layout, so that the list holds just what happens from the
    // replacement on.
    events.clear();
    box.SetPartition(2);
    EXPECT_EQ(box.GetStartPage(), 1);
    EXPECT_EQ(events.front(), "preview");
    ASSERT_TRUE(WaitForLayout());
    EXPECT_EQ(events, (std::vector<std::string>{"preview", "previewed"})) << "the replaced run fired no OnPreviewed";
    // 6000 rows at 60 to a page are 100 pages, and two pages to a sheet make 50 sheets. Anything
    // left over from the replaced run would show up in these counts.
    EXPECT_EQ(box.GetPageCount(), 100);
    EXPECT_EQ(box.GetPaperCount(), 50);
    EXPECT_EQ(box.GetLineCount(), 6000);
    EXPECT_EQ(box.GetImageCount(), 2);
}

// Short lines between lines of several rows each, so that a page can end inside a line.
AnsiString MixedLines(int count)
{
    AnsiString text;
    for (int line = 1; line <= count; ++line) {
        text += line % 3 == 0 ? std::string(static_cast<std::size_t>(200 + line % 170), 'x') : "L" + std::to_string(line);
        text += "\r\n";
    }
    return text;
}

// The beginning of `text` up to the line end closest after `fraction` of it.
AnsiString HeadOf(const AnsiString& text, double fraction)
{
    // Fraction 0.0 still gives the first line, because the search begins at offset 0. Fraction 1.0
    // begins at the end, finds no line end and gives the whole text.
    const std::size_t from = static_cast<std::size_t>(static_cast<double>(text.size()) * fraction);
    const std::size_t lineEnd = text.find("\r\n", from);
    return text.substr(0, lineEnd == AnsiString::npos ? text.size() : lineEnd + 2);
}

TEST_F(PaginateInSteps, ATextStillBeingReadEndsAsTheWholeTextSetAtOnce)
{
    P::FColumn(box) = 2;
    P::FRow(box) = 2;
    const AnsiString texts[] = {ShortLines(3000), MixedLines(1500)};
    for (const AnsiString& whole : texts) {
        // The handler left by the previous text's last head refers to variables that are gone by
        // now, and the layout below would call it.
        box.SetOnProgress({});
        events.clear();
        box.SetText(whole);
        ASSERT_TRUE(WaitForLayout());
        const auto wholeStarts = P::FPageStarts(box);
        const auto wholeLines = P::FPageLines(box);
        const int wholeImages = box.GetImageCount();
        const std::vector<std::string> wholeEvents = events;
        ASSERT_GT(wholeStarts.size(), 20U);

        // For the 3000 short lines, 0.004 of 19893 bytes is offset 79, so the head ends after
        // "L18". That is less than one page, so no page can be settled before the rest arrives.
        for (const double fraction : {0.0, 0.004, 0.3, 0.7, 1.0}) {
            const AnsiString head = HeadOf(whole, fraction);
            SCOPED_TRACE(std::to_string(whole.size()) + " bytes, head of " + std::to_string(head.size()));
            bool readable = false;
            int takes = 0;
            bool withinHead = true;
            box.SetOnProgress([&](TObject*, TProgressStage, int, int) {
                if (!readable) {
                    // The comparison is strict because a page that reaches the end of the head
                    // might still take in more rows once the rest is there. Its end is not known
                    // yet.
                    withinHead = withinHead && P::FPageStarts(box).back() < static_cast<std::int32_t>(head.size());
                }
                return true;
            });
            events.clear();
            // The first function says whether the rest can be had, the second hands over the whole
            // text, not just the missing part. Counting its calls shows that the text is taken
            // once.
            box.SetTextAsRead(AnsiString(head), {[&] { return readable; },
                                                 [&] {
                                                     ++takes;
                                                     return whole;
                                                 }});
            QTest::qWait(60);
            // This holds even for fraction 1.0, where the head is already the whole text: the box
            // cannot know that until it has taken the rest.
            EXPECT_TRUE(box.LayingOut()) << "the layout waits for the rest";
            EXPECT_TRUE(box.TextToCome());
            EXPECT_EQ(box.GetText(), head);
            withinHead = withinHead && P::FPageStarts(box).back() < static_cast<std::int32_t>(head.size());
            readable = true;
            ASSERT_TRUE(WaitForLayout());
            EXPECT_TRUE(withinHead) << "no page reached the end of the text read so far";
            EXPECT_EQ(takes, 1);
            EXPECT_FALSE(box.TextToCome());
            EXPECT_EQ(box.GetText(), whole);
            EXPECT_EQ(P::FPageStarts(box), wholeStarts);
            EXPECT_EQ(P::FPageLines(box), wholeLines);
            EXPECT_EQ(box.GetImageCount(), wholeImages);
            // Taking the rest continues the same layout, so the host sees one "preview" and one
            // "previewed", as for a text set at once.
            EXPECT_EQ(events, wholeEvents);
        }
    }
}

TEST_F(PaginateInSteps, ATextStillBeingReadIsTakenWhereTheLayoutMustEndOrFailsItsLayout)
{
    const AnsiString whole = MixedLines(1500);
    const AnsiString head = HeadOf(whole, 0.2);
    box.SetText(whole);
    ASSERT_TRUE(WaitForLayout());
    const auto wholeStarts = P::FPageStarts(box);
    // With this answer the layout never takes the rest by itself, so a finished index proves that
    // the call under test fetched it.
    const auto never = [] { return false; };

    // Printing, and a host that turns the steps off, wait for the rest.
    box.SetTextAsRead(AnsiString(head), {never, [&] { return whole; }});
    EXPECT_TRUE(box.FinishLayout());
    EXPECT_EQ(P::FPageStarts(box), wholeStarts);
    box.SetTextAsRead(AnsiString(head), {never, [&] { return whole; }});
    // Turning the steps off completes the running layout before the call returns, so the index is
    // checked without a wait.
    box.SetLayoutInSteps(false);
    EXPECT_EQ(P::FPageStarts(box), wholeStarts);
    EXPECT_EQ(box.GetText(), whole);
    box.SetLayoutInSteps(true);

    // A whole text that does not begin with the head is laid out anew.
    const AnsiString changed = "changed\r\n" + whole;
    box.SetText(changed);
    ASSERT_TRUE(WaitForLayout());
    const auto changedStarts = P::FPageStarts(box);
    // The head begins with "L1" but the text taken begins with "changed", so pages laid out from
    // the head cannot be kept.
    box.SetTextAsRead(AnsiString(head), {[] { return true; }, [&] { return changed; }});
    ASSERT_TRUE(WaitForLayout());
    EXPECT_EQ(P::FPageStarts(box), changedStarts);
    EXPECT_EQ(box.GetText(), changed);

    // The rest that cannot be read fails the layout: no pages, and the host hears why.
    std::string failure;
    box.SetOnLayoutFailed([&](TObject*, const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which cannot serve as a source of text.
    box.SetTextAsRead(AnsiString(head), {[] { return true; }, []() -> AnsiString { throw EFOpenError("unreadable"); }});
    // A failed layout counts as ended, so the wait succeeds and the failure shows only through the
    // handler and the empty index.
    ASSERT_TRUE(WaitForLayout());
    EXPECT_EQ(failure, "unreadable");
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_FALSE(box.TextToCome());
}

TEST_F(PaginateInSteps, APageOfNoBytesEndsWithNoPagesAndNoImages)
{
    P::FColumn(box) = 2;
    P::FRow(box) = 1;
    // Page 30 begins with a character wider than the column.
    printer.Device().OnMeasure = {};
    // The added 10000 pixels exceed even the 4048-pixel column, so a row beginning with this
    // character can take nothing.
    ScriptedPrinterScope wide{{}, [](std::string_view bytes, TSize extent) {
                                  if (bytes.find("\x81\xA1") != std::string_view::npos) {
                                      extent.cx += 10000;
                                  }
                                  return extent;
                              }};
    // 60 * 29 short lines fill 29 pages exactly, which puts the wide character first on page 30,
    // well after the two images of the grid are due.
    box.SetText(ShortLines(60 * 29) + "\x81\xA1x\r\n" + ShortLines(60 * 100));
    ASSERT_TRUE(WaitForLayout());
    // Unlike a failure, this ending still fires "previewed", although all 29 pages before it are
    // dropped.
    EXPECT_EQ(events, (std::vector<std::string>{"preview", "previewed"}));
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(P::FPageStarts(box), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(P::FPageLines(box), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_TRUE(P::FImages(box).empty());
}

TEST_F(PaginateInSteps, FinishLayoutReportsItsProgressAndStopsWaitingWhenAskedTo)
{
    box.SetText(ShortLines(6000));
    ASSERT_TRUE(box.LayingOut());

    // The answer false stops the wait; the layout goes on between events.
    int waits = 0;
    box.SetOnProgress([&](TObject*, TProgressStage stage, int, int) {
        // Reports of this stage come from the wait in FinishLayout, whereas the steps report
        // psLayoutStep. Only the wait is refused here.
        if (stage == TProgressStage::psPaginate) {
            ++waits;
            return false;
        }
        return true;
    });
    EXPECT_FALSE(box.FinishLayout());
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(box.LayingOut());

    std::vector<int> done;
    box.SetOnProgress([&](TObject*, TProgressStage stage, int bytes, int total) {
        EXPECT_EQ(total, static_cast<int>(box.GetText().size()));
        if (stage == TProgressStage::psPaginate) {
            done.push_back(bytes);
        }
        return true;
    });
    // The second call carries on with the layout the first one left running, so the events further
    // down hold a single pair.
    EXPECT_TRUE(box.FinishLayout());
    EXPECT_FALSE(box.LayingOut());
    EXPECT_EQ(box.GetPageCount(), 100);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(events, (std::vector<std::string>{"preview", "previewed"}));

    // Stopped where it stands: whole sheets, no OnPreviewed, no further step.
    box.SetText(ShortLines(6000));
    ASSERT_TRUE(box.LayingOut());
    box.StopLayout();
    const int pagesAtStop = box.GetPageCount();
    // Lets the event loop run, so that a step still pending after the stop would get its chance to
    // add pages.
    QTest::qWait(30);
    EXPECT_EQ(box.GetPageCount(), pagesAtStop);
    EXPECT_EQ(static_cast<int>(P::FPageStarts(box).size()), pagesAtStop + 1);
    // The last event is the "preview" of the stopped run. A "previewed" after it would mean the
    // stop was reported as a finished layout.
    EXPECT_EQ(events.back(), "preview");
}

} // namespace
