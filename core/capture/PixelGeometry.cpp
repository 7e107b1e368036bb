/*
 * Converts point positions to image pixels at a scale, and clips pixel rectangles. Every
 * conversion from double to int goes through `saturate`, so huge or NaN values give a bounded int
 * instead of an undefined cast.
 */
#include "core/capture/PixelGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorv {
namespace {

int saturate(double value)
{
    // NaN is checked first because `std::clamp` would pass it through, and casting NaN to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Both int limits are exactly representable as doubles, so the clamped value always fits the
    // cast.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lo, hi));
}

} // namespace

PixelRect PixelGeometry::intersect(const PixelRect& a, const PixelRect& b)
{
    // 64-bit edges: x + width may pass the int range for rectangles near its ends.
    const long long left = std::max<long long>(a.x, b.x);
    const long long top = std::max<long long>(a.y, b.y);
    const long long right = std::min(static_cast<long long>(a.x) + a.width, static_cast<long long>(b.x) + b.width);
    const long long bottom = std::min(static_cast<long long>(a.y) + a.height, static_cast<long long>(b.y) + b.height);
    // Rectangles that only touch are empty; for example, (0,0,10,10) and (10,0,5,5) give right =
    // left = 10.
    if (right <= left || bottom <= top)
        return {};
    return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
        static_cast<int>(bottom - top) };
}

int PixelGeometry::roundHalfAway(double value)
{
    // std::round rounds halves away from zero.
    return saturate(std::round(value));
}

PixelPoint PixelGeometry::pixelAt(Point point, double scale)
{
    // Flooring puts a point at −0.5 on pixel −1, not pixel 0.
    return { saturate(std::floor(point.x * scale)), saturate(std::floor(point.y * scale)) };
}

PixelRect PixelGeometry::pixelRect(const Rect& points, double scale)
{
    // Each value is rounded on its own; for example, (10.25, 0, 20.25, 5) at scale 2 gives (21, 0,
    // 41, 10).
    return { roundHalfAway(points.x * scale), roundHalfAway(points.y * scale), roundHalfAway(points.width * scale),
        roundHalfAway(points.height * scale) };
}

std::optional<PixelRect> PixelGeometry::cutRect(const Rect& points, double scale, int imageWidth, int imageHeight)
{
    // Edges in doubles, so rectangles far past the int range still clip correctly.
    const double left = std::round(points.x * scale);
    const double top = std::round(points.y * scale);
    const double width = std::round(points.width * scale);
    const double height = std::round(points.height * scale);
    // Written as a negation, the test also rejects NaN sizes.
    if (!(width > 0 && height > 0))
        return std::nullopt;
    const double x0 = std::max(left, 0.0);
    const double y0 = std::max(top, 0.0);
    const double x1 = std::min(left + width, static_cast<double>(imageWidth));
    const double y1 = std::min(top + height, static_cast<double>(imageHeight));
    if (!(x1 > x0 && y1 > y0))
        return std::nullopt;
    // After clipping, the edges lie in [0, image size], so the casts fit. For example,
    // (−10,0,30,10) at scale 1 on a 100×100 image gives (0,0,20,10).
    return PixelRect { static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
        static_cast<int>(y1 - y0) };
}

} // namespace zorv
