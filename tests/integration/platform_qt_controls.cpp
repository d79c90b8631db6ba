// The scroll box and image controls over Qt widgets: Qt mouse input arrives as the
// controls' own events in the order Windows raises them, the scroll range follows the
// children, and an image shows (a copy of) its picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Metafile.h"
#include "platform/ScriptedPrinter.h"
#include "platform/qt/QtControls.h"

namespace {

// Every event a control raises, as text: "MouseDown(L,shift,x,y)" and so on.
struct EventLog {
    // `entries` and `senders` run in step: `Add` appends to both, so index i of each describes the
    // same event.
    std::vector<std::string> entries;
    std::vector<TObject*> senders;

    // Any button that is neither left nor right is logged as "M".
    static std::string Button(TMouseButton button)
    {
        return button == TMouseButton::mbLeft ? "L" : button == TMouseButton::mbRight ? "R" : "M";
    }
    // The flags are named in the order of the table, however the set was put together, so a test
    // can compare plain text: ssRight with ssCtrl gives "Ctrl+Right", and an empty set gives "-".
    static std::string Shift(TShiftState shift)
    {
        std::string text;
        const std::pair<TShiftState, const char*> names[] = {
            {ssShift, "Shift"}, {ssAlt, "Alt"},       {ssCtrl, "Ctrl"},    {ssLeft, "Left"},
            {ssRight, "Right"}, {ssMiddle, "Middle"}, {ssDouble, "Double"}};
        for (const auto& [flag, name] : names) {
            if (shift & flag) {
                text += text.empty() ? name : std::string("+") + name;
            }
        }
        return text.empty() ? "-" : text;
    }

    // The handlers keep a pointer to this log, so it must stay at its address and be alive
    // whenever the control raises an event. The event's values are turned into text as it arrives,
    // so `entries` holds the order in which the handlers ran.
    void Attach(TControl& control)
    {
        control.SetOnClick([this](TObject* sender) { Add(sender, "Click"); });
        control.SetOnDblClick([this](TObject* sender) { Add(sender, "DblClick"); });
        control.SetOnMouseDown([this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
            Add(sender, "MouseDown(" + Button(button) + "," + Shift(shift) + "," + std::to_string(x) + "," +
                            std::to_string(y) + ")");
        });
        control.SetOnMouseUp([this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
            Add(sender, "MouseUp(" + Button(button) + "," + Shift(shift) + "," + std::to_string(x) + "," +
                            std::to_string(y) + ")");
        });
        control.SetOnMouseMove([this](TObject* sender, TShiftState shift, int x, int y) {
            Add(sender, "MouseMove(" + Shift(shift) + "," + std::to_string(x) + "," + std::to_string(y) + ")");
        });
    }

    void Add(TObject* sender, std::string entry)
    {
        senders.push_back(sender);
        entries.push_back(std::move(entry));
    }
};

// A picture of `width` × `height` screen pixels filled with one colour.
TMetafile FilledPicture(TColor color, int width, int height)
{
    TScriptedPrinter reference;
    TMetafile picture;
    picture.SetSize(1000, 500);
    {
        // The canvas lives in this inner block so that it is gone before the picture gets its
        // display size and is returned; it refers to both locals, `picture` and `reference`.
        TMetafileCanvas canvas(picture, reference);
        canvas.Brush().Color = color;
        canvas.FillRect(TRect{0, 0, 1000, 500});
    }
    // The display size is set apart from the 1000 × 500 drawing area: the fill covers that whole
    // area, so the colour reaches every edge at whatever size the picture is shown.
    picture.SetWidth(width);
    picture.SetHeight(height);
    return picture;
}

// A left-button event as the platform delivers it, with its time stamp in milliseconds.
struct LeftButtonEvent {
    QEvent::Type type;
    quint64 timestamp;
};

// Sends the events straight to the widget, one after another and synchronously, so the test alone
// decides their types and times. Nothing waits in real time, and Qt does not turn two quick
// presses into a double click by itself here.
void Deliver(QWidget& widget, QPoint position, std::initializer_list<LeftButtonEvent> events)
{
    for (const LeftButtonEvent& item : events) {
        // Qt's `buttons()` gives the state after the event: a released button is no longer among
        // those held, a pressed or double-clicked one already is.
        const Qt::MouseButtons held = item.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(item.type, QPointF(position), QPointF(widget.mapToGlobal(position)), Qt::LeftButton, held,
                          Qt::NoModifier);
        // The QMouseEvent constructor used here takes no time stamp, so it is set before sending;
        // the quick and the slow second press in the tests below differ by it.
        event.setTimestamp(item.timestamp);
        QApplication::sendEvent(&widget, &event);
    }
}

// A shown box of 400 × 300 with one image at (30, 40), 120 × 80 in size. The image's far corner is
// therefore at (150, 120), which the scroll range tests count on. Only the image is attached to
// `log_`; a test that wants the box's events attaches a log of its own.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NativeWidget(box_)->resize(400, 300);
        NativeWidget(box_)->show();
        // Painting and grabbing need a window that is on screen. A failed ASSERT in SetUp also
        // keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(NativeWidget(box_)));
        image_ = std::make_unique<TImage>(nullptr);
        image_->SetParent(&box_);
        image_->SetBounds(30, 40, 120, 80);
        log_.Attach(*image_);
    }

    QWidget& ImageWidget() { return *NativeWidget(*image_); }

    // Members are destroyed in reverse order, so the image goes while its parent box still exists.
    TScrollBox box_{nullptr};
    std::unique_ptr<TImage> image_;
    EventLog log_;
};

} // namespace

