/*
 * Chooses what fills the canvas where the image doesn't reach. edgeColor scales the whole image
 * into a 64 × 64 premultiplied RGBA buffer and passes its bytes to DominantColor::edgeColor. color
 * turns a background choice into that edge colour, a fixed white or black, or nothing for
 * transparent.
 */
#include "ZorvApp/editor/CanvasFill.h"

#include "core/image/DominantColor.h"

#include <QPainter>

namespace zorv {

RGBA CanvasFill::edgeColor(const QImage& image)
{
    constexpr int side = 64;
    const RGBA white { 1, 1, 1, 1 };
    if (image.isNull())
        return white;
    QImage reduced(side, side, QImage::Format_RGBA8888_Premultiplied);
    if (reduced.isNull())
        return white;
    // Starting from transparent means no stale memory is ever read as image content.
    reduced.fill(Qt::transparent);
    {
        QPainter painter(&reduced);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The image is stretched over the whole square, whatever its aspect ratio.
        painter.drawImage(QRectF(0, 0, side, side), image);
    }
    // The span runs over bytesPerLine per row, so any row padding is included along with the 64 ×
    // 4 pixel bytes.
    const auto bytes = static_cast<std::size_t>(reduced.bytesPerLine()) * side;
    return DominantColor::edgeColor(std::span<const std::uint8_t>(reduced.constBits(), bytes), side, side);
}

std::optional<RGBA> CanvasFill::color(CanvasBackground background, const RGBA& edge)
{
    switch (background) {
    case CanvasBackground::autoEdge:
        return edge;
    case CanvasBackground::white:
        return RGBA { 1, 1, 1, 1 };
    case CanvasBackground::black:
        return RGBA { 0, 0, 0, 1 };
    case CanvasBackground::transparent:
        return std::nullopt;
    }
    // Reached only for a value outside the listed cases; it falls back to the edge colour.
    return edge;
}

} // namespace zorv
