/*
 * Paints the magnifier by composing three cached images: the cells copied from the image without
 * smoothing, a grid layer holding the centre ring, and a rounded mask applied with DestinationIn.
 * The grid and the mask are rebuilt only when the pixel size, the device pixel ratio or the corner
 * radius changes; the cells are redrawn on every paint.
 */
#include "ZorvApp/capture/LoupeView.h"

#include "ZorvApp/capture/OverlayPainting.h"
#include "core/capture/OverlayLayout.h"

#include <QPainter>

namespace zorv {

LoupeView::LoupeView(QImage image, int pixels, double cell)
    : image_(std::move(image))
    , pixels_(pixels)
    , cell_(cell)
{
}

void LoupeView::paint(QPainter& painter, QPointF origin, double cornerRadius) const
{
    // Drawn in a small buffer of its own and rounded there: a clip path on the screen-sized
    // target would be rasterised over the whole target.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // With the defaults, side is 15 × 8 = 120 points, so at a ratio of 2 the buffers are 240 × 240
    // pixels.
    const QSize pixelSize = (QSizeF(side(), side()) * dpr).toSize();
    if (buffer_.size() != pixelSize || buffer_.devicePixelRatio() != dpr || maskRadius_ != cornerRadius) {
        buffer_ = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        buffer_.setDevicePixelRatio(dpr);
        mask_ = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        mask_.setDevicePixelRatio(dpr);
        mask_.fill(Qt::transparent);
        QPainter shape(&mask_);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(Qt::black);
        shape.drawRoundedRect(QRectF(0, 0, side(), side()), cornerRadius, cornerRadius);
        maskRadius_ = cornerRadius;

        // The grid and the centre ring never change: drawn once, then laid over the cells.
        grid_ = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        grid_.setDevicePixelRatio(dpr);
        grid_.fill(Qt::transparent);
        QPainter lines(&grid_);
        const QColor faint(0, 0, 0, 64);
        // One device pixel wide at any ratio: 0.5 point at a ratio of 2.
        const double hair = 1 / dpr;
        // Lines go only on the inner cell edges, 1 … pixels − 1; the outer edge is left to the
        // rounded mask.
        for (int i = 1; i < pixels_; ++i) {
            const double at = i * cell_;
            lines.fillRect(QRectF(at, 0, hair, side()), faint);
            lines.fillRect(QRectF(0, at, side(), hair), faint);
        }
        // The centre cell, outlined just outside its edges.
        const double middle = (pixels_ / 2) * cell_;
        // The ring reaches 1.25 points beyond each side, so its 1.5-point strokes cover only 0.25
        // point of the cell itself.
        const QRectF ring = QRectF(middle, middle, cell_, cell_).adjusted(-1.25, -1.25, 1.25, 1.25);
        const double width = 1.5;
        // Source mode writes the white strokes over the grid lines instead of blending with them.
        lines.setCompositionMode(QPainter::CompositionMode_Source);
        lines.fillRect(QRectF(ring.left(), ring.top(), ring.width(), width), Qt::white);
        lines.fillRect(QRectF(ring.left(), ring.bottom() - width, ring.width(), width), Qt::white);
        lines.fillRect(QRectF(ring.left(), ring.top(), width, ring.height()), Qt::white);
        lines.fillRect(QRectF(ring.right() - width, ring.top(), width, ring.height()), Qt::white);
    }

    // Black first, so cells that loupeSource leaves out, beyond the image edges, stay black.
    buffer_.fill(Qt::black);
    QPainter cells(&buffer_);
    if (const auto source = OverlayLayout::loupeSource(center, image_.width(), image_.height(), pixels_, cell_)) {
        const QRect from(source->pixels.x, source->pixels.y, source->pixels.width, source->pixels.height);
        const QRectF to(source->target.x, source->target.y, source->target.width, source->target.height);
        // Nearest-neighbour scaling keeps each image pixel a sharp square.
        cells.setRenderHint(QPainter::SmoothPixmapTransform, false);
        cells.drawImage(to, image_, from);
    }
    OverlayPainting::drawImage(cells, QPointF(0, 0), grid_);
    // DestinationIn keeps the drawn pixels only where the mask is opaque, cutting off the rounded
    // corners.
    cells.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    OverlayPainting::drawImage(cells, QPointF(0, 0), mask_);
    cells.end();

    OverlayPainting::drawImage(painter, origin, buffer_);
}

} // namespace zorv
