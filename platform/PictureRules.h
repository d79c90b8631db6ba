// The drawing rules of a picture's records, computed once for every surface that plays them
// (screen painting, the PDF page canvas), so that a sheet looks the same on screen, in a PDF
// and on paper. Coordinates are the surface's pixels, y growing downwards.
#pragma once

#include <optional>

#include "platform/Metafile.h"
#include "platform/Types.h"

// A filled area of whole pixels.
struct TPixelArea {
    TColor color = clBlack;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TPixelArea&, const TPixelArea&) = default;
};

// The outline of a rectangle drawn along the edges of the pixels left .. left + width and
// top .. top + height, a line `lineWidth` pixels wide centred on them; 0 is a hairline, the
// thinnest line the device draws, which stays one device pixel wide when a sheet is scaled.
struct TFrameLine {
    TColor color = clBlack;
    int lineWidth = 0;
    bool dotted = false;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TFrameLine&, const TFrameLine&) = default;
};

// FillRect: the brush over the rectangle, Right and Bottom outside; nothing for a clear brush
// or an empty rectangle.
std::optional<TPixelArea> FillRectArea(const TRect& rect, const TBrush& brush);

// Rectangle: the brush inside and the pen's outline on the pixels Left .. Right-1 and
// Top .. Bottom-1. Without an outline (a clear pen) the fill stops one pixel short on the right
// and at the bottom.
struct TRectangleDrawing {
    std::optional<TPixelArea> fill;
    std::optional<TFrameLine> frame;
    friend bool operator==(const TRectangleDrawing&, const TRectangleDrawing&) = default;
};
TRectangleDrawing RectangleDrawing(const TRect& rect, const TBrush& brush, const TPen& pen);

// TextOut at (x, y), the top left corner of its text cell: the glyphs start on the baseline
// `ascent` below, and a solid brush first fills the cell, the text's advance wide and ascent
// plus descent high, as an opaque text background. A text of no advance has no cell.
struct TTextDrawing {
    double baselineX = 0;
    double baselineY = 0;
    struct TCell {
        TColor color = clWhite;
        double left = 0;
        double top = 0;
        double width = 0;
        double height = 0;
    };
    std::optional<TCell> cell;
};
TTextDrawing TextDrawing(int x, int y, double ascent, double descent, double advanceWidth, const TBrush& brush);
