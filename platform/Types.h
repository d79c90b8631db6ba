// Basic value types shared by the platform layer and the preview component.
// Nothing here knows Qt: the preview component includes only headers of this folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Text inside the component is bytes: code page 932 (Shift-JIS), or UTF-8 where a TCodePage
// says so.
using AnsiString = std::string;

// How the bytes of a text form its characters: cp932 (a lead byte and the byte after it are
// one character, any other byte one) or cpUtf8 (one well-formed UTF-8 sequence, or one byte
// that begins none).
enum class TCodePage { cp932, cpUtf8 };

// The low 32 bits of a figure worked out in 64 bits: offsets and pixel figures are 32-bit, and
// a figure that does not fit is the caller's to have refused before.
constexpr std::int32_t Narrow32(std::int64_t value)
{
    return static_cast<std::int32_t>(value);
}

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are edges: whether they count as inside depends on the user
// (the page rectangle of the layout counts them inside; GDI rectangles do not).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// 0x00BBGGRR, as a Windows COLORREF.
using TColor = std::uint32_t;
constexpr TColor RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clWhite = RGB(255, 255, 255);
constexpr TColor clGray = RGB(128, 128, 128);
constexpr TColor clWindowText = clBlack;

// Mouse cursor shapes, with the values of the original class library.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crHourGlass = -11;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;
constexpr TShiftState ssDouble = 1u << 6;

enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};

// Drag and dock exist only as events: a drag object is whatever the host passes along.
class TDragObject : public TObject {};

// A component names its owner; ownership itself is held by unique_ptr in the owner's code.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner) : owner_(owner) {}
    TComponent* Owner() const { return owner_; }

private:
    TComponent* owner_;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
// The drag object is passed by reference: a handler may supply one.
using TStartDockEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
