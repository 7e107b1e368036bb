#pragma once

#include "core/geometry/Geometry.h"
#include "core/recording/SmoothedPath.h"
#include "core/recording/ZoomTimeline.h"

#include <optional>

namespace zorv {

// The part of the source video that fills the output frame at each moment: the base crop,
// zoomed by the zoom timeline towards the zoom's focus or the followed pointer, kept inside
// the source.
struct CameraPath {
    double sourceWidth = 0;
    double sourceHeight = 0;
    Rect baseCrop;
    ZoomTimeline zooms;
    std::optional<SmoothedPath> follow;
    // Aim at the target at full weight even unzoomed (panning a cropped frame after the pointer).
    bool followsWhenNotZoomed = false;

    // Source pixels. Called for every output frame and motion-blur sub-frame: allocates nothing.
    Rect rect(double t) const;
};

} // namespace zorv
