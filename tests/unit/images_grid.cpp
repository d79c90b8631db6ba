// Sheet images on the scripted printer (A4 at 600 pixels per inch: paper 4960 × 7016, strips
// of 50 pixels, printable area 4860 × 6916 = 206 × 293 mm) with the fixed-pitch device, on the
// offscreen screen of 96 pixels per inch.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DeviceCaps.h"
#include "platform/Screen.h"
#include "platform/qt/QtControls.h"
#include "tests/support/Probe.h"
#include "tests/support/ScriptedPrinterFixture.h"
#include "tests/support/SyntheticPages.h"

namespace {

using P = TPreviewBoxProbe;

// Page p holds the one line "Pp" followed by CR LF.
void SetPages(TPreviewBox& box, int pageCount, int partition)
{
    // With one row to a page the first row of page p is numbered p. No pagination takes place, so
    // a test decides the number of pages itself.
    SetOneLinePages(box, pageCount, partition, 1);
}

// What a sheet picture draws, with the brush and pen in effect for each drawing record.
struct Drawn {
    // Tells which record the item came from and with it which of the fields below mean something.
    enum Kind { Fill, Rectangle, Picture } kind;
    // For a Picture only Left and Top are filled in, from the place it is drawn at; Right and
    // Bottom are 0 and no size.
    TRect rect;
    TBrush brush;
    TPen pen;
    // Set for a Picture only, null otherwise. It is borrowed from the metafile's record, so it
    // outlives the list of items but not the metafile.
    const TMetafile* picture = nullptr;
};

// Plays the records back in order, remembering the last brush and pen set, and adds an item for
// each record that draws. Before the first set-pen record the pen is a default TPen, which is how
// a test can tell that none was set. Records of other kinds are passed over and take no place in
// the list.
std::vector<Drawn> DrawnItems(const TMetafile& picture)
{
    std::vector<Drawn> items;
    TBrush brush;
    TPen pen;
    for (const TMetafileRecord& record : picture.Records()) {
        if (const auto* setBrush = std::get_if<TSetBrushRecord>(&record)) {
            brush = setBrush->Brush;
        } else if (const auto* setPen = std::get_if<TSetPenRecord>(&record)) {
            pen = setPen->Pen;
        } else if (const auto* fill = std::get_if<TFillRectRecord>(&record)) {
            items.push_back({Drawn::Fill, fill->Rect, brush, pen});
        } else if (const auto* rectangle = std::get_if<TRectangleRecord>(&record)) {
            items.push_back({Drawn::Rectangle, rectangle->Rect, brush, pen});
        } else if (const auto* draw = std::get_if<TDrawMetafileRecord>(&record)) {
            // The position becomes a rectangle without a size. The pointer is taken from the
            // record, which keeps the ownership.
            items.push_back({Drawn::Picture, {draw->X, draw->Y, 0, 0}, brush, pen, draw->Picture.get()});
        }
    }
    return items;
}

// The texts of the sheet recording inside sheet image n.
std::vector<AnsiString> SheetTexts(const TPreviewBox& box, int n)
{
    // Finds the nested sheet recordings in the image's picture and collects their texts in the
    // order they were recorded.
    std::vector<AnsiString> texts;
    const TImage* image = box.SheetImage(n);
    if (image == nullptr || image->Picture() == nullptr) {
        // A missing image or picture gives an empty list, so a comparison with expected texts
        // fails in the ordinary way instead of ending the program.
        return texts;
    }
    for (const Drawn& item : DrawnItems(*image->Picture())) {
        if (item.kind == Drawn::Picture && item.picture != nullptr) {
            for (const TRecordedText& text : RecordedTexts(*item.picture)) {
                texts.push_back(text.Text);
            }
        }
    }
    return texts;
}

// Draws one sheet and checks its four layers from the bottom up, then the size it is shown at,
// then a second drawing at another ratio.
TEST(DrawSheetImage, SheetPictureHasShadowPaperFrameAndSheetAndTakesItsDisplaySize)
{
    ASSERT_EQ(ScreenDeviceCaps(LOGPIXELSY), 96) << "the figures below are for a screen of 96 pixels per inch";
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 1, 1);
    // Set by hand because no grid has been laid out here: DrawSheetImage turns down an image
    // number above this count.
    P::FImageCount(box) = 1;

