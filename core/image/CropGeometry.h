#pragma once

#include "core/geometry/Geometry.h"

#include <optional>

namespace zorv {

// The eight handles of the crop rectangle, clockwise from the top-left corner. The editor
// draws and hit-tests them in this order; the first within reach wins.
enum class CropHandle { topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };

inline constexpr CropHandle kAllCropHandles[] = { CropHandle::topLeft, CropHandle::top, CropHandle::topRight,
    CropHandle::right, CropHandle::bottomRight, CropHandle::bottom, CropHandle::bottomLeft, CropHandle::left };

// Rectangle arithmetic of the crop tool, in image pixels with y growing downwards. An aspect
// ratio is width / height; absent, zero, negative or not a finite number means free.
struct CropGeometry {
    static Point handlePoint(CropHandle handle, const Rect& rect);

    // `rect` is the rectangle as it was when the drag began. A moved edge stops `minSize` short
    // of the opposite one instead of crossing it; with a ratio, one side follows from the other.
    static Rect resize(const Rect& rect, CropHandle handle, Point to, double minSize, std::optional<double> aspect);

    // The largest rectangle of the ratio inside `rect`, centred in it.
    static Rect fit(const Rect& rect, double aspect);

    // Shifted by (dx, dy) and kept inside `bounds`; a rectangle larger than the bounds sticks to
    // their left or top edge.
    static Rect move(const Rect& rect, double dx, double dy, const Rect& bounds);
};

} // namespace zorv
