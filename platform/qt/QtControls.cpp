#include "platform/Controls.h"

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
    QWidget* viewport = widget->parentWidget();
    auto* area = qobject_cast<QScrollArea*>(viewport != nullptr ? viewport->parentWidget() : nullptr);
    if (area == nullptr || area->widget() != widget) {
        return;
    }
    int right = 0;
    int bottom = 0;
    for (QObject* object : widget->children()) {
        const auto* child = qobject_cast<QWidget*>(object);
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

} // namespace

// Turns the Qt mouse events of a control's widget into the control's own dispatch.
class TControlEventBridge final : public QObject {
public:
    explicit TControlEventBridge(TControl& control) : control_(control) {}

    // The widget whose coordinates the control's events use; events of its descendants
    // that reach the filter are mapped into it.
    void SetCoordinateWidget(QWidget* widget) { coordinateWidget_ = widget; }

protected:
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
        if (widget != nullptr && coordinateWidget_ != nullptr && widget != coordinateWidget_) {
            position = widget->mapTo(coordinateWidget_.data(), position);
        }
        const int x = position.x();
        const int y = position.y();
        TShiftState shift = ShiftStateOf(*mouse);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto button = MouseButtonOf(mouse->button());
            if (!button) {
                return true;
            }
            // Windows reports the second press of a double click as a double click: the
            // double-click handling comes first, then the press with ssDouble. Qt reports the
            // press and only afterwards a double-click event, so the press is judged here by
            // the same interval and distance rules.
            const bool secondPress = IsSecondPressOfDoubleClick(*mouse);
            lastPress_ =
                PressRecord{mouse->timestamp(), mouse->button(), mouse->globalPosition().toPoint(), secondPress};
            clickPending_ = *button == TMouseButton::mbLeft && !secondPress;
            if (secondPress) {
                if (*button == TMouseButton::mbLeft) {
                    control_.DblClick();
                }
                control_.MouseDown(*button, shift | ssDouble, x, y);
            } else {
                control_.MouseDown(*button, shift, x, y);
            }
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            const auto button = MouseButtonOf(mouse->button());
            if (!button) {
                return true;
            }
            clickPending_ = false;
            const bool pressReported =
                lastPress_ && lastPress_->timestamp == mouse->timestamp() && lastPress_->button == mouse->button();
            if (pressReported) {
                // The press itself has been reported; only a press not already judged a
                // double click still owes the double-click handling.
                if (!lastPress_->wasDoubleClick && *button == TMouseButton::mbLeft) {
                    lastPress_->wasDoubleClick = true;
                    control_.DblClick();
                }
                return true;
            }
            // A double click with no press of its own before it (synthesised input).
            if (*button == TMouseButton::mbLeft) {
                control_.DblClick();
            }
            control_.MouseDown(*button, shift | ssDouble, x, y);
            lastPress_ = PressRecord{mouse->timestamp(), mouse->button(), mouse->globalPosition().toPoint(), true};
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto button = MouseButtonOf(mouse->button());
            if (!button) {
                return true;
            }
            const bool click = clickPending_ && *button == TMouseButton::mbLeft;
            clickPending_ = false;
            control_.MouseUp(*button, shift, x, y);
            const QWidget* target = coordinateWidget_ != nullptr ? coordinateWidget_.data() : widget;
            if (click && target != nullptr && target->rect().contains(position)) {
                control_.Click();
            }
            return true;
        }
        default:
            control_.MouseMove(shift, x, y);
            return true;
        }
    }

private:
    struct PressRecord {
        quint64 timestamp = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPoint globalPosition;
        bool wasDoubleClick = false;
    };

    bool IsSecondPressOfDoubleClick(const QMouseEvent& press) const
    {
        if (!lastPress_ || lastPress_->wasDoubleClick || lastPress_->button != press.button()) {
            return false;
        }
        const QStyleHints* hints = QGuiApplication::styleHints();
        const quint64 interval = static_cast<quint64>(hints->mouseDoubleClickInterval());
        if (press.timestamp() < lastPress_->timestamp || press.timestamp() - lastPress_->timestamp >= interval) {
            return false;
        }
        const QPoint moved = press.globalPosition().toPoint() - lastPress_->globalPosition;
        const int distance = hints->mouseDoubleClickDistance();
        return std::abs(moved.x()) <= distance && std::abs(moved.y()) <= distance;
    }

    TControl& control_;
    QPointer<QWidget> coordinateWidget_;
    bool clickPending_ = false;
    std::optional<PressRecord> lastPress_;
};

