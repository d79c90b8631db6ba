// The demo window's own controls: the up-down half of a spin control and the press panel.
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

#include "demo/FormControls.h"

namespace {

// One event as the handler received it; positionSeen is read inside the handler, so it shows
// whether the position had already moved by then.
struct Change {
    TObject* sender;
    TUDBtnType direction;
    int positionSeen;
};

class UpDownTest : public ::testing::Test {
protected:
    // Returns void because the ASSERT macros need that. The two widgets sit side by side: the edit
    // is 33 wide and the up-down starts at x = 33.
    void Make(int minimum, int maximum, int position)
    {
        edit = std::make_unique<QLineEdit>(&host);
        edit->setGeometry(0, 0, 33, 20);
        upDown = std::make_unique<TUpDown>(minimum, maximum, position, &host);
        upDown->setGeometry(33, 0, 15, 20);
        upDown->SetAssociate(edit.get());
        upDown->SetOnClick([this](TObject* sender, TUDBtnType direction) {
            changes.push_back({sender, direction, upDown->Position()});
        });
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // Declared before its child widgets, so it is destroyed after them. Each child then leaves its
    // parent first; in the other order the host would delete them and the unique_ptrs would do so
    // again.
    QWidget host;
    std::unique_ptr<QLineEdit> edit;
    std::unique_ptr<TUpDown> upDown;
    std::vector<Change> changes;
};

TEST_F(UpDownTest, ArrowsStepByOneAndWriteThePositionIntoTheEdit)
{
    Make(-8, 8, 0);
    // No arrow has been pressed yet: the text comes from the set-up in Make alone.
    EXPECT_EQ(edit->text(), "0");

    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    QTest::mouseClick(upDown->DownArrow(), Qt::LeftButton);
    // 0 + 1 + 1 - 1 = 1, with one event for each step.
    EXPECT_EQ(upDown->Position(), 1);
    EXPECT_EQ(edit->text(), "1");
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].direction, TUDBtnType::btNext);
    EXPECT_EQ(changes[1].direction, TUDBtnType::btNext);
    EXPECT_EQ(changes[2].direction, TUDBtnType::btPrev);
    EXPECT_EQ(changes[0].sender, static_cast<TObject*>(upDown.get()));
    // The event comes after the change: handlers read the new position.
    EXPECT_EQ(changes[0].positionSeen, 1);
    EXPECT_EQ(changes[1].positionSeen, 2);
    EXPECT_EQ(changes[2].positionSeen, 1);
}

TEST_F(UpDownTest, ArrowKeysOnTheEditStepItAndOtherKeysStillType)
{
    Make(1, 256, 1);
    edit->setFocus();
    QTest::keyClick(edit.get(), Qt::Key_Up);
    QTest::keyClick(edit.get(), Qt::Key_Up);
    QTest::keyClick(edit.get(), Qt::Key_Down);
    // The keys go to the edit, yet they step the up-down: 1 + 1 + 1 - 1 = 2.
    EXPECT_EQ(upDown->Position(), 2);
    EXPECT_EQ(edit->text(), "2");
    EXPECT_EQ(changes.size(), 3u);

    // The digit lands after the "2" and changes the text only; the position keeps its value and no
    // event is raised.
    QTest::keyClick(edit.get(), Qt::Key_7);
    EXPECT_EQ(edit->text(), "27");
    EXPECT_EQ(upDown->Position(), 2);
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(UpDownTest, NoWrapAroundAndNoEventAtTheEndsOfTheRange)
{
    // One step below the maximum: the first click reaches 8, and the second click and the Up key
    // find the range used up, so three inputs give a single event.
    Make(-8, 8, 7);
    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    QTest::mouseClick(upDown->UpArrow(), Qt::LeftButton);
    edit->setFocus();
    QTest::keyClick(edit.get(), Qt::Key_Up);
    EXPECT_EQ(upDown->Position(), 8);
    EXPECT_EQ(edit->text(), "8");
    EXPECT_EQ(changes.size(), 1u);

    upDown->SetPosition(-7);
    EXPECT_EQ(edit->text(), "-7");
    EXPECT_EQ(changes.size(), 1u) << "setting the position is no change event";
    // From -7 the first click reaches -8 and the second changes nothing, so the count grows from 1
    // to 2.
    QTest::mouseClick(upDown->DownArrow(), Qt::LeftButton);
    QTest::mouseClick(upDown->DownArrow(), Qt::LeftButton);
    EXPECT_EQ(upDown->Position(), -8);
    EXPECT_EQ(changes.size(), 2u);
}

TEST(PressPanelTest, RaisesEveryPressWithItsButtonIncludingTheSecondOfADoubleClick)
{
    QWidget host;
    TPressPanel panel(QString::fromUtf8("列の数"), &host);
    panel.setGeometry(10, 10, 57, 19);
    // Keeps all the handler's arguments, so that the order of the presses and the details of each
    // can be checked after the input is done.
    struct Press {
        TObject* sender;
        TMouseButton button;
        TShiftState shift;
        int x;
        int y;
    };
    std::vector<Press> presses;
    panel.SetOnMouseDown([&](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
        presses.push_back({sender, button, shift, x, y});
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // Each click has its own button and point, so mixed-up arguments would show. The points are
    // relative to the panel: (5, 6) is expected back as it is, without the panel's own offset of
    // (10, 10).
    QTest::mouseClick(&panel, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 8));
    QTest::mouseClick(&panel, Qt::MiddleButton, Qt::NoModifier, QPoint(1, 2));
    // Through the window, as the window system delivers it: press, release, press, release;
    // the widget receives the second press as a double-click event.
    QTest::mouseDClick(host.windowHandle(), Qt::RightButton, Qt::NoModifier, panel.pos() + QPoint(3, 4));

    // Stops the test before the first three entries are indexed; the exact count, three clicks
    // plus two presses, is checked further down.
    ASSERT_GE(presses.size(), 3u);
    EXPECT_EQ(presses[0].sender, static_cast<TObject*>(&panel));
    EXPECT_EQ(presses[0].button, TMouseButton::mbRight);
    EXPECT_EQ(presses[0].x, 5);
    EXPECT_EQ(presses[0].y, 6);
    EXPECT_EQ(presses[1].button, TMouseButton::mbLeft);
    // Only the one bit is tested, since the state may carry others besides it.
    EXPECT_TRUE(presses[1].shift & ssShift);
    EXPECT_EQ(presses[2].button, TMouseButton::mbMiddle);
    // Each of the two presses of the double click is raised once.
    ASSERT_EQ(presses.size(), 5u);
    EXPECT_EQ(presses[3].button, TMouseButton::mbRight);
    EXPECT_EQ(presses[4].button, TMouseButton::mbRight);
    // Only the second press of the pair carries the double mark; the first cannot be told from a
    // single click.
    EXPECT_FALSE(presses[3].shift & ssDouble);
    EXPECT_TRUE(presses[4].shift & ssDouble);
}

} // namespace