// The pressed button counts as held in its own MouseDown and no longer in its MouseUp:
// "Shift+Left", then "Shift". Click follows the MouseUp of the left button, even though the mouse
// moved by a pixel in between; the right button's pair ends without one.
TEST_F(ControlsTest, PressAndReleaseOnAnImageRaiseItsEventsWithTheImageAsSender)
{
    QTest::mousePress(&ImageWidget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
    QTest::mouseRelease(&ImageWidget(), Qt::LeftButton, Qt::ShiftModifier, QPoint(6, 8));
    QTest::mousePress(&ImageWidget(), Qt::RightButton, Qt::ControlModifier, QPoint(10, 11));
    QTest::mouseRelease(&ImageWidget(), Qt::RightButton, Qt::ControlModifier, QPoint(10, 11));
    const std::vector<std::string> expected = {
        "MouseDown(L,Shift+Left,5,7)",   "MouseUp(L,Shift,6,8)",  "Click",
        "MouseDown(R,Ctrl+Right,10,11)", "MouseUp(R,Ctrl,10,11)",
    };
    EXPECT_EQ(log_.entries, expected);
    for (TObject* sender : log_.senders) {
        EXPECT_EQ(sender, image_.get());
    }
}

TEST_F(ControlsTest, ReleaseOutsideTheImageIsNoClick)
{
    QTest::mousePress(&ImageWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    // x = 125 is past the image's width of 120. The release still reaches the image, with the
    // position relative to it, but raises no Click.
    QTest::mouseRelease(&ImageWidget(), Qt::LeftButton, {}, QPoint(125, 5));
    const std::vector<std::string> expected = {"MouseDown(L,Left,5,5)", "MouseUp(L,-,125,5)"};
    EXPECT_EQ(log_.entries, expected);
}

TEST_F(ControlsTest, DoubleClickRaisesDblClickThenTheSecondPressWithDouble)
{
    // The events of a real double click on Qt 6: press, release, press, double click, release,
    // the second press and the double click with the same time stamp.
    // A third quick press starts anew.
    Deliver(ImageWidget(), QPoint(20, 30),
            {{QEvent::MouseButtonPress, 100000},
             {QEvent::MouseButtonRelease, 100040},
             {QEvent::MouseButtonPress, 100120},
             {QEvent::MouseButtonDblClick, 100120},
             {QEvent::MouseButtonRelease, 100160},
             {QEvent::MouseButtonPress, 100200},
             {QEvent::MouseButtonRelease, 100240}});
    // The second press at 100120, 120 ms after the first, must not be logged as a plain MouseDown:
    // the double click event raises DblClick first and then that press, marked Double. The release
    // at 100160 brings no second Click. The press at 100200 comes just 80 ms later, yet is plain
    // again and its release clicks.
    const std::vector<std::string> expected = {
        "MouseDown(L,Left,20,30)",
        "MouseUp(L,-,20,30)",
        "Click",
        "DblClick",
        "MouseDown(L,Left+Double,20,30)",
        "MouseUp(L,-,20,30)",
        "MouseDown(L,Left,20,30)",
        "MouseUp(L,-,20,30)",
        "Click",
    };
    EXPECT_EQ(log_.entries, expected);
}

TEST_F(ControlsTest, ADoubleClickEventWithoutItsPressStillRaisesThePress)
{
    // On a widget, QTest sends the double click event alone, with no press before it. Both entries
    // come from that one event, in the same order as in a real double click.
    QTest::mouseDClick(&ImageWidget(), Qt::LeftButton, {}, QPoint(3, 4));
    const std::vector<std::string> expected = {"DblClick", "MouseDown(L,Left+Double,3,4)"};
    EXPECT_EQ(log_.entries, expected);
}

TEST_F(ControlsTest, SlowSecondPressIsASinglePress)
{
    // The presses are 5000 ms apart, against 120 ms in the double click above. The second
    // MouseDown has to be raised on its own event, since neither a release nor a double click
    // follows that could bring it out.
    Deliver(
        ImageWidget(), QPoint(20, 30),
        {{QEvent::MouseButtonPress, 200000}, {QEvent::MouseButtonRelease, 200040}, {QEvent::MouseButtonPress, 205000}});
    const std::vector<std::string> expected = {"MouseDown(L,Left,20,30)", "MouseUp(L,-,20,30)", "Click",
                                               "MouseDown(L,Left,20,30)"};
    EXPECT_EQ(log_.entries, expected);
}

TEST_F(ControlsTest, MouseMovesArriveWithTheButtonsHeld)
{
    // Sent directly: QTest's own moves report a held button of an earlier press.
    const struct {
        QPoint position;
        Qt::MouseButtons held;
        Qt::KeyboardModifiers modifiers;
    } moves[] = {
        {QPoint(12, 13), Qt::NoButton, Qt::NoModifier},
        {QPoint(14, 15), Qt::RightButton | Qt::MiddleButton, Qt::AltModifier},
    };
    for (const auto& move : moves) {
        // A move is caused by no button, so `button()` is NoButton, and the held ones travel in
        // `buttons()`, from which the shift state's Right and Middle come.
        QMouseEvent event(QEvent::MouseMove, QPointF(move.position), QPointF(ImageWidget().mapToGlobal(move.position)),
                          Qt::NoButton, move.held, move.modifiers);
        QApplication::sendEvent(&ImageWidget(), &event);
    }
    const std::vector<std::string> expected = {"MouseMove(-,12,13)", "MouseMove(Alt+Right+Middle,14,15)"};
    EXPECT_EQ(log_.entries, expected);
    EXPECT_EQ(log_.senders.back(), image_.get());
}

TEST_F(ControlsTest, PressesBesideTheImagesAreTheBoxsOwn)
{
    EventLog boxLog;
    boxLog.Attach(box_);
    // Mouse input on a scroll area lands on its viewport, not on the area widget. With nothing
    // scrolled, (250, 200) lies outside the image, which ends at (150, 120).
    QWidget* viewport = static_cast<QScrollArea*>(NativeWidget(box_))->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(250, 200));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(250, 200));
    QTest::mousePress(&ImageWidget(), Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(&ImageWidget(), Qt::LeftButton, {}, QPoint(1, 1));
    // Compared after the image was pressed too: Qt hands an ignored mouse event on to the parent
    // widget, so a fourth entry here would mean that the image's press leaked through to the box.
    const std::vector<std::string> expectedBox = {"MouseDown(L,Left,250,200)", "MouseUp(L,-,250,200)", "Click"};
    EXPECT_EQ(boxLog.entries, expectedBox);
    for (TObject* sender : boxLog.senders) {
        EXPECT_EQ(sender, &box_);
    }
    const std::vector<std::string> expectedImage = {"MouseDown(L,Left,1,1)", "MouseUp(L,-,1,1)", "Click"};
    EXPECT_EQ(log_.entries, expectedImage);
}

TEST(ControlsDragOver, AcceptIsFalseWithoutAHandlerElseTheHandlersAnswer)
{
    TImage image(nullptr);
    TObject source;
    EXPECT_FALSE(image.RaiseDragOver(&source, 1, 2, TDragState::dsDragEnter));

    bool acceptSeen = false;
    TObject* senderSeen = nullptr;
    // `acceptSeen` starts as false, so finding it true shows that the control presets `accept` to
    // true before calling the handler. This handler leaves it alone, and the answer is then true.
    image.SetOnDragOver([&](TObject* sender, TObject*, int, int, TDragState, bool& accept) {
        acceptSeen = accept;
        senderSeen = sender;
    });
    EXPECT_TRUE(image.RaiseDragOver(&source, 1, 2, TDragState::dsDragMove));
    EXPECT_TRUE(acceptSeen);
    EXPECT_EQ(senderSeen, &image);

    image.SetOnDragOver([](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = false; });
    EXPECT_FALSE(image.RaiseDragOver(&source, 1, 2, TDragState::dsDragLeave));
}

TEST(ControlsDragAndDock, RaisedEventsReachTheirHandlersWithTheControlAsSender)
{
    TScrollBox box(nullptr);
    std::vector<std::string> seen;
    TDragObject supplied;
    box.SetOnDragDrop([&](TObject* sender, TObject*, int x, int y) {
        seen.push_back("DragDrop " + std::to_string(x) + "," + std::to_string(y) + (sender == &box ? " box" : ""));
    });
    box.SetOnStartDrag([&](TObject* sender, TDragObject*& dragObject) {
        dragObject = &supplied;
        seen.push_back(std::string("StartDrag") + (sender == &box ? " box" : ""));
    });
    box.SetOnEndDock([&](TObject* sender, TObject*, int x, int y) {
        seen.push_back("EndDock " + std::to_string(x) + "," + std::to_string(y) + (sender == &box ? " box" : ""));
    });
    TObject source;
    box.RaiseDragDrop(&source, 3, 4);
    TDragObject* dragObject = nullptr;
    box.RaiseStartDrag(dragObject);
    box.RaiseEndDock(&source, 5, 6);
    // No handler is set for this event, so it adds nothing to `seen` and leaves `dragObject`
    // pointing at what the StartDrag handler supplied through its reference.
    box.RaiseStartDock(dragObject);
    const std::vector<std::string> expected = {"DragDrop 3,4 box", "StartDrag box", "EndDock 5,6 box"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(dragObject, &supplied);
}

TEST_F(ControlsTest, AutoSizeTakesThePicturesDisplaySize)
{
    image_->SetAutoSize(true);
    image_->SetPicture(FilledPicture(clWhite, 210, 297));
    EXPECT_EQ(image_->Width(), 210);
    EXPECT_EQ(image_->Height(), 297);
    EXPECT_EQ(image_->Left(), 30);
    EXPECT_EQ(image_->Top(), 40);

    // Without AutoSize the bounds win: the same 210 × 297 picture leaves the control at 50 × 60.
    TImage fixed(nullptr);
    fixed.SetBounds(0, 0, 50, 60);
    fixed.SetPicture(FilledPicture(clWhite, 210, 297));
    EXPECT_EQ(fixed.Width(), 50);
    EXPECT_EQ(fixed.Height(), 60);
}

TEST_F(ControlsTest, TheImageKeepsItsOwnCopyAndShowsTheCurrentPicture)
{
    TMetafile red = FilledPicture(RGB(255, 0, 0), 120, 80);
    image_->SetPicture(red);
    // Overwriting the caller's picture after handing it over must not change what is shown. The
    // pixel at (60, 40) is the middle of the 120 × 80 image, away from any edge.
    red = FilledPicture(RGB(0, 255, 0), 120, 80);
    EXPECT_EQ(ImageWidget().grab().toImage().pixelColor(60, 40), QColor(255, 0, 0));

    // A new picture of the same size must not show the old rendering.
    image_->SetPicture(FilledPicture(RGB(0, 0, 255), 120, 80));
    EXPECT_EQ(ImageWidget().grab().toImage().pixelColor(60, 40), QColor(0, 0, 255));

    image_->ClearPicture();
    EXPECT_EQ(image_->Picture(), nullptr);
    EXPECT_NE(ImageWidget().grab().toImage().pixelColor(60, 40), QColor(0, 0, 255));
}

TEST_F(ControlsTest, ScrollRangeTakesInEveryChildAndPositionsAreTheScrollBars)
{
    TImage far(nullptr);
    far.SetParent(&box_);
    far.SetBounds(900, 1200, 100, 100);
    // The client widget reaches from the origin to the furthest child corner: 900 + 100 = 1000 and
    // 1200 + 100 = 1300. In a box of 400 × 300 that leaves at least 600 to scroll across and 1000
    // down, so the positions 300 and 500 below are not clamped.
    EXPECT_EQ(ClientWidget(box_)->size(), QSize(1000, 1300));

    box_.SetVertScrollPosition(500);
    box_.SetHorzScrollPosition(300);
    auto* area = static_cast<QScrollArea*>(NativeWidget(box_));
    EXPECT_EQ(area->verticalScrollBar()->value(), 500);
    EXPECT_EQ(box_.VertScrollPosition(), 500);
    EXPECT_EQ(box_.HorzScrollPosition(), 300);

    // `far` is still alive but no longer a child, so the range falls back to the fixture's image:
    // 30 + 120 = 150 and 40 + 80 = 120, smaller than the box itself.
    far.SetParent(nullptr);
    EXPECT_EQ(ClientWidget(box_)->size(), QSize(150, 120));
}

TEST_F(ControlsTest, ShrinksWhenAChildGoesAway)
{
    {
        TImage far(nullptr);
        far.SetParent(&box_);
        far.SetBounds(500, 600, 10, 10);
        EXPECT_EQ(ClientWidget(box_)->size(), QSize(510, 610));
    }
    // Here the child is destroyed instead of detached; its destructor alone has to take it out of
    // the range.
    EXPECT_EQ(ClientWidget(box_)->size(), QSize(150, 120));
}

TEST_F(ControlsTest, CursorAndHint)
{
    box_.SetCursor(crHourGlass);
    EXPECT_EQ(box_.Cursor(), crHourGlass);
    EXPECT_EQ(NativeWidget(box_)->cursor().shape(), Qt::WaitCursor);
    box_.SetCursor(crDefault);
    EXPECT_EQ(box_.Cursor(), crDefault);
    EXPECT_EQ(NativeWidget(box_)->cursor().shape(), Qt::ArrowCursor);

    // The hint is a UTF-8 string: it reads back unchanged, and the tool tip must be decoded as
    // UTF-8 for the Japanese text and the dash to match.
    image_->SetHint("ページ 1 – 2");
    EXPECT_EQ(image_->Hint(), "ページ 1 – 2");
    EXPECT_EQ(ImageWidget().toolTip(), QString::fromUtf8("ページ 1 – 2"));
}

namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // False lets the event go on to the widget, so counting does not stop the painting.
        return false;
    }
};

} // namespace