    box.DrawSheetImage(1, 1);
    const TImage* image = box.SheetImage(1);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->Picture(), nullptr);
    const TMetafile& picture = *image->Picture();
    EXPECT_EQ(picture.ReferenceWidth(), 4960 + 150);
    EXPECT_EQ(picture.ReferenceHeight(), 7016 + 150);

    const auto items = DrawnItems(picture);
    // Fatal on failure, as the lines below index the list up to 3.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, Drawn::Fill);
    // The shadow is the paper's size moved by 100: 100 + 4960 = 5060 and 100 + 7016 = 7116. The
    // paper, drawn after it from 50 to 5010 and 7066, leaves 50 pixels of it showing at the right
    // and the bottom.
    EXPECT_EQ(items[0].rect, (TRect{100, 100, 5060, 7116}));
    EXPECT_EQ(items[0].brush.Color, RGB(128, 128, 128));
    EXPECT_EQ(items[1].kind, Drawn::Rectangle);
    EXPECT_EQ(items[1].rect, (TRect{50, 50, 5010, 7066}));
    EXPECT_EQ(items[1].brush.Color, clWhite);
    EXPECT_EQ(items[1].pen, TPen{});
    EXPECT_EQ(items[2].kind, Drawn::Rectangle);
    // The printable area starts one strip inside the paper, 50 + 50 = 100, and is framed with a
    // dotted line.
    EXPECT_EQ(items[2].rect, (TRect{100, 100, 100 + 4860, 100 + 6916}));
    EXPECT_EQ(items[2].brush.Color, clWhite);
    EXPECT_EQ(items[2].pen.Style, TPenStyle::psDot);
    EXPECT_EQ(items[2].pen.Color, clBlack);
    EXPECT_EQ(items[3].kind, Drawn::Picture);
    // The sheet's recording is placed at the corner of the printable area, so its own coordinates
    // count from there.
    EXPECT_EQ(items[3].rect.Left, 100);
    EXPECT_EQ(items[3].rect.Top, 100);
    EXPECT_EQ(SheetTexts(box, 1), (std::vector<AnsiString>{"P1", "-1-"}));

    // Frame 5110 × 206 × 100 / 4860 = 21660 and 7166 × 293 × 100 / 6916 = 30359 hundredths of
    // a millimetre; at 96 pixels per inch 819 × 1147 pixels; at 20 percent 163 × 229.
    EXPECT_EQ(picture.Width(), 163);
    // Cut down, not rounded: 819 × 20 / 100 = 163.8 gives 163 and 1147 × 20 / 100 = 229.4 gives
    // 229. The control takes the same size as its picture.
    EXPECT_EQ(picture.Height(), 229);
    EXPECT_EQ(image->Width(), 163);
    EXPECT_EQ(image->Height(), 229);

    P::FRatio(box) = 50;
    // The ratio was written straight into the field, so the picture has to be drawn again before
    // the new size, 409 × 573, can be seen.
    box.DrawSheetImage(1, 1);
    // The same control is kept and given a new picture, so the pointer taken before the second
    // drawing can still be used for the sizes below.
    EXPECT_EQ(box.SheetImage(1), image) << "the image control is reused";
    EXPECT_EQ(image->Width(), 819 * 50 / 100);
    EXPECT_EQ(image->Height(), 1147 * 50 / 100);
}

// Tries a first page of 0 and of 4 where there are three pages, then an image number of 0 and of 2
// where the count is 1. Each pair has one value in range, so each limit is tested on its own.
TEST(DrawSheetImage, OutOfRangeCallsCreateNothing)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 3, 1);
    P::FImageCount(box) = 1;
    for (const auto& [firstPage, imageNo] : std::vector<std::pair<int, int>>{{0, 1}, {4, 1}, {1, 0}, {1, 2}}) {
        box.DrawSheetImage(firstPage, imageNo);
        // Checked after every call, before the next one could hide or add to its effect.
        EXPECT_TRUE(P::FImages(box).empty()) << firstPage << ", " << imageNo;
    }
}

