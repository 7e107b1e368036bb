#include "ZorvApp/capture/LoupeView.h"

#include "core/capture/OverlayLayout.h"

#include <QPainter>
#include <QPainterPath>

namespace zorv {

LoupeView::LoupeView(QImage image, int pixels, double cell) : image_(std::move(image)), pixels_(pixels), cell_(cell) {}

void LoupeView::paint(QPainter& painter, QPointF origin, double cornerRadius) const
{
    painter.save();
    const QRectF bounds(origin, QSizeF(side(), side()));
    QPainterPath clip;
    clip.addRoundedRect(bounds, cornerRadius, cornerRadius);
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillRect(bounds, Qt::black);

    if (const auto source = OverlayLayout::loupeSource(center, image_.width(), image_.height(), pixels_, cell_)) {
        const QRect from(source->pixels.x, source->pixels.y, source->pixels.width, source->pixels.height);
        const QRectF to(origin.x() + source->target.x, origin.y() + source->target.y, source->target.width,
                        source->target.height);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(to, image_, from);
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0, 0, 0, 64), 0.5));
    for (int i = 1; i < pixels_; ++i) {
        const double at = i * cell_;
        painter.drawLine(QPointF(origin.x() + at, origin.y()), QPointF(origin.x() + at, bounds.bottom()));
        painter.drawLine(QPointF(origin.x(), origin.y() + at), QPointF(bounds.right(), origin.y() + at));
    }
    const double middle = (pixels_ / 2) * cell_;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(origin.x() + middle, origin.y() + middle, cell_, cell_).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.restore();
}

} // namespace zorv
