#pragma once

#include "core/geometry/Geometry.h"
#include "core/image/RgbaImage.h"

#include <optional>

namespace zorv {

// Which desktop pixels a recording reads and how large its video is. The desktop is in device
// pixels; the application thinks in points, `scale` device pixels each.
struct StreamGeometry {
    PixelRect source; // desktop pixels read for every frame
    PixelSize video; // even sides, at least 2; frames are scaled to it when they differ

    bool operator==(const StreamGeometry&) const = default;

    // A whole screen whose device pixels are `screen`. With `at1x` the video has one pixel a point.
    static StreamGeometry display(const PixelRect& screen, double scale, bool at1x);
    // A rectangle of the screen in points from its top-left corner, widened to whole points and cut
    // to the screen; nothing when no part of it lies on the screen.
    static std::optional<StreamGeometry> area(const PixelRect& screen, double scale, const Rect& points, bool at1x);
    // A window whose frame covers `window` desktop pixels.
    static StreamGeometry window(const PixelRect& window, double scale, bool at1x);
};

} // namespace zorv