// Follows the computed image size and the screen resolution it keeps. No sheet is drawn: the size
// comes from the resolutions alone.
TEST(ImageSize, ComesFromLogicalResolutionsAndCachesTheScreen)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    // -1 stands for a resolution not read yet; the first request for a width replaces it with the
    // screen's 96.
    EXPECT_EQ(P::FScreenDpiX(box), -1);
    // In whole numbers 5110 × 96 / 600 is 817 and 20 percent of it 163. The drawn image gets there
    // through millimetres and 819, so the two agree at this ratio but need not at another: 50
    // percent gives 408 here and 409 there.
    EXPECT_EQ(box.GetImageWidth(), 163) << "(5110 × 96 / 600) × 20 / 100";
    EXPECT_EQ(P::FScreenDpiX(box), 96);
    EXPECT_EQ(P::FScreenDpiY(box), -1) << "each direction is read on its own";
    EXPECT_EQ(box.GetImageHeight(), 229) << "(7166 × 96 / 600) × 20 / 100";
    EXPECT_EQ(P::FScreenDpiY(box), 96);

    // Once read, the resolution is kept for the life of the box.
    P::FScreenDpiX(box) = 120;
    // 120 is not the screen's value, so a width of 1022 × 20 / 100 = 204 shows that the kept
    // figure is used and the screen is not asked again.
    EXPECT_EQ(box.GetImageWidth(), (5110 * 120 / 600) * 20 / 100);
}

// Six sheets of one page fill a grid of 3 × 2 exactly. Each image has to stand a whole number of
// first-image widths and heights from the box's origin.
TEST(RefreshPreview, GridPlacesImagesByTheFirstImagesSize)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 6, 1);
    P::FColumn(box) = 3;
    P::FRow(box) = 2;

    box.RefreshPreview();
    ASSERT_EQ(box.GetImageCount(), 6);
    const TImage* first = box.SheetImage(1);
    ASSERT_NE(first, nullptr);
    const int w1 = first->Width();
    const int h1 = first->Height();
    // With a width or height of 0 the expected places would coincide and the comparison would
    // prove nothing.
    ASSERT_GT(w1, 0);
    ASSERT_GT(h1, 0);
    // Row by row, from left to right: image 4 is the first of the second row.
    const std::vector<TPoint> expected{{0, 0}, {w1, 0}, {2 * w1, 0}, {0, h1}, {w1, h1}, {2 * w1, h1}};
    for (int n = 1; n <= 6; ++n) {
        const TImage* image = box.SheetImage(n);
        ASSERT_NE(image, nullptr) << n;
        // Images are numbered from 1 and the list of places from 0.
        EXPECT_EQ((TPoint{image->Left(), image->Top()}), expected[n - 1]) << "image " << n;
        EXPECT_EQ(image->Parent(), &box);
    }
    // The extent of the preview comes from the computed image size, not from the controls, so this
    // also ties the two together.
    EXPECT_EQ(box.GetPreviewWidth(), 3 * box.GetImageWidth());
    EXPECT_EQ(box.GetPreviewHeight(), 2 * box.GetImageHeight());
}

