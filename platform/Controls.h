// Visual controls in the manner of the original class library: a scroll box whose children
// sit at Left/Top in its client area, and an image control that shows a recorded picture.
// Mouse, drag and dock arrive as our own events; docking exists only as those events. The
// widgets behind them are the toolkit's (peers, made by the installed control toolkit); without
// one a control keeps its bounds and events and shows nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Metafile.h"
#include "platform/Types.h"

class TControl;
class TScrollBox;

// The toolkit's widget behind a control. The toolkit may delete the widget first (with its
// parent): the peer then reports no bounds, and the control keeps its own.
class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    // Where the widget stands in its parent's client area, as the toolkit placed it.
    virtual std::optional<TRect> Bounds() const = 0;
    virtual void SetBounds(const TRect& bounds) = 0;
    // UTF-8.
    virtual void SetHint(const std::string& hint) = 0;
};

class TScrollBoxPeer : public TControlPeer {
public:
    virtual void SetCursor(TCursor cursor) = 0;
    virtual int VertScrollPosition() const = 0;
    virtual void SetVertScrollPosition(int position) = 0;
    virtual int HorzScrollPosition() const = 0;
    virtual void SetHorzScrollPosition(int position) = 0;
    // Repaints at once what needs repainting, children included.
    virtual void Update() = 0;
};

class TImagePeer : public TControlPeer {
public:
    // Places the widget in the client area of `parent`'s widget; null takes it out of any.
    virtual void SetParent(TScrollBoxPeer* parent) = 0;
    // The picture to show, owned by the control and alive until the next call; null shows
    // nothing.
    virtual void SetPicture(const TMetafile* picture) = 0;
};

// Makes the widgets of new controls. A peer reports its widget's input through TControlInput.
class TControlToolkit {
public:
    virtual ~TControlToolkit() = default;
    virtual std::unique_ptr<TScrollBoxPeer> MakeScrollBox(TControl& control) = 0;
    virtual std::unique_ptr<TImagePeer> MakeImage(TControl& control) = 0;
};
// Installed once at start-up, before any control is made, by the toolkit's adapters
// (InstallQtPlatform). Controls made before have no widgets.
void SetControlToolkit(std::unique_ptr<TControlToolkit> toolkit);

// Events and their dispatch, common to the scroll box and the image. The protected
// operations are the control's own handling: each fires its event with the control as sender.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetBounds(int left, int top, int width, int height);

    // UTF-8, shown when the mouse rests on the control.
    void SetHint(const std::string& hint);
    std::string Hint() const;

    // The toolkit's widget behind the control, for the toolkit's adapters (NativeWidget in
    // platform/qt/QtControls.h gives hosts the Qt widget); null without a toolkit.
    TControlPeer* Peer() const { return peer_.get(); }

    const TNotifyEvent& GetOnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }
    const TNotifyEvent& GetOnDblClick() const { return onDblClick_; }
    void SetOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
    const TMouseEvent& GetOnMouseDown() const { return onMouseDown_; }
    void SetOnMouseDown(TMouseEvent handler) { onMouseDown_ = std::move(handler); }
    const TMouseMoveEvent& GetOnMouseMove() const { return onMouseMove_; }
    void SetOnMouseMove(TMouseMoveEvent handler) { onMouseMove_ = std::move(handler); }
    const TMouseEvent& GetOnMouseUp() const { return onMouseUp_; }
    void SetOnMouseUp(TMouseEvent handler) { onMouseUp_ = std::move(handler); }
    const TDragDropEvent& GetOnDragDrop() const { return onDragDrop_; }
    void SetOnDragDrop(TDragDropEvent handler) { onDragDrop_ = std::move(handler); }
    const TDragOverEvent& GetOnDragOver() const { return onDragOver_; }
    void SetOnDragOver(TDragOverEvent handler) { onDragOver_ = std::move(handler); }
    const TStartDockEvent& GetOnStartDock() const { return onStartDock_; }
    void SetOnStartDock(TStartDockEvent handler) { onStartDock_ = std::move(handler); }
    const TEndDragEvent& GetOnEndDock() const { return onEndDock_; }
    void SetOnEndDock(TEndDragEvent handler) { onEndDock_ = std::move(handler); }
    const TStartDragEvent& GetOnStartDrag() const { return onStartDrag_; }
    void SetOnStartDrag(TStartDragEvent handler) { onStartDrag_ = std::move(handler); }
    const TEndDragEvent& GetOnEndDrag() const { return onEndDrag_; }
    void SetOnEndDrag(TEndDragEvent handler) { onEndDrag_ = std::move(handler); }

    // Raise a drag or dock event on this control, as a drag-and-dock manager would.
    void RaiseDragDrop(TObject* source, int x, int y) { DragDrop(source, x, y); }
    bool RaiseDragOver(TObject* source, int x, int y, TDragState state);
    void RaiseStartDock(TDragObject*& dragObject) { DoStartDock(dragObject); }
    void RaiseEndDock(TObject* target, int x, int y) { DoEndDock(target, x, y); }
    void RaiseStartDrag(TDragObject*& dragObject) { DoStartDrag(dragObject); }
    void RaiseEndDrag(TObject* target, int x, int y) { DoEndDrag(target, x, y); }

