/*
 * Rectangle arithmetic for the crop tool: where each handle sits, how dragging one reshapes the
 * rectangle, and how a rectangle is fitted to a ratio or shifted within bounds. The four edge
 * predicates decide which edges a handle drags, and resize works on edge coordinates before
 * turning them back into origin and size. No function keeps state; each returns a new value from
 * the rectangle it is given.
 */
#include "core/image/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// An infinite ratio would make the derived side zero or not a number.
bool isRatio(double aspect)
{
    return aspect > 0 && std::isfinite(aspect);
}

// A corner handle moves two edges and a side handle one, so topLeft answers true here and in
// movesTop.
bool movesLeft(CropHandle h)
{
    return h == CropHandle::topLeft || h == CropHandle::bottomLeft || h == CropHandle::left;
}
bool movesRight(CropHandle h)
{
    return h == CropHandle::topRight || h == CropHandle::right || h == CropHandle::bottomRight;
}
bool movesTop(CropHandle h)
{
    return h == CropHandle::topLeft || h == CropHandle::top || h == CropHandle::topRight;
}
bool movesBottom(CropHandle h)
{
    return h == CropHandle::bottomRight || h == CropHandle::bottom || h == CropHandle::bottomLeft;
}

} // namespace

Point CropGeometry::handlePoint(CropHandle handle, const Rect& rect)
{
    const double midX = rect.x + rect.width / 2;
    const double midY = rect.y + rect.height / 2;
    switch (handle) {
    case CropHandle::topLeft:
        return { rect.x, rect.y };
    case CropHandle::top:
        return { midX, rect.y };
    case CropHandle::topRight:
        return { rect.maxX(), rect.y };
    case CropHandle::right:
        return { rect.maxX(), midY };
    case CropHandle::bottomRight:
        return { rect.maxX(), rect.maxY() };
    case CropHandle::bottom:
        return { midX, rect.maxY() };
    case CropHandle::bottomLeft:
        return { rect.x, rect.maxY() };
    case CropHandle::left:
        return { rect.x, midY };
    }
    // Reached only for a value outside the enumerators.
    return { rect.x, rect.y };
}

Rect CropGeometry::resize(const Rect& rect, CropHandle handle, Point to, double minSize, std::optional<double> aspect)
{
    const double minX = rect.x, minY = rect.y, maxX = rect.maxX(), maxY = rect.maxY();
    // Each new edge is clamped against the opposite edge: dragging the left handle of a rectangle
    // spanning 0 to 100 to x = 95 with minSize 10 gives min(95, 90) = 90, a width of 10.
    const double newMinX = movesLeft(handle) ? std::min(to.x, maxX - minSize) : minX;
    // Measured from newMinX, which for a right-side handle is the unmoved left edge.
    const double newMaxX = movesRight(handle) ? std::max(to.x, newMinX + minSize) : maxX;
    const double newMinY = movesTop(handle) ? std::min(to.y, maxY - minSize) : minY;
    const double newMaxY = movesBottom(handle) ? std::max(to.y, newMinY + minSize) : maxY;
    const double w = newMaxX - newMinX;
    const double h = newMaxY - newMinY;

    if (!aspect || !isRatio(*aspect))
        return { newMinX, newMinY, w, h };
    const double a = *aspect;
    // At corners and on the left and right handles the width wins and the height is derived; the
    // edge opposite the dragged one stays put.
    switch (handle) {
    case CropHandle::topLeft:
    case CropHandle::topRight:
        // Top corners keep the bottom edge fixed, so the top follows from it.
        return { newMinX, newMaxY - w / a, w, w / a };
    case CropHandle::bottomLeft:
    case CropHandle::bottomRight:
        return { newMinX, newMinY, w, w / a };
    case CropHandle::left:
    case CropHandle::right:
        // A side handle centres the derived height on the original rectangle's middle: ratio 2,
        // width 200, original y 0 and height 50 give height 100 and y = 25 - 50 = -25.
        return { newMinX, rect.y + rect.height / 2 - (w / a) / 2, w, w / a };
    case CropHandle::top:
    case CropHandle::bottom:
        // Top and bottom handles derive the width from the height and centre it the same way
        // horizontally.
        return { rect.x + rect.width / 2 - (h * a) / 2, newMinY, h * a, h };
    }
    return { newMinX, newMinY, w, h };
}

Rect CropGeometry::fit(const Rect& rect, double aspect)
{
    if (!isRatio(aspect))
        return rect;
    // The height times the ratio is the widest the ratio allows; when that exceeds the width, the
    // width is kept and the height shrinks instead: a 300 × 100 rectangle at ratio 1 gives 100 ×
    // 100 at x offset 100.
    const double newWidth = std::min(rect.height * aspect, rect.width);
    const double newHeight = newWidth / aspect;
    return { rect.x + (rect.width - newWidth) / 2, rect.y + (rect.height - newHeight) / 2, newWidth, newHeight };
}

Rect CropGeometry::move(const Rect& rect, double dx, double dy, const Rect& bounds)
{
    // The lower limit first, so that a rectangle larger than the bounds ends at their origin.
    const double x = std::min(std::max(rect.x + dx, bounds.x), std::max(bounds.x, bounds.maxX() - rect.width));
    // The same clamp vertically: with bounds from 0 to 100 and a height of 30 at y 60, dy 20 gives
    // min(80, 70) = 70.
    const double y = std::min(std::max(rect.y + dy, bounds.y), std::max(bounds.y, bounds.maxY() - rect.height));
    return { x, y, rect.width, rect.height };
}

} // namespace zorv