// Starts in the middle of a sheet, then shrinks the grid, then removes the pages, on one and the
// same box, so that each refresh has to clear up after the one before.
TEST(RefreshPreview, StartPageInTheSecondColumnOfItsSheet)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    // Nine pages in two columns lie on sheets as 1-2, 3-4, 5-6, 7-8 and 9. Starting from page 4
    // leaves four sheets, just what a 2 × 2 grid holds.
    SetPages(box, 9, 2);
    P::FStartPage(box) = 4;
    P::FColumn(box) = 2;
    P::FRow(box) = 2;
    std::vector<std::string> events;
    std::optional<TCursor> cursorWhileDrawing;
    box.SetOnPreview([&](TObject* sender) { events.push_back(sender == &box ? "preview" : "preview from another"); });
    box.SetOnPreviewed(
        [&](TObject* sender) { events.push_back(sender == &box ? "previewed" : "previewed from another"); });
    // Text is measured only while something is drawn, so the cursor read here is the one shown
    // during the work and not before or after it.
    printer.Device().OnMeasure = [&](std::string_view) { cursorWhileDrawing = box.Cursor(); };

    box.RefreshPreview();
    EXPECT_EQ(events, (std::vector<std::string>{"preview", "previewed"}));
    EXPECT_EQ(cursorWhileDrawing, crHourGlass);
    EXPECT_EQ(box.Cursor(), crDefault);
    EXPECT_EQ(box.GetStartPage(), 4);
    EXPECT_FALSE(P::FTimeStamp(box).empty());
    ASSERT_EQ(box.GetImageCount(), 4);
    ASSERT_EQ(P::FImages(box).size(), 4u);
    // Page 3 shares the sheet but lies before the start page, so neither its text nor its number
    // is drawn.
    EXPECT_EQ(SheetTexts(box, 1), (std::vector<AnsiString>{"P4", "-4-"}));
    // The texts of both columns come first and their page numbers after them.
    EXPECT_EQ(SheetTexts(box, 2), (std::vector<AnsiString>{"P5", "P6", "-5-", "-6-"}));
    EXPECT_EQ(SheetTexts(box, 3), (std::vector<AnsiString>{"P7", "P8", "-7-", "-8-"}));
    EXPECT_EQ(SheetTexts(box, 4), (std::vector<AnsiString>{"P9", "-9-"}));
    // Page 4 sits in column 1 of its sheet: x = 406 + 2008 + 32.
    const auto& sheet1 = *DrawnItems(*box.SheetImage(1)->Picture()).back().picture;
    // The column on the left stays empty and page 4 is not moved into it. The first text of the
    // recording is "P4", at 2446.
    EXPECT_EQ(RecordedTexts(sheet1).front().X, 406 + 2008 + 32);

    // A smaller grid frees the surplus images; no pages frees them all.
    P::FRow(box) = 1;
    box.RefreshPreview();
    // One row of two columns: images 3 and 4 are gone and 1 and 2 remain.
    EXPECT_EQ(box.GetImageCount(), 2);
    EXPECT_EQ(P::FImages(box).size(), 2u);
    EXPECT_EQ(box.SheetImage(3), nullptr);

    SetPages(box, 0, 2);
    // A start page left over from an earlier text, with no page to match it.
    P::FStartPage(box) = 3;
    box.RefreshPreview();
    // The start page goes back to 1 even though there is no page 1, and the preview takes up no
    // room.
    EXPECT_EQ(box.GetStartPage(), 1);
    EXPECT_EQ(box.GetImageCount(), 0);
    EXPECT_TRUE(P::FImages(box).empty());
    EXPECT_EQ(box.GetPreviewWidth(), 0);
    EXPECT_EQ(box.GetPreviewHeight(), 0);
}

// Page 7 of 3 is replaced by page 1, and the sheet drawn has to be that of page 1, not just the
// number corrected.
TEST(RefreshPreview, StartPageOutsideThePagesFallsBackToOne)
{
    ScriptedPrinterScope printer;
    TPreviewBox box(nullptr);
    SetPages(box, 3, 1);
    P::FStartPage(box) = 7;
    P::FColumn(box) = 1;
    box.RefreshPreview();
    EXPECT_EQ(box.GetStartPage(), 1);
    EXPECT_EQ(SheetTexts(box, 1), (std::vector<AnsiString>{"P1", "-1-"}));
}

