/*
 * Puts a Qt widget behind a scroll box or image control and turns Qt's mouse events into calls on
 * TControlInput. The toolkit makes a peer for the control; the peer owns its widget through a
 * guarded pointer and holds an event filter, which remembers the last press to tell clicks from
 * double clicks. An image enters a scroll box when its widget is moved into the box's client area.
 * Changes to a child's bounds, parent or lifetime made through its peer refit that area, because
 * the scroll range follows its size. Pictures are played into an image of the widget's pixel size,
 * which later paints reuse.
 */
#include "platform/qt/QtControls.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/qt/QtBridge.h"
#include "platform/qt/QtPainting.h"

namespace {

// A scroll box's client area is as large as the bounding box of its children (from its
// origin), so that the scroll range takes in every child wherever it sits. `widget` is any
// parent widget; only a scroll box's client area is resized.
void FitScrollClientArea(QWidget* widget)
{
    if (widget == nullptr) {
        return;
    }
    // QScrollArea puts its widget inside a viewport, so the area is two parents up. Comparing
    // area->widget() below keeps other widgets at that depth from being resized.
    QWidget* viewport = widget->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(viewport != nullptr ? viewport->parentWidget() : nullptr);
    if (area == nullptr || area->widget() != widget) {
        return;
    }
    // Starting from 0 keeps the origin in the box: a child at (-10, 5) sized 100 x 40 gives 90 x
    // 45, and with no child left the area shrinks to 0 x 0.
    int right = 0;
    int bottom = 0;
    for (QObject* object : widget->children()) {
        const auto* child = qobject_cast<QWidget*>(object);
        // isHidden() differs from !isVisible(): a child already shown inside a window that is not
        // yet on screen still counts. A new or reparented child is hidden until show() is called
        // on it.
        if (child == nullptr || child->isWindow() || child->isHidden()) {
            continue;
        }
        const QRect geometry = child->geometry();
        right = std::max(right, geometry.x() + geometry.width());
        bottom = std::max(bottom, geometry.y() + geometry.height());
    }
    if (widget->width() != right || widget->height() != bottom) {
        widget->resize(right, bottom);
    }
}

// Turns the Qt mouse events of a control's widget into the control's own dispatch.
class TControlEventBridge final : public QObject {
public:
    // The control is kept by reference and must outlive the bridge.
    explicit TControlEventBridge(TControl& control) : control_(control) {}

    // The widget whose coordinates the control's events use; events of its descendants
    // that reach the filter are mapped into it.
    void SetCoordinateWidget(QWidget* widget) { coordinateWidget_ = widget; }

protected:
    // Returning true consumes the event, so the watched widget's own mouse handlers do not run for
    // these four types; everything else passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* mouse = static_cast<QMouseEvent*>(event);
        QPoint position = mouse->position().toPoint();
        // mapTo() requires the coordinate widget to be an ancestor of the watched one.
        if (widget != nullptr && coordinateWidget_ != nullptr && widget != coordinateWidget_) {
            position = widget->mapTo(coordinateWidget_.data(), position);
        }
        const int x = position.x();
        const int y = position.y();
        TShiftState shift = ShiftStateOf(*mouse);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto button = MouseButtonOf(mouse->button());
            // A button without a name here is swallowed and leaves the click and double-click
            // state as it was.
            if (!button) {
                return true;
            }
            // Windows reports the second press of a double click as a double click: the
            // double-click handling comes first, then the press with ssDouble. Qt reports the
            // press and only afterwards a double-click event, so the press is judged here by
            // the same interval and distance rules.
            const bool secondPress = IsSecondPressOfDoubleClick(*mouse);
            // Recorded before the handlers run. A press judged a double click cannot begin
            // another: with an interval of 400 ms, presses at 0, 150 and 300 ms are reported as
            // single, double, single.
            lastPress_ =
                PressRecord{mouse->timestamp(), mouse->button(), mouse->globalPosition().toPoint(), secondPress};
            // The second press of a double click leaves no click pending, so its release gives
            // MouseUp without a further Click.
            clickPending_ = *button == TMouseButton::mbLeft && !secondPress;
            if (secondPress) {
                if (*button == TMouseButton::mbLeft) {
                    TControlInput::DblClick(control_);
                }
                TControlInput::MouseDown(control_, *button, shift | ssDouble, x, y);
            } else {
                TControlInput::MouseDown(control_, *button, shift, x, y);
            }
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            const auto button = MouseButtonOf(mouse->button());
            if (!button) {
                return true;
            }
            clickPending_ = false;
            // Equal time and button mean that this event belongs to a press the case above has
            // already dispatched; sending MouseDown again would report one press twice.
            const bool pressReported =
                lastPress_ && lastPress_->timestamp == mouse->timestamp() && lastPress_->button == mouse->button();
            if (pressReported) {
                // The press itself has been reported; only a press not already judged a
                // double click still owes the double-click handling.
                if (!lastPress_->wasDoubleClick && *button == TMouseButton::mbLeft) {
                    // Qt judged this a double click although the press was taken as single.
                    // Marking it makes the next press start a new sequence.
                    lastPress_->wasDoubleClick = true;
                    TControlInput::DblClick(control_);
                }
                return true;
            }
            // A double click with no press of its own before it (synthesised input).
            if (*button == TMouseButton::mbLeft) {
                TControlInput::DblClick(control_);
            }
            TControlInput::MouseDown(control_, *button, shift | ssDouble, x, y);
            lastPress_ = PressRecord{mouse->timestamp(), mouse->button(), mouse->globalPosition().toPoint(), true};
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto button = MouseButtonOf(mouse->button());
            if (!button) {
                return true;
            }
            // The release of any named button ends the pending click, so the flag is read before
            // it is cleared.
            const bool click = clickPending_ && *button == TMouseButton::mbLeft;
            clickPending_ = false;
            TControlInput::MouseUp(control_, *button, shift, x, y);
            const QWidget* target = coordinateWidget_ != nullptr ? coordinateWidget_.data() : widget;
            // The position is in the coordinate widget's system, as its rect() is. A left press
            // dragged off the control and released outside gives MouseUp but no Click.
            if (click && target != nullptr && target->rect().contains(position)) {
                TControlInput::Click(control_);
            }
            return true;
        }
        default:
            // Only MouseMove gets here, since the first switch let four types through and the
            // other three have their own cases.
            TControlInput::MouseMove(control_, shift, x, y);
            return true;
        }
    }

