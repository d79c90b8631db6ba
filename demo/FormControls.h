// The demo window's own controls over Qt widgets, each also a TObject so that a handler
// receives its control as Sender: push button, raised panel that reports mouse presses,
// and the up-down half of a spin control.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "platform/Types.h"

class QToolButton;

class TButton : public QPushButton, public TObject {
public:
    TButton(const QString& caption, QWidget* parent);

    // Raised after a completed click (mouse release inside, space or return).
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

private:
    TNotifyEvent onClick_;
};

// A raised panel with its caption centred. Every press is raised with its button, including
// the second press of a double click; X and Y are in the panel's own pixels.
class TPressPanel : public QLabel, public TObject {
public:
    TPressPanel(const QString& caption, QWidget* parent);

    void SetOnMouseDown(TMouseEvent handler) { onMouseDown_ = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RaiseMouseDown(QMouseEvent* event, TShiftState extraShift);

    TMouseEvent onMouseDown_;
};

// Direction of an up-down change: btNext when the position grew, btPrev when it shrank.
enum class TUDBtnType { btNext, btPrev };
// The step a direction stands for: +1 for btNext, -1 for btPrev.
constexpr int PositionStep(TUDBtnType direction)
{
    return direction == TUDBtnType::btNext ? 1 : -1;
}
using TUDClickEvent = std::function<void(TObject* Sender, TUDBtnType Button)>;
// A number typed into the edit field and confirmed, already within the control's range.
using TUDTypedEvent = std::function<void(TObject* Sender, int Value)>;

// The arrows of a spin control. Steps of 1 within Min..Max without wrapping around; the
// Up and Down keys step it while its associated edit field has the focus. After every change
// the position is written into the edit field as a decimal number and OnClick is raised;
// a step that would pass an end of the range changes nothing and raises nothing. A number
// typed into the edit field becomes the position when Enter is pressed or the field is left,
// clamped to the range, and raises OnTyped with it; text that is no number gives the field
// the position back.
class TUpDown : public QWidget, public TObject {
public:
    TUpDown(int minimum, int maximum, int position, QWidget* parent);
    ~TUpDown() override;

    int Min() const { return min_; }
    int Max() const { return max_; }
    int Position() const { return position_; }
    // Sets the position without an event (clamped to the range); the edit field follows.
    void SetPosition(int position);

    // The edit field this control steps and writes its position into.
    void SetAssociate(QLineEdit* edit);
    QLineEdit* Associate() const { return associate_; }

    void SetOnClick(TUDClickEvent handler) { onClick_ = std::move(handler); }
    void SetOnTyped(TUDTypedEvent handler) { onTyped_ = std::move(handler); }

    // One step as a press on an arrow does it: +1 for btNext, −1 for btPrev.
    void Step(TUDBtnType direction);

    QToolButton* UpArrow() const { return up_.get(); }
    QToolButton* DownArrow() const { return down_.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void WritePosition();
    void TakeTypedNumber();

    int min_;
    int max_;
    int position_;
    QPointer<QLineEdit> associate_;
    // Child widgets, released before the QWidget base would delete them.
    std::unique_ptr<QToolButton> up_;
    std::unique_ptr<QToolButton> down_;
    TUDClickEvent onClick_;
    TUDTypedEvent onTyped_;
};