TEST_F(ControlsTest, UpdateRepaintsTheChildrenAtOnce)
{
    // Paints still pending from SetUp are worked off before the counter is installed; otherwise
    // they would be counted as well.
    QApplication::processEvents();
    PaintCounter counter;
    ImageWidget().installEventFilter(&counter);
    image_->SetPicture(FilledPicture(RGB(255, 0, 0), 120, 80));
    // Setting a picture only schedules a repaint. `Update` on the box then has to paint the child
    // before it returns, as no event loop runs in between.
    EXPECT_EQ(counter.paints, 0);
    box_.Update();
    EXPECT_GE(counter.paints, 1);
}

TEST(ControlsLifetime, AnImageOutlivingItsBoxLosesOnlyItsWidget)
{
    auto box = std::make_unique<TScrollBox>(nullptr);
    TImage image(nullptr);
    image.SetParent(box.get());
    image.SetBounds(1, 2, 30, 40);
    box.reset();
    // Destroying the box takes the image's widget with it, so the image must drop its pointer. The
    // setters after this work without a widget, and the bounds are kept in the control itself.
    EXPECT_EQ(NativeWidget(image), nullptr);
    image.SetPicture(FilledPicture(clWhite, 10, 10));
    image.SetBounds(5, 6, 7, 8);
    EXPECT_EQ(image.Left(), 5);
    EXPECT_EQ(image.Width(), 7);
}