private:
    struct PressRecord {
        quint64 timestamp = 0;
        Qt::MouseButton button = Qt::NoButton;
        // In screen coordinates, so the distance between two presses does not depend on the widget
        // having moved or scrolled in between.
        QPoint globalPosition;
        bool wasDoubleClick = false;
    };

    bool IsSecondPressOfDoubleClick(const QMouseEvent& press) const
    {
        // Without an earlier press, after a completed double click, or with a different button,
        // the press counts as a first one.
        if (!lastPress_ || lastPress_->wasDoubleClick || lastPress_->button != press.button()) {
            return false;
        }
        const QStyleHints* hints = QGuiApplication::styleHints();
        const quint64 interval = static_cast<quint64>(hints->mouseDoubleClickInterval());
        // The order is tested before subtracting because the timestamps are unsigned and an
        // earlier one would wrap to a huge difference. The limit is exclusive: with 400 ms, a gap
        // of 399 counts and 400 does not.
        if (press.timestamp() < lastPress_->timestamp || press.timestamp() - lastPress_->timestamp >= interval) {
            return false;
        }
        const QPoint moved = press.globalPosition().toPoint() - lastPress_->globalPosition;
        const int distance = hints->mouseDoubleClickDistance();
        // Each axis is compared by itself: with a distance of 5, a move of (5, 5) still counts and
        // (6, 0) does not.
        return std::abs(moved.x()) <= distance && std::abs(moved.y()) <= distance;
    }

    TControl& control_;
    QPointer<QWidget> coordinateWidget_;
    bool clickPending_ = false;
    std::optional<PressRecord> lastPress_;
};

// The image control's widget: paints the picture scaled into its rectangle from a cached
// rendering, since a sheet picture can hold thousands of records.
class TImageWidget final : public QWidget {
public:
    void SetPicture(const TMetafile* picture)
    {
        // The picture is not copied, so it must stay alive until it is replaced here or the widget
        // is gone. Dropping the cache is what makes new content show, so a picture changed in
        // place has to be set again.
        picture_ = picture;
        cache_ = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture_ == nullptr || width() <= 0 || height() <= 0) {
            return;
        }
        const qreal ratio = devicePixelRatioF();
        // Size in device pixels, fractions cut off: 101 x 50 at a ratio of 1.5 gives 151 x 75.
        const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
        // A cleared cache has size 0 x 0, so it differs from a real size and is rendered again; so
        // is one left from another widget size or screen ratio.
        if (cache_.size() != pixels) {
            // Transparent where the picture draws nothing, so the box shows around a sheet.
            cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            cache_.fill(Qt::transparent);
            QPainter cachePainter(&cache_);
            PlayMetafileScaled(cachePainter, *picture_, QRectF(0, 0, pixels.width(), pixels.height()), fonts_);
            cachePainter.end();
            // Set only after playing, because the target rectangle above counts device pixels and
            // a ratio set earlier would scale it again. From here on the image draws at the
            // widget's logical size.
            cache_.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), cache_);
    }

