// Painting of the drawing records onto a Qt painter, for picture playback on screen and into
// images. What each record draws (fills, frames, text cells and origins) is computed by the
// picture rules (platform/PictureRules.h) that the PDF page canvas follows too, so that a sheet
// looks the same on screen, in a PDF and on paper. Coordinates are the painter's current units
// (reference or printer pixels).
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <string_view>

#include "platform/Metafile.h"
#include "platform/Types.h"
#include "platform/qt/QtFontCache.h"

QColor ToQColor(TColor color);

// Text whose text cell has its top left corner at (x, y); the cell (advance width × ascent
// plus descent) is first filled with a solid brush, as an opaque text background. Where the
// font's widths add up, the glyphs are placed at the summed advances the text was measured
// with, as one glyph run; other text is shaped as one string.
void PaintTextOut(QPainter& painter, TQtFontCache& fonts, const TFont& font, const TBrush& brush, int x, int y,
                  std::string_view text);
// Brush only; Right and Bottom are outside.
void PaintFillRect(QPainter& painter, const TBrush& brush, const TRect& rect);
// Brush inside, pen outline on the pixels Left..Right-1 and Top..Bottom-1.
void PaintRectangle(QPainter& painter, const TBrush& brush, const TPen& pen, const TRect& rect);

// Plays the picture back in its reference pixels onto the painter's current transform.
void PlayMetafile(QPainter& painter, const TMetafile& picture, TQtFontCache& fonts);
// Plays the picture scaled so that its reference area fills `target`.
void PlayMetafileScaled(QPainter& painter, const TMetafile& picture, const QRectF& target, TQtFontCache& fonts);
// Renders the picture into a new image of the given size (white background).
QImage RenderMetafile(const TMetafile& picture, int widthPixels, int heightPixels);