// The widget of a control. Qt may delete it first, with its parent widget: the guarded
// pointer then goes null and the control neither touches nor deletes it again.
struct TControl::WidgetHolder {
    QPointer<QWidget> widget;
    std::unique_ptr<TControlEventBridge> bridge;
    QRect bounds;
    std::string hint;

    ~WidgetHolder()
    {
        if (widget) {
            const QPointer<QWidget> parent = widget->parentWidget();
            delete widget.data();
            FitScrollClientArea(parent.data());
        }
    }
};

TControl::TControl(TComponent* owner) : TComponent(owner), widget_(std::make_unique<WidgetHolder>())
{
    widget_->bridge = std::make_unique<TControlEventBridge>(*this);
}

TControl::~TControl() = default;

void TControl::RouteMouseEvents(QWidget& source, QWidget& coordinateWidget)
{
    source.installEventFilter(widget_->bridge.get());
    widget_->bridge->SetCoordinateWidget(&coordinateWidget);
}

void TControl::AttachWidget(std::unique_ptr<QWidget> widget)
{
    delete widget_->widget.data();
    widget_->widget = widget.release();
    if (widget_->widget) {
        widget_->widget->setGeometry(widget_->bounds);
        widget_->widget->setToolTip(QString::fromStdString(widget_->hint));
    }
}

QWidget* TControl::NativeWidget() const
{
    return widget_->widget.data();
}

int TControl::Left() const
{
    return widget_->widget ? widget_->widget->x() : widget_->bounds.x();
}

int TControl::Top() const
{
    return widget_->widget ? widget_->widget->y() : widget_->bounds.y();
}

int TControl::Width() const
{
    return widget_->widget ? widget_->widget->width() : widget_->bounds.width();
}

int TControl::Height() const
{
    return widget_->widget ? widget_->widget->height() : widget_->bounds.height();
}

void TControl::SetLeft(int left)
{
    SetBounds(left, Top(), Width(), Height());
}

void TControl::SetTop(int top)
{
    SetBounds(Left(), top, Width(), Height());
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->bounds = QRect(left, top, width > 0 ? width : 0, height > 0 ? height : 0);
    if (widget_->widget) {
        widget_->widget->setGeometry(widget_->bounds);
        FitScrollClientArea(widget_->widget->parentWidget());
    }
}

void TControl::SetHint(const std::string& hint)
{
    widget_->hint = hint;
    if (widget_->widget) {
        widget_->widget->setToolTip(QString::fromStdString(hint));
    }
}

std::string TControl::Hint() const
{
    return widget_->hint;
}

bool TControl::RaiseDragOver(TObject* source, int x, int y, TDragState state)
{
    bool accept = true;
    DragOver(source, x, y, state, accept);
    return accept;
}

void TControl::Click()
{
    if (onClick_) {
        onClick_(this);
    }
}

void TControl::DblClick()
{
    if (onDblClick_) {
        onDblClick_(this);
    }
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (onMouseDown_) {
        onMouseDown_(this, button, shift, x, y);
    }
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (onMouseMove_) {
        onMouseMove_(this, shift, x, y);
    }
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (onMouseUp_) {
        onMouseUp_(this, button, shift, x, y);
    }
}

void TControl::DragDrop(TObject* source, int x, int y)
{
    if (onDragDrop_) {
        onDragDrop_(this, source, x, y);
    }
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept)
{
    accept = static_cast<bool>(onDragOver_);
    if (onDragOver_) {
        onDragOver_(this, source, x, y, state, accept);
    }
}

void TControl::DoStartDock(TDragObject*& dragObject)
{
    if (onStartDock_) {
        onStartDock_(this, dragObject);
    }
}

void TControl::DoEndDock(TObject* target, int x, int y)
{
    if (onEndDock_) {
        onEndDock_(this, target, x, y);
    }
}

void TControl::DoStartDrag(TDragObject*& dragObject)
{
    if (onStartDrag_) {
        onStartDrag_(this, dragObject);
    }
}

void TControl::DoEndDrag(TObject* target, int x, int y)
{
    if (onEndDrag_) {
        onEndDrag_(this, target, x, y);
    }
}

