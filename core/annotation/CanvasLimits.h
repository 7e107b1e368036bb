#pragma once

#include "core/annotation/Annotation.h"
#include "core/geometry/Geometry.h"

#include <optional>

namespace zorv {

// The largest canvas that is ever turned into a bitmap. Canvas rectangles, image sizes and
// mark positions come from stored files; without this bound a crafted file could make the
// editor or the renderer ask for any amount of memory.
struct CanvasLimits {
    static constexpr double maxSide = 32768;
    // 1 GiB of RGBA8; far beyond the tallest scrolling capture on the widest display.
    static constexpr double maxPixels = 268435456;

    // Whether a bitmap of this size may be allocated: finite, positive, within both limits.
    static bool allows(double width, double height);
    // The rectangle cut to the limits, keeping its top-left corner; a rectangle that is not
    // finite becomes `fallback`.
    static Rect limited(const Rect& canvas, const Rect& fallback);

    // Marks reaching further than this from the image are never drawn and never grow the
    // canvas; thicker lines and larger fonts are drawn at this size.
    static constexpr double maxCoordinate = 1'000'000;
    static constexpr double maxStrokeOrFont = 4096;
    // The mark as it may be drawn: nothing when its geometry is not finite or reaches beyond
    // `maxCoordinate`; its line width and font size cut to 0 … `maxStrokeOrFont`.
    static std::optional<Annotation> drawable(const Annotation& mark);
};

} // namespace zorv
