/*
 * Fills and image draws are split into horizontal bands of at most bandRows rows, and each band
 * goes to QPainter as its own call. The point-and-image form builds the full target and source
 * rectangles and then goes through the banded drawImage.
 */
#include "ZorvApp/capture/OverlayPainting.h"

#include <QPainter>

#include <algorithm>

namespace zorv::OverlayPainting {

void fill(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    // The last band is clipped to what is left: a rect 100 rows tall is filled as bands of 48, 48
    // and 4 rows.
    for (double top = rect.top(); top < rect.bottom(); top += bandRows)
        painter.fillRect(
            QRectF(rect.left(), top, rect.width(), std::min<double>(bandRows, rect.bottom() - top)), colour);
}

void drawImage(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source)
{
    if (target.isEmpty() || source.isEmpty())
        return;
    // Source rows per target row: a 100-row target over a 200-row source gives 2, so the band at
    // target row 48 reads source rows 96 to 191.
    const double ratio = source.height() / target.height();
    for (double top = target.top(); top < target.bottom(); top += bandRows) {
        const double rows = std::min<double>(bandRows, target.bottom() - top);
        const QRectF to(target.left(), top, target.width(), rows);
        const QRectF from(source.left(), source.top() + (top - target.top()) * ratio, source.width(), rows * ratio);
        painter.drawImage(to, image, from);
    }
}

void drawImage(QPainter& painter, QPointF origin, const QImage& image)
{
    const QSizeF size = image.deviceIndependentSize();
    drawImage(painter, QRectF(origin, size), image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

} // namespace zorv::OverlayPainting
