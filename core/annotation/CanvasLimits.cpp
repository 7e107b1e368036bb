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
    if (out.width > 0 && out.height > 0 && out.width * out.height > maxPixels)
        out.height = std::floor(maxPixels / out.width);
    return out;
}

} // namespace zorv
