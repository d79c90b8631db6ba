/*
 * Implements controls that keep their own state and mirror it to a peer made by the installed
 * toolkit. Setters store first and then tell the peer, if there is one, so a control also works
 * without a toolkit; scroll positions live in the peer alone. Events run the other way: each event
 * method calls its handler if one is set, with the control as sender. TScrollBox and TImage look
 * for the toolkit only in their constructors, so it has to be installed before they are made.
 */
#include "platform/Controls.h"

#include <utility>

namespace {

std::unique_ptr<TControlToolkit>& InstalledToolkit()
{
    static std::unique_ptr<TControlToolkit> toolkit;
    return toolkit;
}

TRect BoundsRect(int left, int top, int width, int height)
{
    // A negative size counts as zero: 10, 20, -5, 30 gives the rectangle 10, 20, 10, 50.
    return TRect{left, top, left + (width > 0 ? width : 0), top + (height > 0 ? height : 0)};
}

} // namespace

void SetControlToolkit(std::unique_ptr<TControlToolkit> toolkit)
{
    // Destroys the toolkit installed before; peers it made belong to their controls and stay.
    InstalledToolkit() = std::move(toolkit);
}

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() = default;

void TControl::AttachPeer(std::unique_ptr<TControlPeer> peer)
{
    peer_ = std::move(peer);
    // Setters called without a peer only stored their values, so a new peer is brought up to date
    // here.
    if (peer_) {
        peer_->SetBounds(bounds_);
        peer_->SetHint(hint_);
    }
}

namespace {

TRect CurrentBounds(const TControlPeer* peer, const TRect& kept)
{
    // The peer's own answer wins over the kept rectangle, which serves when there is no peer or it
    // reports no bounds.
    if (peer != nullptr) {
        if (const std::optional<TRect> bounds = peer->Bounds()) {
            return *bounds;
        }
    }
    return kept;
}

} // namespace

int TControl::Left() const
{
    return CurrentBounds(peer_.get(), bounds_).Left;
}

int TControl::Top() const
{
    return CurrentBounds(peer_.get(), bounds_).Top;
}

int TControl::Width() const
{
    const TRect bounds = CurrentBounds(peer_.get(), bounds_);
    return bounds.Right - bounds.Left;
}

int TControl::Height() const
{
    const TRect bounds = CurrentBounds(peer_.get(), bounds_);
    return bounds.Bottom - bounds.Top;
}

void TControl::SetLeft(int left)
{
    // The other three values are read back from the peer, so the kept rectangle catches up. With
    // 0, 0, 100, 50 kept and 0, 0, 120, 50 reported, SetLeft(10) stores 10, 0, 130, 50.
    SetBounds(left, Top(), Width(), Height());
}

void TControl::SetTop(int top)
{
    SetBounds(Left(), top, Width(), Height());
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    bounds_ = BoundsRect(left, top, width, height);
    if (peer_) {
        peer_->SetBounds(bounds_);
    }
}

void TControl::SetHint(const std::string& hint)
{
    hint_ = hint;
    if (peer_) {
        peer_->SetHint(hint);
    }
}

std::string TControl::Hint() const
{
    return hint_;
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
    // A handler finds `accept` true and has to clear it to refuse; with no handler the drag is
    // refused.
    accept = static_cast<bool>(onDragOver_);
    if (onDragOver_) {
        onDragOver_(this, source, x, y, state, accept);
    }
}

void TControl::DoStartDock(TDragObject*& dragObject)
{
    // The handler may put its own object into `dragObject`, which is passed by reference; without
    // a handler it stays as the caller set it.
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

TScrollBox::TScrollBox(TComponent* owner) : TControl(owner)
{
    if (TControlToolkit* toolkit = InstalledToolkit().get()) {
        std::unique_ptr<TScrollBoxPeer> peer = toolkit->MakeScrollBox(*this);
        // A plain pointer to the derived peer type, taken before ownership moves to the base
        // class. It is valid only while the base class holds that same peer.
        scrollBoxPeer_ = peer.get();
        AttachPeer(std::move(peer));
    }
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetCursor(TCursor cursor)
{
    cursor_ = cursor;
    if (scrollBoxPeer_ != nullptr) {
        scrollBoxPeer_->SetCursor(cursor);
    }
}

int TScrollBox::VertScrollPosition() const
{
    return scrollBoxPeer_ != nullptr ? scrollBoxPeer_->VertScrollPosition() : 0;
}

void TScrollBox::SetVertScrollPosition(int position)
{
    // Without a peer the position is dropped, and VertScrollPosition goes on giving 0.
    if (scrollBoxPeer_ != nullptr) {
        scrollBoxPeer_->SetVertScrollPosition(position);
    }
}

int TScrollBox::HorzScrollPosition() const
{
    return scrollBoxPeer_ != nullptr ? scrollBoxPeer_->HorzScrollPosition() : 0;
}

void TScrollBox::SetHorzScrollPosition(int position)
{
    if (scrollBoxPeer_ != nullptr) {
        scrollBoxPeer_->SetHorzScrollPosition(position);
    }
}

void TScrollBox::Update()
{
    if (scrollBoxPeer_ != nullptr) {
        scrollBoxPeer_->Update();
    }
}

TImage::TImage(TComponent* owner) : TControl(owner)
{
    if (TControlToolkit* toolkit = InstalledToolkit().get()) {
        std::unique_ptr<TImagePeer> peer = toolkit->MakeImage(*this);
        imagePeer_ = peer.get();
        AttachPeer(std::move(peer));
    }
}

TImage::~TImage() = default;

void TImage::SetParent(TScrollBox* parent)
{
    parent_ = parent;
    if (imagePeer_ != nullptr) {
        // Links the peers as the controls are linked; a null parent passes null on. The image does
        // not own its parent.
        imagePeer_->SetParent(parent != nullptr ? parent->ScrollBoxPeer() : nullptr);
    }
}

void TImage::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    // Switching on fits the control to the present picture at once, with its top left corner kept;
    // switching off leaves the size as it is.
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
    if (imagePeer_ != nullptr) {
        imagePeer_->SetPicture(picture_.get());
    }
}

void TImage::ClearPicture()
{
    // The peer was given a plain pointer to the picture, so it has to let go before the picture is
    // destroyed. The control keeps its size.
    if (imagePeer_ != nullptr) {
        imagePeer_->SetPicture(nullptr);
    }
    picture_.reset();
}