protected:
    // Takes ownership of the peer, which takes the control's bounds and hint; the derived
    // control has the toolkit make it.
    void AttachPeer(std::unique_ptr<TControlPeer> peer);

    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    virtual void DragDrop(TObject* source, int x, int y);
    // Accept comes in true; it goes out false when there is no OnDragOver handler.
    virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
    virtual void DoStartDock(TDragObject*& dragObject);
    virtual void DoEndDock(TObject* target, int x, int y);
    virtual void DoStartDrag(TDragObject*& dragObject);
    virtual void DoEndDrag(TObject* target, int x, int y);

private:
    friend struct TControlInput;
    std::unique_ptr<TControlPeer> peer_;
    TRect bounds_;
    std::string hint_;

    TNotifyEvent onClick_;
    TNotifyEvent onDblClick_;
    TMouseEvent onMouseDown_;
    TMouseMoveEvent onMouseMove_;
    TMouseEvent onMouseUp_;
    TDragDropEvent onDragDrop_;
    TDragOverEvent onDragOver_;
    TStartDockEvent onStartDock_;
    TEndDragEvent onEndDock_;
    TStartDragEvent onStartDrag_;
    TEndDragEvent onEndDrag_;
};

// A scroll area. Its client area holds child controls at their Left/Top; the scroll range
// grows to take in every child.
class TScrollBox : public TControl {
public:
    explicit TScrollBox(TComponent* owner);
    ~TScrollBox() override;

    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);

    int VertScrollPosition() const;
    void SetVertScrollPosition(int position);
    int HorzScrollPosition() const;
    void SetHorzScrollPosition(int position);

    // Repaints at once what needs repainting, children included, without handling other
    // pending events.
    void Update();

    TScrollBoxPeer* ScrollBoxPeer() const { return scrollBoxPeer_; }

private:
    TCursor cursor_ = crDefault;
    TScrollBoxPeer* scrollBoxPeer_ = nullptr;
};

// Shows a recorded picture scaled into its client rectangle. With AutoSize on it takes the
// picture's display size whenever the picture changes.
class TImage : public TControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    void SetParent(TScrollBox* parent);
    TScrollBox* Parent() const { return parent_; }

    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    // The image keeps its own copy. Clearing leaves it showing nothing.
    void SetPicture(const TMetafile& picture);
    void ClearPicture();
    // The picture shown, or null.
    const TMetafile* Picture() const { return picture_.get(); }

private:
    TScrollBox* parent_ = nullptr;
    bool autoSize_ = false;
    std::unique_ptr<TMetafile> picture_;
    TImagePeer* imagePeer_ = nullptr;
};

// The toolkit's way in: a peer reports its widget's input through these, which run the
// control's own handling (and with it the control's events).
struct TControlInput {
    static void Click(TControl& control) { control.Click(); }
    static void DblClick(TControl& control) { control.DblClick(); }
    static void MouseDown(TControl& control, TMouseButton button, TShiftState shift, int x, int y)
    {
        control.MouseDown(button, shift, x, y);
    }
    static void MouseMove(TControl& control, TShiftState shift, int x, int y) { control.MouseMove(shift, x, y); }
    static void MouseUp(TControl& control, TMouseButton button, TShiftState shift, int x, int y)
    {
        control.MouseUp(button, shift, x, y);
    }
};
