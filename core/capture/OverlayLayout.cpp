/*
 * Places the area overlay's read-outs and supplies their text. The lens goes beside the pointer,
 * and its info chip hangs beneath it. The size chip sits next to the selection. `loupeSource` says
 * which image pixels the loupe magnifies and where they land in it.
 */
#include "core/capture/OverlayLayout.h"

#include <algorithm>
#include <cmath>

namespace zorv {

Rect OverlayLayout::lensFrame(Point mouse, const Rect& bounds)
{
    // The lens starts below and right of the pointer; for example, a pointer at (100,100) gives
    // the lens (124,124,130,130).
    Rect lens { mouse.x + pointerGap, mouse.y + pointerGap, lensSide, lensSide };
    // Flipping left puts the lens's right edge 24 points left of the pointer. The vertical flip
    // that follows lifts the lens high enough that the chip under it ends 24 points above the
    // pointer.
    if (lens.maxX() > bounds.maxX() - edgeMargin)
        lens.x = mouse.x - pointerGap - lensSide;
    // The info chip hangs below the lens, so both must fit.
    if (lens.maxY() + chipGap + chipHeight > bounds.maxY() - edgeMargin)
        lens.y = mouse.y - pointerGap - lensSide - chipGap - chipHeight;
    return lens;
}

Rect OverlayLayout::infoChipFrame(const Rect& lens, double fittingWidth)
{
    // The chip widens only when its text needs more than the lens width, and it stays centred on
    // the lens.
    const double width = std::max(lens.width, fittingWidth);
    return { lens.x + lens.width / 2 - width / 2, lens.maxY() + chipGap, width, chipHeight };
}

Rect OverlayLayout::sizeChipFrame(const Rect& selection, double labelWidth, const Rect& bounds)
{
    const double width = labelWidth + 2 * chipPadding;
    // Tries above the selection first; if that passes the top of `bounds`, it tries below it.
    double y = selection.y - chipHeight - chipGap;
    if (y < bounds.y)
        y = selection.maxY() + chipGap;
    // A selection from (nearly) top to bottom leaves no room outside it.
    if (y + chipHeight > bounds.maxY())
        y = selection.y + chipGap;
    // Clamped on both axes; a chip wider than the screen keeps its start visible.
    y = std::max(std::min(y, bounds.maxY() - chipHeight), bounds.y);
    // The upper bound is applied before the lower one, so a chip wider than the screen ends at x =
    // bounds.x.
    const double x = std::max(std::min(selection.x, bounds.maxX() - width), bounds.x);
    return { x, y, width, chipHeight };
}

std::string OverlayLayout::infoText(const std::optional<RGBA>& color, Point mouse)
{
    std::string text = color ? color->hexString() : std::string("\u2014");
    text += "  ";
    // Flooring makes −0.5 read as −1, not 0.
    text += std::to_string(static_cast<long long>(std::floor(mouse.x)));
    text += ", ";
    text += std::to_string(static_cast<long long>(std::floor(mouse.y)));
    return text;
}

std::string OverlayLayout::sizeText(const Rect& selection, double scale)
{
    // The size is scaled, then rounded; for example, 200.25 points at scale 2 is 400.5 pixels,
    // shown as 401.
    return std::to_string(PixelGeometry::roundHalfAway(selection.width * scale)) + " \u00D7 "
        + std::to_string(PixelGeometry::roundHalfAway(selection.height * scale));
}

std::optional<OverlayLayout::LoupeSource> OverlayLayout::loupeSource(
    PixelPoint center, int imageWidth, int imageHeight, int side, double cell)
{
    // With the default side of 15, half is 7, so the square runs from center − 7 to center + 7 and
    // is centred on the pixel.
    const int half = side / 2;
    const PixelRect square { center.x - half, center.y - half, side, side };
    const PixelRect inside = PixelGeometry::intersect(square, { 0, 0, imageWidth, imageHeight });
    if (inside.isEmpty())
        return std::nullopt;
    // The target is offset by the number of clipped cells; for example, a center at x 3 starts the
    // square at −4, so the drawing starts 4 × 8 = 32 points in.
    return LoupeSource { inside,
        { (inside.x - square.x) * cell, (inside.y - square.y) * cell, inside.width * cell, inside.height * cell } };
}

} // namespace zorv