private:
    const TMetafile* picture_ = nullptr;
    QImage cache_;
    TQtFontCache fonts_;
};

// What every Qt peer holds: its widget, which Qt may delete first (with its parent widget):
// the guarded pointer then goes null and the peer neither touches nor deletes it again.
class TQtWidgetPeer {
public:
    virtual ~TQtWidgetPeer()
    {
        if (widget_) {
            // The parent is fetched while the widget still exists, since the area can only shrink
            // once the child is gone. Deleting a scroll area also deletes the image widgets inside
            // it, whose peers then find their pointers null.
            const QPointer<QWidget> parent = widget_->parentWidget();
            delete widget_.data();
            FitScrollClientArea(parent.data());
        }
    }

    QWidget* Widget() const { return widget_.data(); }

protected:
    // The guarded pointer deletes nothing by itself; ownership passes to the destructor above.
    TQtWidgetPeer(TControl& control, std::unique_ptr<QWidget> widget) : bridge_(control), widget_(widget.release()) {}

    // Mouse events arriving at `source` become the control's events, in the coordinates of
    // `coordinateWidget`.
    void RouteMouseEvents(QWidget& source, QWidget& coordinateWidget)
    {
        // The bridge has one coordinate widget, so a further call would change it for earlier
        // sources too.
        source.installEventFilter(&bridge_);
        bridge_.SetCoordinateWidget(&coordinateWidget);
    }

    std::optional<TRect> WidgetBounds() const
    {
        if (!widget_) {
            return std::nullopt;
        }
        const QRect geometry = widget_->geometry();
        // Right and Bottom lie one past the last pixel, so QRect::right() would not do: x 10 and
        // width 100 give Right 110, where right() is 109. SetWidgetBounds reverses this.
        return TRect{geometry.x(), geometry.y(), geometry.x() + geometry.width(), geometry.y() + geometry.height()};
    }

    void SetWidgetBounds(const TRect& bounds)
    {
        if (widget_) {
            widget_->setGeometry(
                QRect(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top));
            FitScrollClientArea(widget_->parentWidget());
        }
    }

    void SetWidgetHint(const std::string& hint)
    {
        if (widget_) {
            widget_->setToolTip(QString::fromStdString(hint));
        }
    }

private:
    // Declared before the widget pointer and destroyed after the destructor's body, so the event
    // filter still exists while the widget is being deleted.
    TControlEventBridge bridge_;
    QPointer<QWidget> widget_;
};

class TQtScrollBoxPeer final : public TScrollBoxPeer, public TQtWidgetPeer {
public:
    explicit TQtScrollBoxPeer(TControl& control) : TQtWidgetPeer(control, MakeArea())
    {
        // Presses on the client area that no child takes reach the viewport; the box's own
        // events use the viewport's (the visible client area's) coordinates.
        QWidget* viewport = Area()->viewport();
        RouteMouseEvents(*viewport, *viewport);
    }

    std::optional<TRect> Bounds() const override { return WidgetBounds(); }
    void SetBounds(const TRect& bounds) override { SetWidgetBounds(bounds); }
    void SetHint(const std::string& hint) override { SetWidgetHint(hint); }

    void SetCursor(TCursor cursor) override
    {
        QScrollArea* area = Area();
        if (area == nullptr) {
            return;
        }
        // Only the hourglass has a Qt cursor here; any other value removes the box's own cursor,
        // and the parent's shows again.
        if (cursor == crHourGlass) {
            area->setCursor(Qt::WaitCursor);
        } else {
            area->unsetCursor();
        }
    }

    int VertScrollPosition() const override
    {
        const QScrollArea* area = Area();
        return area != nullptr ? area->verticalScrollBar()->value() : 0;
    }

    void SetVertScrollPosition(int position) override
    {
        if (QScrollArea* area = Area()) {
            // The scroll bar clamps the value to its current range, so a position beyond what the
            // client area's size allows is cut down.
            area->verticalScrollBar()->setValue(position);
        }
    }

    int HorzScrollPosition() const override
    {
        const QScrollArea* area = Area();
        return area != nullptr ? area->horizontalScrollBar()->value() : 0;
    }

