#include "platform/qt/QtPainting.h"

#include <QPen>

#include <type_traits>
#include <variant>

#include "platform/qt/QtBridge.h"

QColor ToQColor(TColor color)
{
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

const TQtFontCache::Entry& TQtFontCache::For(const TFont& font)
{
    if (!last_ || !(last_->font == font)) {
        QFont qfont = ToQFont(font);
        QFontMetricsF metrics(qfont);
        last_.emplace(Entry{font, std::move(qfont), std::move(metrics)});
    }
    return *last_;
}

void PaintTextOut(QPainter& painter, TQtFontCache& fonts, const TFont& font, const TBrush& brush, int x, int y,
                  std::string_view text)
{
    const TQtFontCache::Entry& entry = fonts.For(font);
    const QString decoded = Cp932ToQString(text);
    if (brush.Style == TBrushStyle::bsSolid) {
        const QRectF cell(x, y, entry.metrics.horizontalAdvance(decoded),
                          entry.metrics.ascent() + entry.metrics.descent());
        painter.fillRect(cell, ToQColor(brush.Color));
    }
    painter.setFont(entry.qfont);
    painter.setPen(ToQColor(font.Color()));
    painter.drawText(QPointF(x, y + entry.metrics.ascent()), decoded);
}

void PaintFillRect(QPainter& painter, const TBrush& brush, const TRect& rect)
{
    if (brush.Style != TBrushStyle::bsSolid || rect.Right <= rect.Left || rect.Bottom <= rect.Top) {
        return;
    }
    painter.fillRect(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top), ToQColor(brush.Color));
}

void PaintRectangle(QPainter& painter, const TBrush& brush, const TPen& pen, const TRect& rect)
{
    const int width = rect.Right - rect.Left;
    const int height = rect.Bottom - rect.Top;
    if (width <= 0 || height <= 0) {
        return;
    }
    if (pen.Style == TPenStyle::psClear) {
        // Without an outline the fill stops one pixel short on the right and at the bottom.
        if (brush.Style == TBrushStyle::bsSolid && width > 1 && height > 1) {
            painter.fillRect(QRect(rect.Left, rect.Top, width - 1, height - 1), ToQColor(brush.Color));
        }
        return;
    }
    if (brush.Style == TBrushStyle::bsSolid) {
        painter.fillRect(QRect(rect.Left, rect.Top, width, height), ToQColor(brush.Color));
    }
    QPen qpen(ToQColor(pen.Color));
    qpen.setStyle(pen.Style == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
    if (pen.Width <= 1) {
        // A cosmetic hairline stays one device pixel wide when a sheet is scaled down.
        qpen.setWidth(0);
        qpen.setCosmetic(true);
    } else {
        qpen.setWidth(pen.Width);
    }
    painter.save();
    painter.setPen(qpen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(rect.Left, rect.Top, width - 1, height - 1));
    painter.restore();
}

namespace {

void PlayRecords(QPainter& painter, TQtFontCache& fonts, const TMetafile& picture)
{
    // Playback starts from the defaults of a fresh surface, as the picture was recorded.
    TFont font;
    TBrush brush;
    TPen pen;
    for (const TMetafileRecord& record : picture.Records()) {
        std::visit(
            [&](const auto& item) {
                using Record = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<Record, TSetFontRecord>) {
                    font = item.Font;
                } else if constexpr (std::is_same_v<Record, TSetBrushRecord>) {
                    brush = item.Brush;
                } else if constexpr (std::is_same_v<Record, TSetPenRecord>) {
                    pen = item.Pen;
                } else if constexpr (std::is_same_v<Record, TTextOutRecord>) {
                    PaintTextOut(painter, fonts, font, brush, item.X, item.Y, item.Text);
                } else if constexpr (std::is_same_v<Record, TFillRectRecord>) {
                    PaintFillRect(painter, brush, item.Rect);
                } else if constexpr (std::is_same_v<Record, TRectangleRecord>) {
                    PaintRectangle(painter, brush, pen, item.Rect);
                } else if constexpr (std::is_same_v<Record, TDrawMetafileRecord>) {
                    if (item.Picture) {
                        painter.save();
                        painter.translate(item.X, item.Y);
                        PlayRecords(painter, fonts, *item.Picture);
                        painter.restore();
                    }
                }
            },
            record);
    }
}

} // namespace

void PlayMetafile(QPainter& painter, const TMetafile& picture)
{
    TQtFontCache fonts;
    PlayRecords(painter, fonts, picture);
}

void PlayMetafileScaled(QPainter& painter, const TMetafile& picture, const QRectF& target)
{
    if (picture.ReferenceWidth() <= 0 || picture.ReferenceHeight() <= 0 || target.isEmpty()) {
        return;
    }
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / picture.ReferenceWidth(), target.height() / picture.ReferenceHeight());
    PlayMetafile(painter, picture);
    painter.restore();
}

QImage RenderMetafile(const TMetafile& picture, int widthPixels, int heightPixels)
{
    if (widthPixels <= 0 || heightPixels <= 0) {
        return QImage();
    }
    QImage image(widthPixels, heightPixels, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PlayMetafileScaled(painter, picture, QRectF(0, 0, widthPixels, heightPixels));
    painter.end();
    return image;
}
