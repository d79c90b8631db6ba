/*
 * Works out what to paint for a picture's drawing records, as plain numbers that depend only on
 * the arguments. An empty optional means that part is not painted.
 */
#include "platform/PictureRules.h"

std::optional<TPixelArea> FillRectArea(const TRect& rect, const TBrush& brush)
{
    if (brush.Style != TBrushStyle::bsSolid || rect.Right <= rect.Left || rect.Bottom <= rect.Top) {
        return std::nullopt;
    }
    return TPixelArea{brush.Color, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top};
}

TRectangleDrawing RectangleDrawing(const TRect& rect, const TBrush& brush, const TPen& pen)
{
    // Right is outside: Left 10 and Right 20 give a width of 10, pixels 10 to 19.
    const int width = rect.Right - rect.Left;
    const int height = rect.Bottom - rect.Top;
    TRectangleDrawing drawing;
    if (width <= 0 || height <= 0) {
        return drawing;
    }
    const bool filled = brush.Style == TBrushStyle::bsSolid;
    if (pen.Style == TPenStyle::psClear) {
        // With Left 10 and Right 20 the fill covers 9 pixels, 10 to 18. A side of one pixel would
        // shrink to nothing, hence the test.
        if (filled && width > 1 && height > 1) {
            drawing.fill = TPixelArea{brush.Color, rect.Left, rect.Top, width - 1, height - 1};
        }
        return drawing;
    }
    if (filled) {
        drawing.fill = TPixelArea{brush.Color, rect.Left, rect.Top, width, height};
    }
    // A pen of one pixel is the thinnest line the device draws.
    drawing.frame = TFrameLine{
        pen.Color, pen.Width <= 1 ? 0 : pen.Width, pen.Style == TPenStyle::psDot, rect.Left, rect.Top, width - 1,
        height - 1};
    // The frame's width is one less than the fill's, as it runs between pixels: from 10, 9
    // further, to 19.
    return drawing;
}

TTextDrawing TextDrawing(int x, int y, double ascent, double descent, double advanceWidth, const TBrush& brush)
{
    TTextDrawing drawing;
    drawing.baselineX = x;
    drawing.baselineY = y + ascent;
    // A cell of no width is no area; some PDF readers would still paint a sliver for it.
    if (brush.Style == TBrushStyle::bsSolid && advanceWidth > 0) {
        drawing.cell = TTextDrawing::TCell{brush.Color, static_cast<double>(x), static_cast<double>(y), advanceWidth,
                                           ascent + descent};
    }
    return drawing;
}