namespace {

// The image control's widget: paints the picture scaled into its rectangle from a cached
// rendering, since a sheet picture can hold thousands of records.
class TImageWidget final : public QWidget {
public:
    void SetPicture(const TMetafile* picture)
    {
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
        const QSize pixels(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
        if (cache_.size() != pixels) {
            // Transparent where the picture draws nothing, so the box shows around a sheet.
            cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            cache_.fill(Qt::transparent);
            QPainter cachePainter(&cache_);
            PlayMetafileScaled(cachePainter, *picture_, QRectF(0, 0, pixels.width(), pixels.height()), fonts_);
            cachePainter.end();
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

} // namespace

TScrollBox::TScrollBox(TComponent* owner) : TControl(owner)
{
    auto area = std::make_unique<QScrollArea>();
    area->setWidgetResizable(false);
    area->setWidget(new QWidget);
    area->widget()->resize(0, 0);
    area->viewport()->setMouseTracking(true);
    QWidget* viewport = area->viewport();
    AttachWidget(std::move(area));
    // Presses on the client area that no child takes reach the viewport; the box's own
    // events use the viewport's (the visible client area's) coordinates.
    RouteMouseEvents(*viewport, *viewport);
}

TScrollBox::~TScrollBox() = default;

namespace {

QScrollArea* ScrollAreaOf(const TControl& control)
{
    return static_cast<QScrollArea*>(control.NativeWidget());
}

} // namespace

void TScrollBox::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    QScrollArea* area = ScrollAreaOf(*this);
    if (area == nullptr) {
        return;
    }
    if (cursor == crHourGlass) {
        area->setCursor(Qt::WaitCursor);
    } else {
        area->unsetCursor();
    }
}

int TScrollBox::VertScrollPosition() const
{
    const QScrollArea* area = ScrollAreaOf(*this);
    return area != nullptr ? area->verticalScrollBar()->value() : 0;
}

void TScrollBox::SetVertScrollPosition(int position)
{
    if (QScrollArea* area = ScrollAreaOf(*this)) {
        area->verticalScrollBar()->setValue(position);
    }
}

int TScrollBox::HorzScrollPosition() const
{
    const QScrollArea* area = ScrollAreaOf(*this);
    return area != nullptr ? area->horizontalScrollBar()->value() : 0;
}

void TScrollBox::SetHorzScrollPosition(int position)
{
    if (QScrollArea* area = ScrollAreaOf(*this)) {
        area->horizontalScrollBar()->setValue(position);
    }
}

void TScrollBox::Update()
{
    QScrollArea* area = ScrollAreaOf(*this);
    if (area == nullptr) {
        return;
    }
    area->viewport()->repaint();
    if (QWidget* client = area->widget()) {
        client->repaint();
    }
}

QWidget* TScrollBox::ClientWidget() const
{
    const QScrollArea* area = ScrollAreaOf(*this);
    return area != nullptr ? area->widget() : nullptr;
}

TImage::TImage(TComponent* owner) : TControl(owner)
{
    auto widget = std::make_unique<TImageWidget>();
    widget->setMouseTracking(true);
    TImageWidget& imageWidget = *widget;
    AttachWidget(std::move(widget));
    RouteMouseEvents(imageWidget, imageWidget);
}

TImage::~TImage() = default;

void TImage::SetParent(TScrollBox* parent)
{
    parent_ = parent;
    QWidget* widget = NativeWidget();
    if (widget == nullptr) {
        return;
    }
    QWidget* client = parent != nullptr ? parent->ClientWidget() : nullptr;
    const QPointer<QWidget> previousParent = widget->parentWidget();
    if (previousParent == client) {
        return;
    }
    widget->setParent(client);
    if (client != nullptr) {
        widget->show();
    }
    FitScrollClientArea(previousParent.data());
    FitScrollClientArea(client);
}

void TImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (autoSize_ && picture_) {
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    }
}

void TImage::SetPicture(const TMetafile& picture)
{
    picture_ = std::make_unique<TMetafile>(picture);
    if (autoSize_) {
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    }
    if (auto* widget = static_cast<TImageWidget*>(NativeWidget())) {
        widget->SetPicture(picture_.get());
    }
}

void TImage::ClearPicture()
{
    if (auto* widget = static_cast<TImageWidget*>(NativeWidget())) {
        widget->SetPicture(nullptr);
    }
    picture_.reset();
}
