#pragma once

#include "core/geometry/Geometry.h"
#include "core/presentation/Presentation.h"

namespace zorv {

// The one geometric rule of Present mode: the output canvas, the card (image with its frame
// bar) and the image inside it, all in canvas pixels, and the pixels per point for every
// point-valued setting. Computed, never stored.
struct PresentationLayout {
    double canvasWidth = 0; // whole pixels
    double canvasHeight = 0;
    Rect window;
    Rect image;
    double scale = 0;

    bool operator==(const PresentationLayout&) const = default;

    // Stored looks carry numbers nobody checked; these keep what a look adds to the canvas
    // within reason. Padding in points per side, exact sides in pixels, ratio either way.
    static constexpr double kMaxPadding = 1000;
    static constexpr int kMaxExactSide = 16384;
    static constexpr double kMaxAspectRatio = 16;

    // Callers pass a positive capture size in pixels and a positive scale (pixels per point).
    static PresentationLayout compute(
        double pixelWidth, double pixelHeight, double scale, const Presentation& presentation);
};

} // namespace zorv
