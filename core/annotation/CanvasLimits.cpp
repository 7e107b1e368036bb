/*
 * Applies the canvas bounds in three ways: a size check before a bitmap is made, a cut of a canvas
 * rectangle to the limits, and a filter that drops or clamps a mark before it is drawn.
 */
#include "core/annotation/CanvasLimits.h"

#include <algorithm>
#include <cmath>

namespace zorv {

bool CanvasLimits::allows(double width, double height)
{
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0 && width <= maxSide
        && height <= maxSide && width * height <= maxPixels;
}

Rect CanvasLimits::limited(const Rect& canvas, const Rect& fallback)
{
    if (!std::isfinite(canvas.x) || !std::isfinite(canvas.y) || !std::isfinite(canvas.width)
        || !std::isfinite(canvas.height))
        return fallback;
    Rect out = canvas;
    out.width = std::min(out.width, maxSide);
    out.height = std::min(out.height, maxSide);
    // Width is already at most maxSide here, so floor(maxPixels / width) keeps the area within
    // maxPixels. For example, a 32768-wide canvas keeps at most 8192 rows.
    if (out.width > 0 && out.height > 0 && out.width * out.height > maxPixels)
        out.height = std::floor(maxPixels / out.width);
    return out;
}

std::optional<Annotation> CanvasLimits::drawable(const Annotation& mark)
{
    for (double v : { mark.start.x, mark.start.y, mark.end.x, mark.end.y })
        if (!std::isfinite(v) || std::abs(v) > maxCoordinate)
            return std::nullopt;
    // Non-finite sizes are rejected rather than clamped, because a NaN would pass through
    // std::clamp unchanged.
    if (!std::isfinite(mark.lineWidth) || !std::isfinite(mark.fontSize))
        return std::nullopt;
    Annotation out = mark;
    out.lineWidth = std::clamp(mark.lineWidth, 0.0, maxStrokeOrFont);
    out.fontSize = std::clamp(mark.fontSize, 0.0, maxStrokeOrFont);
    return out;
}

} // namespace zorv
