/*
 * Converts desktop positions of the capture area to video pixels by a separate scale factor per
 * axis, video size over area size.
 */
#include "core/recording/CaptureMapping.h"

namespace zorv {

CaptureMapping CaptureMapping::ofSource(const PixelRect& source, const PixelSize& video)
{
    return { Rect { double(source.x), double(source.y), double(source.width), double(source.height) },
        double(video.width), double(video.height) };
}

double CaptureMapping::scale() const
{
    return area.width > 0 ? videoWidth / area.width : 1;
}

Point CaptureMapping::videoPoint(double x, double y) const
{
    const double sx = area.width > 0 ? videoWidth / area.width : 1;
    const double sy = area.height > 0 ? videoHeight / area.height : 1;
    // Example: an area at x 100, 1000 wide, into a 2000-wide video maps desktop x 600 to
    // (600−100)·2 = 1000.
    return { (x - area.x) * sx, (y - area.y) * sy };
}

} // namespace zorv
