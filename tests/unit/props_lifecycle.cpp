// Lifecycle and the object-valued property: the Font copy rule, Clear, and destruction with
// sheet images shown.
#include <gtest/gtest.h>

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtControls.h"
#include "preview/Cp932Texts.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"
#include "tests/support/TestTexts.h"

namespace {

using Probe = TPreviewBoxProbe;

AnsiString ManyLines(int lines)
{
    return NumberedLines("row ", lines);
}

// Each test gets a new box on a scripted printer, with handlers that record its events in the
// order they fire. printers_ is declared before box_ and so destroyed after it, which keeps the
// printer selection in place for as long as the box lives.
class BoxWithEvents : public ::testing::Test {
protected:
    // ClearOperation also calls this between its cases to get a new box, so it has to work when
    // run repeatedly. The printer is selected first, so that the box already finds the scripted
    // one when it is made.
    void SetUp() override
    {
        printer_ = &printers_.SelectScripted();
        box_ = std::make_unique<TPreviewBox>(nullptr);
        box_->SetOnPreview([this](TObject*) { events_.push_back("OnPreview"); });
        box_->SetOnPreviewed([this](TObject*) { events_.push_back("OnPreviewed"); });
    }

    // Events of `change`, and whether it read the printer (a re-layout does, a redisplay not).
    std::vector<std::string> EventsOf(const std::function<void()>& change, bool* printerRead = nullptr)
    {
        // Each call puts a new number into the scale field, 101 the first time. FScale equals it
        // afterwards only if the change made the box read the printer; otherwise the box still
        // holds an older figure.
        printer_->Metrics().DevMode = TDevMode{DM_SCALE, static_cast<std::int16_t>(++marker_)};
        // Drops the events of the test's preparation, so that only those of `change` are returned.
        events_.clear();
        change();
        if (printerRead != nullptr) {
            *printerRead = Probe::FScale(*box_) == marker_;
        }
        return events_;
    }

