/*
 * Turns Qt widget signals and events into handler calls that pass the control itself as sender.
 * The up-down control keeps one clamped position, and both arrow clicks and the Up and Down keys
 * caught by its event filter go through the same step. Typed text takes a separate path when
 * editing finishes and raises a different handler. Either way, the position and the edit field are
 * updated before the handler runs.
 */
#include "demo/FormControls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <optional>

#include "platform/qt/QtBridge.h"

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    connect(this, &QPushButton::clicked, this, [this] {
        if (onClick_) {
            onClick_(this);
        }
    });
}

TPressPanel::TPressPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::NoFocus);
}

void TPressPanel::mousePressEvent(QMouseEvent* event)
{
    RaiseMouseDown(event, 0);
}

// Qt widgets get the second press of a double click as this event in place of a press.
void TPressPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    RaiseMouseDown(event, ssDouble);
}

void TPressPanel::RaiseMouseDown(QMouseEvent* event, TShiftState extraShift)
{
    // A button with no counterpart in TMouseButton is ignored, so Qt can offer the press to the
    // parent widget.
    const std::optional<TMouseButton> button = MouseButtonOf(event->button());
    if (!button) {
        event->ignore();
        return;
    }
    event->accept();
    if (onMouseDown_) {
        const QPoint at = event->position().toPoint();
        onMouseDown_(this, *button, ShiftStateOf(*event) | extraShift, at.x(), at.y());
    }
}

// The upper bound is raised to the minimum if it lies below it, since std::clamp needs ordered
// bounds: 5, 3, 9 gives the range 5..5 and position 5. The position relies on both bounds being
// initialized first.
TUpDown::TUpDown(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent),
      min_(minimum),
      max_(std::max(minimum, maximum)),
      position_(std::clamp(position, min_, max_)),
      up_(std::make_unique<QToolButton>(this)),
      down_(std::make_unique<QToolButton>(this))
{
    for (QToolButton* arrow : {up_.get(), down_.get()}) {
        arrow->setFocusPolicy(Qt::NoFocus);
        // While an arrow is held down, Qt repeats clicked, and each repeat takes one step.
        arrow->setAutoRepeat(true);
        arrow->setIconSize(QSize(7, 4));
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_.get(), &QToolButton::clicked, this, [this] { Step(TUDBtnType::btNext); });
    connect(down_.get(), &QToolButton::clicked, this, [this] { Step(TUDBtnType::btPrev); });
    setFocusPolicy(Qt::NoFocus);
}

TUpDown::~TUpDown()
{
    SetAssociate(nullptr);
}

void TUpDown::SetPosition(int position)
{
    position_ = std::clamp(position, min_, max_);
    WritePosition();
}

// The old field is detached first, so that it no longer steps this control or submits numbers to
// it. Null only detaches.
void TUpDown::SetAssociate(QLineEdit* edit)
{
    if (associate_) {
        associate_->removeEventFilter(this);
        disconnect(associate_.data(), nullptr, this, nullptr);
    }
    associate_ = edit;
    if (associate_) {
        associate_->installEventFilter(this);
        WritePosition();
        connect(associate_.data(), &QLineEdit::editingFinished, this, [this] { TakeTypedNumber(); });
    }
}

// With range 1..10 and position 4, typing 50 stores 10 and raises the handler with 10; typing 50
// again only rewrites the field to 10.
void TUpDown::TakeTypedNumber()
{
    bool isNumber = false;
    const int typed = associate_->text().trimmed().toInt(&isNumber);
    // editingFinished comes on Enter and again when the field is then left: only a number
    // that moves the position is a new value.
    if (!isNumber || std::clamp(typed, min_, max_) == position_) {
        WritePosition();
        return;
    }
    SetPosition(typed);
    if (onTyped_) {
        onTyped_(this, position_);
    }
}

void TUpDown::Step(TUDBtnType direction)
{
    const int wanted = position_ + PositionStep(direction);
    if (wanted < min_ || wanted > max_) {
        return;
    }
    position_ = wanted;
    WritePosition();
    if (onClick_) {
        onClick_(this, direction);
    }
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up) {
            Step(TUDBtnType::btNext);
            // The key is consumed even when the step was refused at an end of the range.
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            Step(TUDBtnType::btPrev);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // An odd height gives the lower arrow the spare pixel: 21 splits into 10 and 11.
    const int upperHeight = height() / 2;
    up_->setGeometry(0, 0, width(), upperHeight);
    down_->setGeometry(0, upperHeight, width(), height() - upperHeight);
}

void TUpDown::WritePosition()
{
    if (associate_) {
        associate_->setText(QString::number(position_));
    }
}