    void SetHorzScrollPosition(int position) override
    {
        if (QScrollArea* area = Area()) {
            area->horizontalScrollBar()->setValue(position);
        }
    }

    void Update() override
    {
        QScrollArea* area = Area();
        if (area == nullptr) {
            return;
        }
        // repaint() draws a visible widget before it returns, where update() would wait for the
        // event loop. The client area is a widget of its own and is repainted separately.
        area->viewport()->repaint();
        if (QWidget* client = area->widget()) {
            client->repaint();
        }
    }

    QWidget* Client() const
    {
        const QScrollArea* area = Area();
        return area != nullptr ? area->widget() : nullptr;
    }

private:
    static std::unique_ptr<QWidget> MakeArea()
    {
        auto area = std::make_unique<QScrollArea>();
        // The area must not stretch its client to the viewport, because FitScrollClientArea
        // decides that size.
        area->setWidgetResizable(false);
        // The area takes ownership of the client, which starts at 0 x 0 and grows as children are
        // placed.
        area->setWidget(new QWidget);
        area->widget()->resize(0, 0);
        // Without tracking, moves would arrive only while a button is held.
        area->viewport()->setMouseTracking(true);
        return area;
    }

    // The cast holds because MakeArea is the sole source of this peer's widget; it gives null once
    // Qt has deleted the area.
    QScrollArea* Area() const { return static_cast<QScrollArea*>(Widget()); }
};

class TQtImagePeer final : public TImagePeer, public TQtWidgetPeer {
public:
    explicit TQtImagePeer(TControl& control) : TQtWidgetPeer(control, MakeImageWidget())
    {
        RouteMouseEvents(*Widget(), *Widget());
    }

    std::optional<TRect> Bounds() const override { return WidgetBounds(); }
    void SetBounds(const TRect& bounds) override { SetWidgetBounds(bounds); }
    void SetHint(const std::string& hint) override { SetWidgetHint(hint); }

    void SetParent(TScrollBoxPeer* parent) override
    {
        QWidget* widget = Widget();
        if (widget == nullptr) {
            return;
        }
        // A null parent, or one that is not a Qt scroll box, gives a null client and so takes the
        // image out of its box.
        const auto* parentPeer = dynamic_cast<const TQtScrollBoxPeer*>(parent);
        QWidget* client = parentPeer != nullptr ? parentPeer->Client() : nullptr;
        const QPointer<QWidget> previousParent = widget->parentWidget();
        if (previousParent == client) {
            return;
        }
        // setParent() hides the widget, so show() must follow, and before the fitting below, which
        // skips hidden children. The client area now deletes the widget if it goes first. Without
        // a parent the widget stays hidden rather than becoming a window.
        widget->setParent(client);
        if (client != nullptr) {
            widget->show();
        }
        // Both areas are fitted: the old one may shrink and the new one may grow.
        FitScrollClientArea(previousParent.data());
        FitScrollClientArea(client);
    }

    void SetPicture(const TMetafile* picture) override
    {
        if (auto* widget = static_cast<TImageWidget*>(Widget())) {
            widget->SetPicture(picture);
        }
    }

private:
    static std::unique_ptr<QWidget> MakeImageWidget()
    {
        auto widget = std::make_unique<TImageWidget>();
        widget->setMouseTracking(true);
        return widget;
    }
};

class TQtControlToolkit final : public TControlToolkit {
public:
    // The new widget has no parent and is not shown; a host places it through NativeWidget.
    std::unique_ptr<TScrollBoxPeer> MakeScrollBox(TControl& control) override
    {
        return std::make_unique<TQtScrollBoxPeer>(control);
    }
    std::unique_ptr<TImagePeer> MakeImage(TControl& control) override
    {
        return std::make_unique<TQtImagePeer>(control);
    }
};

} // namespace

QWidget* NativeWidget(const TControl& control)
{
    // A cast across to the peer's second base class, which works because both peer classes derive
    // from it. No peer, or one from another toolkit, gives null.
    const auto* peer = dynamic_cast<const TQtWidgetPeer*>(control.Peer());
    return peer != nullptr ? peer->Widget() : nullptr;
}

QWidget* ClientWidget(const TScrollBox& box)
{
    const auto* peer = dynamic_cast<const TQtScrollBoxPeer*>(box.ScrollBoxPeer());
    return peer != nullptr ? peer->Client() : nullptr;
}

std::unique_ptr<TControlToolkit> MakeQtControlToolkit()
{
    return std::make_unique<TQtControlToolkit>();
}
