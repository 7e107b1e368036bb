#pragma once

#include "core/geometry/Geometry.h"
#include "core/image/RgbaImage.h"

namespace zorv {

// Maps desktop positions of the captured area to pixels of the recorded video. The area is in the
// same units as the pointer's positions: X11 reports device pixels, whatever the desktop's scale.
struct CaptureMapping {
    Rect area; // desktop pixels, top-left origin, y downwards
    double videoWidth = 0;
    double videoHeight = 0;

    bool operator==(const CaptureMapping&) const = default;

    // The mapping of a recording that reads `source` desktop pixels into a `video` sized file.
    static CaptureMapping ofSource(const PixelRect& source, const PixelSize& video);

    // Video pixels per desktop pixel horizontally; 1 for an area without width.
    double scale() const;
    // Points outside the area map outside the video; nothing is clamped.
    Point videoPoint(double x, double y) const;
};

} // namespace zorv
