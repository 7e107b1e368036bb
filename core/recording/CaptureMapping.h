#pragma once

#include "core/geometry/Geometry.h"

namespace zorv {

// Maps global screen points of the captured area to pixels of the recorded video.
struct CaptureMapping {
    Rect area; // screen points, top-left origin, y downwards
    double videoWidth = 0;
    double videoHeight = 0;

    bool operator==(const CaptureMapping&) const = default;

    // Video pixels per point horizontally; 1 for an area without width.
    double scale() const;
    // Points outside the area map outside the video; nothing is clamped.
    Point videoPoint(double x, double y) const;
};

} // namespace zorv
