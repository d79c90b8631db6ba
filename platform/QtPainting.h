// Painting of the drawing records onto a Qt painter, shared by picture playback and the
// printed page's canvas so that a sheet looks the same on screen, in a PDF and on paper.
// Coordinates are the painter's current units (reference or printer pixels).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <optional>
#include <string_view>

#include "Metafile.h"
#include "Types.h"

QColor ToQColor(TColor color);

// The Qt font of the font drawn last: a picture selects a font once and draws many texts
// in it, and building a Qt font and its metrics costs more than drawing a short text.
class TQtFontCache {
public:
    struct Entry {
        TFont font;
        QFont qfont;
        QFontMetricsF metrics;
    };
    const Entry& For(const TFont& font);

private:
    std::optional<Entry> last_;
};

// Text whose text cell has its top left corner at (x, y); the cell (advance width × ascent
// plus descent) is first filled with a solid brush, as an opaque text background.
void PaintTextOut(QPainter& painter, TQtFontCache& fonts, const TFont& font, const TBrush& brush, int x, int y,
                  std::string_view text);
// Brush only; Right and Bottom are outside.
void PaintFillRect(QPainter& painter, const TBrush& brush, const TRect& rect);
// Brush inside, pen outline on the pixels Left..Right-1 and Top..Bottom-1.
void PaintRectangle(QPainter& painter, const TBrush& brush, const TPen& pen, const TRect& rect);
