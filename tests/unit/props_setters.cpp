// Property setters: accepted ranges, equal values, and which rebuild each change starts.
// A re-layout reads the printer again and sets StartPage back to 1; a redisplay does neither.
// The printer's scale factor serves as the marker of a fresh reading: only ReadPrinterInfo
// takes it into the box, and nothing in the layout depends on it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/PrinterSelection.h"
#include "platform/ScriptedPrinter.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"
#include "tests/support/TestTexts.h"

namespace {

using Probe = TPreviewBoxProbe;

// What a setter can start: nothing, a new drawing of the pages as they are cut, or a new cut of
// the text into pages. Observe tells them apart by the events and the printer marker.
enum class Rebuild { None, Redisplay, Relayout };

// The tests compare these words instead of the enumerators, so that a failure message names the
// rebuild.
const char* Name(Rebuild rebuild)
{
    switch (rebuild) {
    case Rebuild::None:
        return "none";
    case Rebuild::Redisplay:
        return "redisplay";
    case Rebuild::Relayout:
        return "re-layout";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets the
    // compiler warn when a new enumerator is not handled.
    return "?";
}

// 400 short lines: several pages at 600 pixels per inch with the default margins and font.
AnsiString ManyLines(int lines)
{
    return NumberedLines("line ", lines);
}

// Holds a box with its scripted printer and sorts each change into one of the three rebuilds.
// printers_ is the first member and so is destroyed last, after the box that uses the printer.
class PreviewBoxUnderTest {
public:
    explicit PreviewBoxUnderTest(TScriptedPrinterMetrics metrics = {})
    {
        // Selected before the box is made, so that anything the box reads from the start comes
        // from the given metrics.
        printer_ = &printers_.SelectScripted(metrics);
        box_ = std::make_unique<TPreviewBox>(nullptr);
        box_->SetOnPreview([this](TObject* sender) {
            // Both handlers also check that the sender is the box itself, so every observed
            // rebuild tests this too.
            EXPECT_EQ(sender, box_.get());
            events_.push_back("OnPreview");
        });
        box_->SetOnPreviewed([this](TObject* sender) {
            EXPECT_EQ(sender, box_.get());
            events_.push_back("OnPreviewed");
        });
    }

    TPreviewBox& Box() { return *box_; }
    TScriptedPrinter& Printer() { return *printer_; }
    const std::vector<std::string>& Events() const { return events_; }

    // Runs `change` and tells which rebuild it started, checking the events that go with it.
    Rebuild Observe(const std::function<void(TPreviewBox&)>& change)
    {
        // The remainder is taken before the sum, so the markers run from 101 to 150 and then start
        // again: the 51st call uses 101 once more. Two consecutive calls never share a marker, so
        // the figure left by the call before cannot pass for a fresh reading.
        const std::int16_t marker = static_cast<std::int16_t>(101 + markerCount_++ % 50);
        printer_->Metrics().DevMode = TDevMode{DM_SCALE, marker};
        // Events from preparing the box must not count for this change.
        events_.clear();
        change(*box_);
        const bool printerRead = Probe::FScale(*box_) == marker;
        // Without events there was no rebuild, and then the box must not have taken in the new
        // marker either.
        if (events_.empty()) {
            EXPECT_FALSE(printerRead) << "the printer was read without any rebuild";
            return Rebuild::None;
        }
        // Exactly one pair in this order: a change that rebuilt twice would fail here, even if the
        // final state were right.
        EXPECT_EQ(events_, (std::vector<std::string>{"OnPreview", "OnPreviewed"}));
        if (printerRead) {
            // The start page is checked for each re-layout, so the callers need not do it. It only
            // tells something when the page was not 1 before, which is why the range test starts
            // from page 2.
            EXPECT_EQ(box_->GetStartPage(), 1) << "a re-layout starts again at page 1";
            return Rebuild::Relayout;
        }
        return Rebuild::Redisplay;
    }

private:
    TSelectedPrinterRestorer printers_;
    TScriptedPrinter* printer_ = nullptr;
    std::unique_ptr<TPreviewBox> box_;
    std::vector<std::string> events_;
    int markerCount_ = 0;
};

// One row of the range table: the change, the rebuild it should start, and how to read the
// property afterwards. `expected` is a function because some results depend on the page count,
// which is known only once the box has been laid out.
struct SetterCase {
    const char* name;
    std::function<void(TPreviewBox&)> change;
    Rebuild rebuild;
    std::function<int(const TPreviewBox&)> read;
    // The value read afterwards; for a page-dependent case computed from the page count.
    std::function<int(const TPreviewBox&)> expected;
};

// Wraps a fixed number for the cases whose result does not depend on the box.
std::function<int(const TPreviewBox&)> Value(int value)
{
    return [value](const TPreviewBox&) { return value; };
}

TEST(PropertySetters, RangesEqualValuesAndTheRebuildEachStarts)
{
    const auto column = [](const TPreviewBox& b) { return b.GetColumn(); };
    const auto row = [](const TPreviewBox& b) { return b.GetRow(); };
    const auto ratio = [](const TPreviewBox& b) { return b.GetRatio(); };
    const auto printOption = [](const TPreviewBox& b) { return b.GetPrintOption(); };
    const auto startPage = [](const TPreviewBox& b) { return b.GetStartPage(); };
    const auto lineNumber = [](const TPreviewBox& b) { return b.GetLineNumber(); };
    const auto partition = [](const TPreviewBox& b) { return b.GetPartition(); };
    const auto gap = [](const TPreviewBox& b) { return b.GetPartitionGap(); };
    const auto tabSize = [](const TPreviewBox& b) { return b.GetTabSize(); };
    // The margins are TPercent, while the table reads int. The braces make the compiler refuse the
    // conversion if it could ever lose a value.
    const auto left = [](const TPreviewBox& b) { return int{b.GetPILeftMargin()}; };
    const auto bottom = [](const TPreviewBox& b) { return int{b.GetPIBottomMargin()}; };
    const auto pages = [](const TPreviewBox& b) { return b.GetPageCount(); };

    // Most properties are tried just outside each limit, at each limit and with the current value.
    // A refused value leaves the old one in place: Column accepts 1 and 16, while 0 and 17 leave
    // the default 2. The "current" cases rely on the defaults, so changing a default means
    // changing its rows here. Text has no such shortcut, and setting the same text again lays out
    // again.
    const std::vector<SetterCase> cases = {
        {"Column 0", [](TPreviewBox& b) { b.SetColumn(0); }, Rebuild::None, column, Value(2)},
        {"Column 17", [](TPreviewBox& b) { b.SetColumn(17); }, Rebuild::None, column, Value(2)},
        {"Column 2 (current)", [](TPreviewBox& b) { b.SetColumn(2); }, Rebuild::None, column, Value(2)},
        {"Column 1", [](TPreviewBox& b) { b.SetColumn(1); }, Rebuild::Redisplay, column, Value(1)},
        {"Column 16", [](TPreviewBox& b) { b.SetColumn(16); }, Rebuild::Redisplay, column, Value(16)},
        {"Row 0", [](TPreviewBox& b) { b.SetRow(0); }, Rebuild::None, row, Value(1)},
        {"Row 17", [](TPreviewBox& b) { b.SetRow(17); }, Rebuild::None, row, Value(1)},
        {"Row 1 (current)", [](TPreviewBox& b) { b.SetRow(1); }, Rebuild::None, row, Value(1)},
        {"Row 16", [](TPreviewBox& b) { b.SetRow(16); }, Rebuild::Redisplay, row, Value(16)},
        {"Ratio 9", [](TPreviewBox& b) { b.SetRatio(9); }, Rebuild::None, ratio, Value(20)},
        {"Ratio 101", [](TPreviewBox& b) { b.SetRatio(101); }, Rebuild::None, ratio, Value(20)},
        {"Ratio 20 (current)", [](TPreviewBox& b) { b.SetRatio(20); }, Rebuild::None, ratio, Value(20)},
        {"Ratio 10", [](TPreviewBox& b) { b.SetRatio(10); }, Rebuild::Redisplay, ratio, Value(10)},
        {"Ratio 100", [](TPreviewBox& b) { b.SetRatio(100); }, Rebuild::Redisplay, ratio, Value(100)},
        {"PrintOption -1", [](TPreviewBox& b) { b.SetPrintOption(-1); }, Rebuild::None, printOption, Value(4)},
        {"PrintOption 8", [](TPreviewBox& b) { b.SetPrintOption(8); }, Rebuild::None, printOption, Value(4)},
        {"PrintOption 4 (current)", [](TPreviewBox& b) { b.SetPrintOption(4); }, Rebuild::None, printOption, Value(4)},
        {"PrintOption 0", [](TPreviewBox& b) { b.SetPrintOption(0); }, Rebuild::Redisplay, printOption, Value(0)},
        {"PrintOption 7", [](TPreviewBox& b) { b.SetPrintOption(7); }, Rebuild::Redisplay, printOption, Value(7)},
        {"StartPage 0", [](TPreviewBox& b) { b.SetStartPage(0); }, Rebuild::None, startPage, Value(2)},
        {"StartPage 2 (current)", [](TPreviewBox& b) { b.SetStartPage(2); }, Rebuild::None, startPage, Value(2)},
        {"StartPage PageCount", [](TPreviewBox& b) { b.SetStartPage(b.GetPageCount()); }, Rebuild::Redisplay, startPage,
         [](const TPreviewBox& b) { return b.GetPageCount(); }},
        {"StartPage PageCount + 1", [](TPreviewBox& b) { b.SetStartPage(b.GetPageCount() + 1); }, Rebuild::None,
         startPage, Value(2)},
        {"LineNumber -9", [](TPreviewBox& b) { b.SetLineNumber(-9); }, Rebuild::None, lineNumber, Value(0)},
        {"LineNumber 9", [](TPreviewBox& b) { b.SetLineNumber(9); }, Rebuild::None, lineNumber, Value(0)},
        {"LineNumber 0 (current)", [](TPreviewBox& b) { b.SetLineNumber(0); }, Rebuild::None, lineNumber, Value(0)},
        {"LineNumber -8", [](TPreviewBox& b) { b.SetLineNumber(-8); }, Rebuild::Relayout, lineNumber, Value(-8)},
        {"LineNumber 8", [](TPreviewBox& b) { b.SetLineNumber(8); }, Rebuild::Relayout, lineNumber, Value(8)},
        {"Partition 0", [](TPreviewBox& b) { b.SetPartition(0); }, Rebuild::None, partition, Value(1)},
        {"Partition 257", [](TPreviewBox& b) { b.SetPartition(257); }, Rebuild::None, partition, Value(1)},
        {"Partition 1 (current)", [](TPreviewBox& b) { b.SetPartition(1); }, Rebuild::None, partition, Value(1)},
        {"Partition 2", [](TPreviewBox& b) { b.SetPartition(2); }, Rebuild::Relayout, partition, Value(2)},
        {"Partition 256", [](TPreviewBox& b) { b.SetPartition(256); }, Rebuild::Relayout, partition, Value(256)},
        {"PartitionGap -1", [](TPreviewBox& b) { b.SetPartitionGap(-1); }, Rebuild::None, gap, Value(32)},
        {"PartitionGap 1025", [](TPreviewBox& b) { b.SetPartitionGap(1025); }, Rebuild::None, gap, Value(32)},
        {"PartitionGap 32 (current)", [](TPreviewBox& b) { b.SetPartitionGap(32); }, Rebuild::None, gap, Value(32)},
        {"PartitionGap 0", [](TPreviewBox& b) { b.SetPartitionGap(0); }, Rebuild::Relayout, gap, Value(0)},
        {"PartitionGap 1024", [](TPreviewBox& b) { b.SetPartitionGap(1024); }, Rebuild::Relayout, gap, Value(1024)},
        {"TabSize 4 while DefaultExt", [](TPreviewBox& b) { b.SetTabSize(4); }, Rebuild::None, tabSize, Value(8)},
        {"PILeftMargin 76 (current)", [](TPreviewBox& b) { b.SetPILeftMargin(76); }, Rebuild::None, left, Value(76)},
        {"PILeftMargin 100", [](TPreviewBox& b) { b.SetPILeftMargin(100); }, Rebuild::Relayout, left, Value(100)},
        {"PIBottomMargin 255 (no upper check)", [](TPreviewBox& b) { b.SetPIBottomMargin(255); }, Rebuild::Relayout,
         bottom, Value(255)},
        {"Text, the same again", [](TPreviewBox& b) { b.SetText(b.GetText()); }, Rebuild::Relayout, pages,
         [](const TPreviewBox& b) { return b.GetPageCount(); }},
    };

    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new box for each case, so that no value set by one case becomes the starting point of
        // the next.
        PreviewBoxUnderTest fixture;
        fixture.Box().SetText(ManyLines(400));
        // The StartPage cases need more than two pages: with exactly two, the last page would be
        // the current one and setting it would start nothing.
        ASSERT_GE(fixture.Box().GetPageCount(), 5);
        // Page 2 makes the two rebuilds visibly different, as a re-layout goes back to 1. It is
        // also the current value that the StartPage cases expect to keep when a page is refused.
        fixture.Box().SetStartPage(2);
        ASSERT_EQ(fixture.Box().GetStartPage(), 2);

        const Rebuild seen = fixture.Observe(c.change);
        EXPECT_STREQ(Name(seen), Name(c.rebuild));
        // Both functions read the box after the change, so the page count used for `expected` is
        // the one the box has now.
        EXPECT_EQ(c.read(fixture.Box()), c.expected(fixture.Box()));
    }
}

// With no text the page count is 0. Page 2 lies beyond it, and page 1 is the value already stored,
// so neither starts a rebuild and StartPage stays at 1.
TEST(PropertySetters, StartPageHasNoValidValueWithoutPages)
{
    PreviewBoxUnderTest fixture;
    EXPECT_EQ(fixture.Observe([](TPreviewBox& b) { b.SetStartPage(2); }), Rebuild::None);
    EXPECT_EQ(fixture.Observe([](TPreviewBox& b) { b.SetStartPage(1); }), Rebuild::None);
    EXPECT_EQ(fixture.Box().GetStartPage(), 1);
}

TEST(PropertySetters, ARealChangeMovesTheBreaks)
{
    // The setters store and lay out with the new value: a line-number field leaves fewer bytes
    // per row (80 single-byte cells fit a row, 70 beside an 8-digit field), a wider bottom
    // margin fewer rows per page.
    PreviewBoxUnderTest fixture;
    AnsiString longLines;
    for (int i = 0; i < 60; ++i) {
        longLines += AnsiString(78, 'x') + "\r\n";
    }
    fixture.Box().SetText(longLines);
    EXPECT_EQ(fixture.Box().GetLineCount(), 60);
    fixture.Box().SetLineNumber(8);
    // Each line has 78 bytes. Beside the 8-digit field a row holds 70 of them, and the other 8 go
    // to a second row: 60 lines become 120 rows.
    EXPECT_EQ(fixture.Box().GetLineCount(), 120);

    // Takes the number field away again, so that the page counts compared next differ by the
    // margin alone.
    fixture.Box().SetLineNumber(0);
    const int pages = fixture.Box().GetPageCount();
    // 255 hundredths of an inch are 1530 pixels at 600 per inch, which leaves room for fewer rows
    // on each page.
    fixture.Box().SetPIBottomMargin(255);
    EXPECT_GT(fixture.Box().GetPageCount(), pages);
}

// Smallest margins from the unprintable strips at 600 pixels per inch, rounded up to whole
// hundredths of an inch: left 100 px → 17, top 60 px → 10, right 120 px → 20, bottom 150 px → 25.
TScriptedPrinterMetrics StripsPrinter()
{
    // One hundredth of an inch is 6 pixels here, so 100 pixels are 16.7 and round up to 17.
    // Rounding down to 16 would give 96 pixels, and the margin would reach into the unprintable
    // strip.
    TScriptedPrinterMetrics metrics;
    metrics.OffsetLeft = 100;
    metrics.OffsetTop = 60;
    // The right and bottom strips have no field of their own: they are what the paper size leaves
    // after the offset and the printable size, here 120 and 150 pixels.
    metrics.PrintableWidth = metrics.PaperWidth - 100 - 120;
    metrics.PrintableHeight = metrics.PaperHeight - 60 - 150;
    return metrics;
}

TEST(MarginSetters, ValuesBelowThePrintersSmallestMarginAreRaised)
{
    // Pointers to the setter and getter let one loop put the four margins through the same checks.
    struct MarginCase {
        const char* name;
        void (TPreviewBox::*set)(TPercent);
        TPercent (TPreviewBox::*get)() const;
        int smallest;
    };
    const MarginCase margins[] = {
        {"left", &TPreviewBox::SetPILeftMargin, &TPreviewBox::GetPILeftMargin, 17},
        {"top", &TPreviewBox::SetPITopMargin, &TPreviewBox::GetPITopMargin, 10},
        {"right", &TPreviewBox::SetPIRightMargin, &TPreviewBox::GetPIRightMargin, 20},
        {"bottom", &TPreviewBox::SetPIBottomMargin, &TPreviewBox::GetPIBottomMargin, 25},
    };
    for (const MarginCase& m : margins) {
        SCOPED_TRACE(m.name);
        PreviewBoxUnderTest fixture(StripsPrinter());
        fixture.Box().SetText(ManyLines(50));
        // Builds the change for one value. The inner function keeps the value as a copy but refers
        // to m, which stays valid because it is used within the same turn of the loop.
        const auto set = [&m](TPercent value) { return [&m, value](TPreviewBox& b) { (b.*m.set)(value); }; };

        EXPECT_EQ(fixture.Observe(set(0)), Rebuild::Relayout);
        EXPECT_EQ((fixture.Box().*m.get)(), m.smallest);
        // Compared before raising: 0 is not the stored value, so it lays out again.
        EXPECT_EQ(fixture.Observe(set(0)), Rebuild::Relayout);
        EXPECT_EQ((fixture.Box().*m.get)(), m.smallest);
        // The stored value is now the raised one, so setting exactly that number is no change.
        EXPECT_EQ(fixture.Observe(set(static_cast<TPercent>(m.smallest))), Rebuild::None);
        // One below the limit differs from the stored value, so it lays out again, yet it ends at
        // the same margin. For the left side, 16 is raised to 17.
        EXPECT_EQ(fixture.Observe(set(static_cast<TPercent>(m.smallest - 1))), Rebuild::Relayout);
        EXPECT_EQ((fixture.Box().*m.get)(), m.smallest);
        // One above the limit is stored as given, which shows that the limit only raises values
        // and never replaces a larger one.
        EXPECT_EQ(fixture.Observe(set(static_cast<TPercent>(m.smallest + 1))), Rebuild::Relayout);
        EXPECT_EQ((fixture.Box().*m.get)(), m.smallest + 1);
    }
}

TEST(MarginSetters, TheSmallestMarginIsThatOfTheLatestPrinterReading)
{
    PreviewBoxUnderTest fixture(StripsPrinter());
    fixture.Box().SetText(ManyLines(10));
    // A wider left strip (200 px → 34) shows only after the next reading, here a re-layout.
    fixture.Printer().Metrics().OffsetLeft = 200;
    // The printable width shrinks along with the wider offset, so that the right strip keeps its
    // 120 pixels and only the left limit moves.
    fixture.Printer().Metrics().PrintableWidth = fixture.Printer().Metrics().PaperWidth - 200 - 120;
    // The value is raised by the limit known before the call, 17. The re-layout that follows reads
    // the printer and learns the new limit, too late for this value.
    fixture.Box().SetPILeftMargin(0);
    EXPECT_EQ(fixture.Box().GetPILeftMargin(), 17);
    // Now the limit from that reading applies: 200 pixels are 33.3 hundredths, rounded up to 34.
    fixture.Box().SetPILeftMargin(1);
    EXPECT_EQ(fixture.Box().GetPILeftMargin(), 34);
}

TEST(MarginSetters, ConstructionKeepsTheDefaultMarginsBelowTheSmallest)
{
    TScriptedPrinterMetrics metrics;
    metrics.OffsetLeft = 480; // 80 hundredths of an inch
    metrics.PrintableWidth = metrics.PaperWidth - 480 - 50;
    PreviewBoxUnderTest fixture(metrics);
    // The smallest left margin is 80 on this printer, yet the default 76 stays as it is: the limit
    // acts when a margin is set, not when the box is made.
    EXPECT_EQ(fixture.Box().GetPILeftMargin(), 76);
    EXPECT_EQ(fixture.Events(), std::vector<std::string>{});
}

// One step in a sequence. Unlike a SetterCase, it starts from whatever the steps before it left,
// so its expected rebuild depends on its place in the list.
struct FileNameStep {
    const char* name;
    std::function<void(TPreviewBox&)> change;
    Rebuild rebuild;
    int tabSizeAfter;
};

// Runs the steps in order on a single box that starts with the default tab size 8. Moving, adding
// or removing a step can change what the later ones should expect.
void RunSteps(const std::vector<FileNameStep>& steps)
{
    PreviewBoxUnderTest fixture;
    fixture.Box().SetText("a\tb\r\n");
    for (const FileNameStep& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_STREQ(Name(fixture.Observe(step.change)), Name(step.rebuild));
        EXPECT_EQ(fixture.Box().GetTabSize(), step.tabSizeAfter);
    }
}

// The name is captured as a copy, because the argument is often a temporary that is gone by the
// time the step runs. The step also checks that the name is stored byte for byte.
std::function<void(TPreviewBox&)> FileName(const AnsiString& name)
{
    return [name](TPreviewBox& b) {
        b.SetFileName(name);
        EXPECT_EQ(b.GetFileName(), name);
    };
}

TEST(FileNameSetter, TheExtensionChoosesTheTabSizeAndTheRebuild)
{
    // A name causes a re-layout only when its extension changes the tab size; otherwise it is a
    // redisplay, even for the same name again. Going from a.cpp to b.H keeps 4, and notes.txt then
    // changes it to 8. Upper and lower case count alike, and a dot in a folder name starts no
    // extension.
    RunSteps({
        {"MAIN.PAS", FileName("MAIN.PAS"), Rebuild::Relayout, 2},
        {"x.pas, same tab size", FileName("x.pas"), Rebuild::Redisplay, 2},
        {"a.cpp", FileName("a.cpp"), Rebuild::Relayout, 4},
        {"b.H", FileName("b.H"), Rebuild::Redisplay, 4},
        {"c.c", FileName("c.c"), Rebuild::Redisplay, 4},
        {"d.hpp", FileName("d.hpp"), Rebuild::Redisplay, 4},
        {"notes.txt", FileName("notes.txt"), Rebuild::Relayout, 8},
        {"Makefile", FileName("Makefile"), Rebuild::Redisplay, 8},
        {"dir.old\\readme", FileName("dir.old\\readme"), Rebuild::Redisplay, 8},
        {"dir.old/readme", FileName("dir.old/readme"), Rebuild::Redisplay, 8},
        {"C:\\src\\UNIT1.Pas", FileName("C:\\src\\UNIT1.Pas"), Rebuild::Relayout, 2},
        {"name.c:stream", FileName("name.c:stream"), Rebuild::Relayout, 8},
        // "ソ" is 83 5C: its trail byte is no folder separator.
        {"ソース.pas in code page 932", FileName(Utf8ToCp932("ソース.pas")), Rebuild::Relayout, 2},
        {"a.cpp~ (not an extension of ours)", FileName("a.cpp~"), Rebuild::Relayout, 8},
        {"empty", FileName(""), Rebuild::Redisplay, 8},
        {"the same name again", FileName(""), Rebuild::Redisplay, 8},
    });
}

TEST(FileNameSetter, DefaultExtAndTabSize)
{
    // While DefaultExt is on, the extension owns the tab size and SetTabSize is ignored. Switching
    // it off changes nothing, while switching it on applies the current file name: a.pas takes 8
    // to 2 and so lays out. With it off, 0 to 32 are accepted, and an accepted value lays out even
    // when it equals the current one.
    RunSteps({
        {"DefaultExt false", [](TPreviewBox& b) { b.SetDefaultExt(false); }, Rebuild::None, 8},
        {"DefaultExt false again", [](TPreviewBox& b) { b.SetDefaultExt(false); }, Rebuild::None, 8},
        {"a.pas without DefaultExt", FileName("a.pas"), Rebuild::Redisplay, 8},
        {"DefaultExt true chooses from a.pas", [](TPreviewBox& b) { b.SetDefaultExt(true); }, Rebuild::Relayout, 2},
        {"DefaultExt true again", [](TPreviewBox& b) { b.SetDefaultExt(true); }, Rebuild::None, 2},
        {"TabSize refused while DefaultExt", [](TPreviewBox& b) { b.SetTabSize(8); }, Rebuild::None, 2},
        {"DefaultExt false keeps the tab size", [](TPreviewBox& b) { b.SetDefaultExt(false); }, Rebuild::None, 2},
        {"TabSize 8", [](TPreviewBox& b) { b.SetTabSize(8); }, Rebuild::Relayout, 8},
        {"TabSize 8 again still lays out", [](TPreviewBox& b) { b.SetTabSize(8); }, Rebuild::Relayout, 8},
        {"TabSize 33", [](TPreviewBox& b) { b.SetTabSize(33); }, Rebuild::None, 8},
        {"TabSize -1", [](TPreviewBox& b) { b.SetTabSize(-1); }, Rebuild::None, 8},
        {"TabSize 0", [](TPreviewBox& b) { b.SetTabSize(0); }, Rebuild::Relayout, 0},
        {"TabSize 32", [](TPreviewBox& b) { b.SetTabSize(32); }, Rebuild::Relayout, 32},
        {"DefaultExt true with a.pas", [](TPreviewBox& b) { b.SetDefaultExt(true); }, Rebuild::Relayout, 2},
    });
}

TEST(FileNameSetter, TheTabSizeItChoosesIsTheOneLaidOut)
{
    // The tab size FileName chooses reaches the layout: "a<TAB>b" with stops every 8, then 4.
    PreviewBoxUnderTest fixture;
    fixture.Box().SetText("a\tb\r\n");
    // The texts are taken before the file name changes, since the next sheet is cut with the new
    // tab size.
    const std::vector<TRecordedText> wide = RecordedTexts(*fixture.Box().MakeSheet(1));
    fixture.Box().SetFileName("x.c");
    const std::vector<TRecordedText> narrow = RecordedTexts(*fixture.Box().MakeSheet(1));
    // Finds the row by its letter b, because a sheet can hold other texts such as a page label. If
    // no text matches, the empty result fails the comparison.
    const auto rowOf = [](const std::vector<TRecordedText>& texts) {
        for (const TRecordedText& t : texts) {
            if (t.Text.find('b') != AnsiString::npos) {
                return t.Text;
            }
        }
        return AnsiString();
    };
    // The a fills the first cell and b starts at the next stop: 7 spaces with stops every 8 cells,
    // 3 with stops every 4.
    EXPECT_EQ(rowOf(wide), "a       b");
    EXPECT_EQ(rowOf(narrow), "a   b");
}

} // namespace
