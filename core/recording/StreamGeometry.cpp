/*
 * Turns a captured screen, screen area or window into the device-pixel rectangle to read and an
 * even-sided video size, converting between device pixels and points through the scale.
 */
#include "core/recording/StreamGeometry.h"

#include "core/recording/RecordingMath.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// A NaN, infinite, zero or negative scale is treated as 1.
double usableScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

PixelSize videoSize(double widthPoints, double heightPoints, double scale, bool at1x)
{
    // With at1x, points become video pixels one to one; otherwise the scale applies.
    const double s = at1x ? 1 : scale;
    return { RecordingMath::evenPixels(widthPoints, s), RecordingMath::evenPixels(heightPoints, s) };
}

} // namespace

StreamGeometry StreamGeometry::display(const PixelRect& screen, double scale, bool at1x)
{
    const double s = usableScale(scale);
    return { screen, videoSize(screen.width / s, screen.height / s, s, at1x) };
}

std::optional<StreamGeometry> StreamGeometry::area(const PixelRect& screen, double scale, const Rect& points, bool at1x)
{
    const double s = usableScale(scale);
    if (!(std::isfinite(points.x) && std::isfinite(points.y) && std::isfinite(points.width)
            && std::isfinite(points.height)))
        return std::nullopt;
    const Rect whole = points.integral();
    // The selection can't reach past its screen, but a stale rectangle after a monitor change can.
    const double left = std::max(whole.x, 0.0);
    const double top = std::max(whole.y, 0.0);
    // Clips to the screen in points: a 2880-pixel-wide screen at scale 2 is 1440 points wide, so a
    // rectangle reaching 1500 is cut at 1440.
    const double right = std::min(whole.maxX(), std::floor(screen.width / s));
    const double bottom = std::min(whole.maxY(), std::floor(screen.height / s));
    // Less than one point left on either axis means nothing of the rectangle lies on the screen.
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    const auto px = [s](double points) { return static_cast<int>(std::lround(points * s)); };
    StreamGeometry geometry;
    // Each edge is rounded to device pixels on its own, so the width and height are differences of
    // rounded edges.
    geometry.source = { screen.x + px(left), screen.y + px(top), px(right) - px(left), px(bottom) - px(top) };
    geometry.video = videoSize(right - left, bottom - top, s, at1x);
    return geometry;
}

StreamGeometry StreamGeometry::window(const PixelRect& window, double scale, bool at1x)
{
    const double s = usableScale(scale);
    return { window, videoSize(window.width / s, window.height / s, s, at1x) };
}

} // namespace zorv