// A grid of 2 × 2 sheets, so that image 4 lies away from the box's origin in both directions.
class Forwarders : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetPages(box, 4, 1);
        P::FColumn(box) = 2;
        P::FRow(box) = 2;
        box.RefreshPreview();
        ASSERT_EQ(box.GetImageCount(), 4);
        // Image 4, borrowed from the box. It stays valid as long as no refresh drops or replaces
        // it; the tests of this fixture do not call one.
        image = P::FImages(box)[3].get();
        // Away from 0 in both directions, or box and image coordinates would be equal and a
        // missing conversion would pass. A fatal failure here keeps the test body from running.
        ASSERT_GT(image->Left(), 0);
        ASSERT_GT(image->Top(), 0);
    }

    // Declared before the box, so the scripted printer is selected before the box is built and is
    // put back only after the box is destroyed.
    ScriptedPrinterScope printer;
    TPreviewBox box{nullptr};
    TImage* image = nullptr;
    // What the handlers saw, in order, as short texts that can be compared as a whole.
    std::vector<std::string> seen;
};

// Sends mouse events to the native widget of image 4 and expects the box's handlers to get the
// same button, the box as sender and the point moved by the image's place.
TEST_F(Forwarders, MouseEventsReachTheBoxInBoxCoordinatesWithTheBoxAsSender)
{
    TObject* const boxSender = &box;
    box.SetOnMouseDown([&](TObject* sender, TMouseButton button, TShiftState, int x, int y) {
        EXPECT_EQ(sender, boxSender);
        EXPECT_EQ(button, TMouseButton::mbRight);
        seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
    });
    box.SetOnMouseUp([&](TObject* sender, TMouseButton, TShiftState, int x, int y) {
        EXPECT_EQ(sender, boxSender);
        seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    });
    box.SetOnMouseMove([&](TObject* sender, TShiftState, int x, int y) {
        EXPECT_EQ(sender, boxSender);
        seen.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    });
    QWidget* widget = NativeWidget(*image);
    ASSERT_NE(widget, nullptr);
    QTest::mousePress(widget, Qt::RightButton, Qt::NoModifier, QPoint(10, 20));
    // Released at another point than it was pressed, so the coordinates of the release cannot be
    // those remembered from the press.
    QTest::mouseRelease(widget, Qt::RightButton, Qt::NoModifier, QPoint(12, 22));

    const int left = image->Left();
    const int top = image->Top();
    ASSERT_FALSE(seen.empty());
    // The image's Left and Top are added to the point: 10,20 in the image is 10 + left, 20 + top
    // in the box. Looking only at the first and last entries leaves room for moves between them.
    EXPECT_EQ(seen.front(), "down " + std::to_string(10 + left) + "," + std::to_string(20 + top));
    EXPECT_EQ(seen.back(), "up " + std::to_string(12 + left) + "," + std::to_string(22 + top));
}

