#pragma once

#include "core/geometry/Geometry.h"
#include "core/image/RgbaImage.h"

#include <optional>

namespace zorv {

// A whole-pixel position, rows counted from the top: in a frozen screen image, or on the desktop.
struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

// Conversions between screen points (top-left origin) and the pixels of an image of that screen
// taken at `scale` pixels per point.
struct PixelGeometry {
    // The pixel a point lies over: floor(point × scale) on each axis.
    static PixelPoint pixelAt(Point point, double scale);

    // The pixel rectangle of a cut: origin, width and height each point × scale rounded to the
    // nearest whole number, halves away from zero. Rounding the size rather than the far edge
    // keeps one rectangle in points the same size wherever it lies.
    static PixelRect pixelRect(const Rect& points, double scale);

    // What of `points` can actually be cut from an image of `imageWidth` × `imageHeight` pixels:
    // the pixel rectangle clipped to the image, nothing when no pixel of it lies inside.
    static std::optional<PixelRect> cutRect(const Rect& points, double scale, int imageWidth, int imageHeight);

    // The overlap of two pixel rectangles; empty (all zero) when they don't overlap.
    static PixelRect intersect(const PixelRect& a, const PixelRect& b);

    // Halves away from zero, saturating at the int range (NaN gives 0).
    static int roundHalfAway(double value);
};

} // namespace zorv