    TSelectedPrinterRestorer printers_;
    TScriptedPrinter* printer_ = nullptr;
    std::unique_ptr<TPreviewBox> box_;
    std::vector<std::string> events_;
    int marker_ = 100;
};

// One pair stands for one rebuild. With two pairs, the first rebuild has finished before the
// second begins.
const std::vector<std::string> kOnePair = {"OnPreview", "OnPreviewed"};
const std::vector<std::string> kTwoPairs = {"OnPreview", "OnPreviewed", "OnPreview", "OnPreviewed"};

using FontProperty = BoxWithEvents;

TEST_F(FontProperty, NoneAndTheBoxsOwnFontAreIgnored)
{
    box_->SetText(ManyLines(100));
    TFont* own = box_->GetFont();
    EXPECT_TRUE(EventsOf([&] { box_->SetFont(nullptr); }).empty());
    EXPECT_TRUE(EventsOf([&] { box_->SetFont(own); }).empty());
    EXPECT_EQ(box_->GetFont(), own);
}

// The address decides, not the values: an equal font in another object still starts a re-layout.
// The values are copied into the box's own TFont, so a pointer obtained from GetFont stays good
// across the call.
TEST_F(FontProperty, AnotherObjectIsCopiedAndLaidOutEvenWhenEqual)
{
    box_->SetText(ManyLines(100));
    TFont* own = box_->GetFont();
    const int pages = box_->GetPageCount();

    TFont equal = *own;
    bool printerRead = false;
    EXPECT_EQ(EventsOf([&] { box_->SetFont(&equal); }, &printerRead), kOnePair);
    EXPECT_TRUE(printerRead);
    EXPECT_EQ(box_->GetFont(), own) << "the box keeps its own object";
    EXPECT_EQ(box_->GetPageCount(), pages);

    TFont larger;
    larger.SetName(AnsiString(kGothicFaceName));
    larger.SetSize(24);
    larger.SetStyle(fsBold);
    larger.SetColor(clGray);
    EXPECT_EQ(EventsOf([&] { box_->SetFont(&larger); }, &printerRead), kOnePair);
    EXPECT_TRUE(printerRead);
    EXPECT_EQ(*own, larger);
    EXPECT_GT(box_->GetPageCount(), pages) << "twice the row height needs more pages";

    // The caller's object stays the caller's: changing it later changes nothing in the box.
    larger.SetSize(8);
    EXPECT_EQ(own->Size(), 24);
}

// Height is minus the point size times pixels per inch over 72: 12 points give -100 at 600 and -16
// at 96. The height has to be recomputed for 96, since -100 taken over as it is would mean 75
// points there.
TEST_F(FontProperty, AFontForAnotherResolutionKeepsItsPointSize)
{
    TFont printerFont;
    printerFont.SetPixelsPerInch(600);
    printerFont.SetSize(12);
    ASSERT_EQ(printerFont.Height(), -100);
    box_->SetFont(&printerFont);
    EXPECT_EQ(box_->GetFont()->Size(), 12);
    EXPECT_EQ(box_->GetFont()->PixelsPerInch(), 96);
    EXPECT_EQ(box_->GetFont()->Height(), -16);
}

TEST_F(FontProperty, ChangingTheReturnedObjectWaitsForTheNextLayout)
{
    box_->SetText(ManyLines(100));
    const int pages = box_->GetPageCount();
    // GetFont hands out the live object, and a change made through it starts no rebuild, so the
    // pages still follow the old size.
    EXPECT_TRUE(EventsOf([&] { box_->GetFont()->SetSize(24); }).empty());
    EXPECT_EQ(box_->GetPageCount(), pages);
    // Setting the same text lays out again, and only then does the new size count.
    box_->SetText(box_->GetText());
    EXPECT_GT(box_->GetPageCount(), pages);
}

using ClearOperation = BoxWithEvents;

TEST_F(ClearOperation, EmptiesTextAndFileNameWithTwoRebuilds)
{
    struct ClearCase {
        const char* name;
        bool defaultExt;
        AnsiString fileName;
        int tabSizeAfter;
    };
    const ClearCase cases[] = {
        {"tab size from .pas goes back to 8", true, "MAIN.PAS", 8},
        {"tab size already 8", true, "notes.txt", 8},
        {"DefaultExt off keeps the tab size", false, "MAIN.PAS", 2},
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the box of the previous case, so that file name, tab size and column start from
        // their defaults.
        SetUp();
        // The name is set while DefaultExt is still on, which makes the tab size 2. Switching
        // DefaultExt off afterwards keeps that 2, and the third case expects it to outlive Clear.
        // In the second case notes.txt brings it back to 8 before Clear runs.
        box_->SetFileName("MAIN.PAS");
        box_->SetDefaultExt(c.defaultExt);
        box_->SetFileName(c.fileName);
        box_->SetText(ManyLines(300));
        box_->SetColumn(3);
        ASSERT_GT(box_->GetImageCount(), 1);

        EXPECT_EQ(EventsOf([&] { box_->Clear(); }), kTwoPairs);
        EXPECT_EQ(box_->GetText(), "");
        EXPECT_EQ(box_->GetFileName(), "");
        EXPECT_EQ(box_->GetPageCount(), 0);
        EXPECT_EQ(box_->GetImageCount(), 0);
        EXPECT_EQ(box_->SheetImage(1), nullptr);
        EXPECT_EQ(box_->GetTabSize(), c.tabSizeAfter);
    }
}

TEST(Destruction, ReleasesTheSheetImagesLastFirstAndFiresNothing)
{
    TSelectedPrinterRestorer printers;
    printers.SelectScripted();
    auto box = std::make_unique<TPreviewBox>(nullptr);
    // Three columns in the default single row show three sheets, provided the text fills at least
    // three pages.
    box->SetColumn(3);
    box->SetText(ManyLines(300));
    ASSERT_EQ(box->GetImageCount(), 3);

    std::vector<int> destroyed;
    for (int n = 1; n <= 3; ++n) {
        ASSERT_NE(box->SheetImage(n), nullptr);
        // Qt emits destroyed while the QObject is being destroyed, so the list records the order
        // in which the widgets go.
        QObject::connect(NativeWidget(*box->SheetImage(n)), &QObject::destroyed,
                         [&destroyed, n] { destroyed.push_back(n); });
    }
    int events = 0;
    box->SetOnPreview([&events](TObject*) { ++events; });
    box->SetOnPreviewed([&events](TObject*) { ++events; });

    // Destroyed here and not at the end of the scope, because the list and the counter are
    // declared after the box and would be gone before the handlers that refer to them.
    box.reset();
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(events, 0);
}

TEST(Construction, StartsWithTheDefaultsAndNoLayout)
{
    TSelectedPrinterRestorer printers;
    printers.SelectScripted();
    int events = 0;
    TPreviewBox box(nullptr);
    box.SetOnPreview([&events](TObject*) { ++events; });
    EXPECT_EQ(box.GetFont()->Name(), AnsiString(kGothicFaceName));
    EXPECT_EQ(box.GetFont()->Size(), 12);
    EXPECT_EQ(box.GetFont()->Style(), 0u);
    EXPECT_EQ(box.GetFont()->Height(), -16) << "a new font is meant for the 96 pixels per inch screen";
    EXPECT_TRUE(Probe::FPageStarts(box).empty());
    EXPECT_TRUE(Probe::FImages(box).empty());
    EXPECT_EQ(events, 0);
}

} // namespace