TEST_F(Forwarders, ClicksReachTheBox)
{
    TObject* const boxSender = &box;
    box.SetOnClick([&](TObject* sender) { seen.push_back(sender == boxSender ? "click" : "click from another"); });
    box.SetOnDblClick([&](TObject* sender) { seen.push_back(sender == boxSender ? "double" : "double from another"); });
    QTest::mouseClick(NativeWidget(*image), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Qt's simulated double click also sends ordinary presses and releases, which may add clicks.
    // The checks below therefore look only at the first and the last entry.
    QTest::mouseDClick(NativeWidget(*image), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "click");
    EXPECT_EQ(seen.back(), "double");
}

// Raises the drag and dock events on the image directly, without the mouse, and checks the sender,
// the other object, the coordinates and the values that travel back to the caller.
TEST_F(Forwarders, DragAndDockEventsReachTheBox)
{
    TObject* const boxSender = &box;
    TDragObject source;
    TDragObject supplied;
    const int left = image->Left();
    const int top = image->Top();
    auto at = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };

    EXPECT_FALSE(image->RaiseDragOver(&source, 1, 2, TDragState::dsDragMove)) << "the box has no OnDragOver";
    box.SetOnDragOver([&](TObject* sender, TObject* from, int x, int y, TDragState state, bool& accept) {
        EXPECT_EQ(sender, boxSender);
        EXPECT_EQ(from, &source);
        EXPECT_EQ(state, TDragState::dsDragEnter);
        seen.push_back("over " + at(x, y));
        // The x that arrives is 1 + left, far below 1000 at the default image size, so the handler
        // refuses.
        accept = x > 1000;
    });
    EXPECT_FALSE(image->RaiseDragOver(&source, 1, 2, TDragState::dsDragEnter)) << "the handler refuses";
    // This handler does not touch its last argument, so the answer is the value it started with.
    // It records nothing either, which is why "over" appears once in the final list.
    box.SetOnDragOver([&](TObject*, TObject*, int, int, TDragState, bool&) {});
    EXPECT_TRUE(image->RaiseDragOver(&source, 1, 2, TDragState::dsDragEnter)) << "a handler accepts by default";

    box.SetOnDragDrop([&](TObject* sender, TObject* from, int x, int y) {
        EXPECT_EQ(sender, boxSender);
        EXPECT_EQ(from, &source);
        seen.push_back("drop " + at(x, y));
    });
    box.SetOnEndDock([&](TObject* sender, TObject* target, int x, int y) {
        EXPECT_EQ(sender, boxSender);
        EXPECT_EQ(target, &source);
        seen.push_back("end dock " + at(x, y));
    });
    box.SetOnEndDrag([&](TObject* sender, TObject* target, int x, int y) {
        EXPECT_EQ(sender, boxSender);
        EXPECT_EQ(target, &source);
        seen.push_back("end drag " + at(x, y));
    });
    box.SetOnStartDock([&](TObject* sender, TDragObject*& dragObject) {
        EXPECT_EQ(sender, boxSender);
        // The parameter is a reference to the caller's pointer; writing to it is how the box's
        // handler supplies a drag object through the image.
        dragObject = &supplied;
        seen.push_back("start dock");
    });
    box.SetOnStartDrag([&](TObject* sender, TDragObject*& dragObject) {
        EXPECT_EQ(sender, boxSender);
        dragObject = &supplied;
        seen.push_back("start drag");
    });
    // Each event gets a point of its own, so coordinates mixed up between two events would show in
    // the list.
    image->RaiseDragDrop(&source, 3, 4);
    image->RaiseEndDock(&source, 5, 6);
    image->RaiseEndDrag(&source, 7, 8);
    // Null at first, so the comparison at the end can hold only if the handler's value came back.
    TDragObject* dockObject = nullptr;
    image->RaiseStartDock(dockObject);
    TDragObject* dragObject = nullptr;
    image->RaiseStartDrag(dragObject);

    EXPECT_EQ(seen, (std::vector<std::string>{"over " + at(1 + left, 2 + top), "drop " + at(3 + left, 4 + top),
                                              "end dock " + at(5 + left, 6 + top), "end drag " + at(7 + left, 8 + top),
                                              "start dock", "start drag"}));
    EXPECT_EQ(dockObject, &supplied) << "the drag object comes back by reference";
    EXPECT_EQ(dragObject, &supplied);
}

// A descendant's own forwarder receives the image's events, with the image as sender.
class TRecordingPreviewBox : public TPreviewBox {
public:
    using TPreviewBox::TPreviewBox;
    // The senders as the override received them, in order of arrival.
    std::vector<const TObject*> mouseDownSenders;

protected:
    // Takes the place of the box's own forwarding and does not call it, so the event goes no
    // further than this list.
    void ImageMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int) override
    {
        mouseDownSenders.push_back(Sender);
    }
};

// The box has a mouse-down handler as well. The override has to receive the event with the image
// as sender, and the handler must stay silent, since passing the event on is the work of the
// method that was overridden.
TEST(ForwarderOverride, DescendantReceivesTheImageAsSender)
{
    ScriptedPrinterScope printer;
    TRecordingPreviewBox box(nullptr);
    SetPages(box, 1, 1);
    box.RefreshPreview();
    const TImage* image = box.SheetImage(1);
    ASSERT_NE(image, nullptr);
    bool boxHandlerRan = false;
    box.SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) { boxHandlerRan = true; });
    QTest::mousePress(NativeWidget(*image), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_EQ(box.mouseDownSenders, (std::vector<const TObject*>{image}));
    EXPECT_FALSE(boxHandlerRan);
}

} // namespace
