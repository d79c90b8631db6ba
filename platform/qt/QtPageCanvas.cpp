/*
 * Carries out the page canvas's operations on the painter with the canvas's current font, brush
 * and pen.
 */
#include "platform/qt/QtPageCanvas.h"

#include "platform/qt/QtBridge.h"
#include "platform/qt/QtPainting.h"

void TQtPageCanvas::TextOut(int x, int y, std::string_view text)
{
    PaintTextOut(painter_, textDevice_.Fonts(), Font(), Brush(), x, y, text);
}

void TQtPageCanvas::FillRect(const TRect& rect)
{
    PaintFillRect(painter_, Brush(), rect);
}

void TQtPageCanvas::Rectangle(int left, int top, int right, int bottom)
{
    PaintRectangle(painter_, Brush(), Pen(), TRect{left, top, right, bottom});
}

void TQtPageCanvas::DrawPicture(int x, int y, std::shared_ptr<const TMetafile> picture)
{
    // Save and restore confine the shift to this picture; later operations paint in page
    // coordinates again.
    painter_.save();
    painter_.translate(x, y);
    PlayMetafile(painter_, *picture, textDevice_.Fonts());
    painter_.restore();
}
