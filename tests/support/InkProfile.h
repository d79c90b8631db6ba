// Ink profiles of pictures in printer pixels: how dark each column or row is, for telling
// whether the screen's painting of a sheet and a reader's rendering of the printed page put the
// same ink in the same places. Ink is darkness, 0 to 255 a pixel.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/Metafile.h"
#include "platform/qt/QtFontCache.h"
#include "platform/qt/QtPainting.h"

namespace ink_profile {

// Ink summed down each column or along each row.
inline std::vector<double> Ink(const QImage& image, bool byColumn)
{
    std::vector<double> ink(static_cast<std::size_t>(byColumn ? image.width() : image.height()), 0.0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink[static_cast<std::size_t>(byColumn ? x : y)] += 255 - qGray(image.pixel(x, y));
        }
    }
    return ink;
}

inline double Total(const std::vector<double>& ink)
{
    double total = 0;
    for (const double value : ink) {
        total += value;
    }
    return total;
}

// How far two ink profiles differ, as a share of the first one's ink.
inline double Difference(const std::vector<double>& printed, const std::vector<double>& painted)
{
    double difference = 0;
    for (std::size_t index = 0; index < printed.size() && index < painted.size(); ++index) {
        difference += std::abs(printed[index] - painted[index]);
    }
    return difference / std::max(1.0, Total(printed));
}

// The screen's painting of `region` of a sheet at 1:1, white where nothing is drawn. The region
// is in printer pixels from the paper's corner; the sheet's origin is the printable area's
// corner, `stripPixels` in from the paper's.
inline QImage PaintedRegion(const TMetafile& sheet, TQtFontCache& fonts, const QRect& region, int stripPixels)
{
    QImage painted(region.size(), QImage::Format_Grayscale8);
    painted.fill(Qt::white);
    {
        QPainter painter(&painted);
        painter.translate(stripPixels - region.x(), stripPixels - region.y());
        PlayMetafile(painter, sheet, fonts);
    }
    return painted;
}

} // namespace ink_profile
