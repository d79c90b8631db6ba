// Page index queries, sheet count and the two notification events of TPreviewBox. The index is
// set directly, as pagination leaves it, so that the queries are checked on their own.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/LayoutFixture.h"

namespace {

// Gives each test a new box on a default scripted printer. Tests fill the index through SetIndex
// and then call the public queries, so no pagination has to run.
class PageIndexTest : public ScriptedPrinterTest {
protected:
    void SetUp() override
    {
        // The box reads the printer in its constructor, so the printer must be installed first.
        InstallPrinter();
        box_ = std::make_unique<TPreviewBox>(nullptr);
    }
    void TearDown() override
    {
        // The box is destroyed before the base fixture cleans up, in the reverse order of SetUp.
        box_.reset();
        ScriptedPrinterTest::TearDown();
    }

    // Pages with their closing entry, as pagination leaves them; an index without pages keeps
    // two entries.
    void SetIndex(const std::string& text, std::vector<std::int32_t> starts, std::vector<std::int32_t> lines,
                  int pageCount = -1)
    {
        Probe::FText(*box_) = text;
        // The count must be taken before the vector is moved from. Without an explicit count it is
        // one less than the number of entries, because the last entry only closes the index: four
        // entries make three pages.
        Probe::FPageCount(*box_) = pageCount >= 0 ? pageCount : static_cast<int>(starts.size()) - 1;
        Probe::FPageStarts(*box_) = std::move(starts);
        Probe::FPageLines(*box_) = std::move(lines);
    }

    static std::string RangeMessage(const std::function<void()>& query)
    {
        try {
            query();
        } catch (const ERangeError& error) {
            return error.what();
        }
        // This text matches none of the expected messages, so a query that does not throw fails
        // the comparison. Exceptions of other types pass through.
        return "no range error";
    }

    std::unique_ptr<TPreviewBox> box_;
};

TEST_F(PageIndexTest, PagesReturnTheirBytesAndFirstRows)
{
    const std::string text = "line one\r\n\tline two\r\nline three";
    // The starts are byte offsets: 10 bytes with the line break, then 11 with the tab, then 10,
    // which puts the closing entry at 31.
    SetIndex(text, {0, 10, 21, 31}, {1, 3, 7, 9});
    TPreviewBox& box = *box_;
    EXPECT_EQ(box.GetPageCount(), 3);
    EXPECT_EQ(box.GetPageText(1), "line one\r\n");
    EXPECT_EQ(box.GetPageText(2), "\tline two\r\n");
    EXPECT_EQ(box.GetPageText(3), "line three");
    EXPECT_EQ(box.GetPageLine(1), 1);
    EXPECT_EQ(box.GetPageLine(2), 3);
    EXPECT_EQ(box.GetPageLine(3), 7);
    // Rows count from 1 and the closing entry is one past the last row, so 9 − 1 = 8. Rows are not
    // text lines; this text has only three.
    EXPECT_EQ(box.GetLineCount(), 8);
    EXPECT_EQ(box.GetPageText(1) + box.GetPageText(2) + box.GetPageText(3), text);
}

TEST_F(PageIndexTest, PageTextEndsAtTheClosingEntryAndAtTheEndOfTheText)
{
    // A NUL ended the layout: the closing entry stops before it.
    const std::string text("first\r\nsecond\0hidden", 20);
    // The second page starts after the 7 bytes of "first" and its line break, and its 6 letters
    // end at 13, where the NUL stands.
    SetIndex(text, {0, 7, 13}, {1, 2, 3});
    EXPECT_EQ(box_->GetPageText(2), "second");
    // An index that runs past a shortened text gives what is there.
    Probe::FText(*box_) = "first\r\nsec";
    // The entries still say 7 to 13, but the text now has 10 bytes, so 3 are left.
    EXPECT_EQ(box_->GetPageText(2), "sec");
    Probe::FText(*box_) = "first";
    // The page starts at 7, beyond the 5 bytes of text. The result is empty, where a plain substr
    // call would throw.
    EXPECT_EQ(box_->GetPageText(2), "");
}

TEST_F(PageIndexTest, PageNumbersOutsideTheIndexRaiseTheRangeError)
{
    SetIndex("abcdef", {0, 2, 4, 6}, {1, 2, 3, 4});
    TPreviewBox& box = *box_;
    struct Case {
        int page;
        const char* message;
    };
    // Page 4 is the telling case: the vectors do have a fourth entry, the closing one, so the
    // limit must be the page count and not the vector size.
    const Case cases[] = {
        {0, "0 is not within the valid range of 1..3"},
        {4, "4 is not within the valid range of 1..3"},
        {-7, "-7 is not within the valid range of 1..3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RangeMessage([&] { box.GetPageText(c.page); }), c.message);
        EXPECT_EQ(RangeMessage([&] { box.GetPageLine(c.page); }), c.message);
    }
    EXPECT_EQ(box.GetPageText(3), "ef");
    EXPECT_EQ(Probe::FPageStarts(box).size(), 4u) << "a failed query changes nothing";
}

TEST_F(PageIndexTest, AnEmptyPaginationHasNoPagesAndNoRows)
{
    // The count is passed explicitly, since two entries would otherwise be taken for one page.
    SetIndex("", {0, 0}, {1, 1}, 0);
    TPreviewBox& box = *box_;
    EXPECT_EQ(box.GetPageCount(), 0);
    EXPECT_EQ(box.GetLineCount(), 0);
    EXPECT_EQ(box.GetPaperCount(), 0);
    // With no pages the upper limit is 0, so every page number is refused, even 1.
    EXPECT_EQ(RangeMessage([&] { box.GetPageText(1); }), "1 is not within the valid range of 1..0");
    EXPECT_EQ(RangeMessage([&] { box.GetPageLine(1); }), "1 is not within the valid range of 1..0");
}

TEST_F(PageIndexTest, PaperCountRoundsUpToWholeSheets)
{
    struct Case {
        int pages;
        int partition;
        int sheets;
    };
    // Five pages in two columns need a third sheet for the odd page, while zero pages need none.
    const Case cases[] = {{5, 2, 3}, {4, 2, 2}, {5, 1, 5}, {1, 256, 1}, {0, 3, 0}, {7, 3, 3}};
    for (const Case& c : cases) {
        Probe::FPageCount(*box_) = c.pages;
        Probe::FPartition(*box_) = c.partition;
        EXPECT_EQ(box_->GetPaperCount(), c.sheets) << c.pages << " pages, " << c.partition << " columns";
    }
}

TEST_F(PageIndexTest, EventsFireWithTheBoxAsSenderAndPassExceptionsOn)
{
    TPreviewBox& box = *box_;
    Probe::DoPreview(box); // unassigned: nothing happens
    Probe::DoPreviewed(box);

    std::vector<std::string> fired;
    box.SetOnPreview([&](TObject* sender) {
        EXPECT_EQ(sender, &box);
        fired.push_back("preview");
    });
    box.SetOnPreviewed([&](TObject* sender) {
        EXPECT_EQ(sender, &box);
        fired.push_back("previewed");
    });
    Probe::DoPreview(box);
    Probe::DoPreviewed(box);
    EXPECT_EQ(fired, (std::vector<std::string>{"preview", "previewed"}));

    // The new handler replaces the recording one. Its exception reaches the caller with its type
    // unchanged.
    box.SetOnPreviewed([](TObject*) { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(Probe::DoPreviewed(box), std::runtime_error);
}

} // namespace
