#pragma once

#include "core/image/RgbaImage.h"

namespace zorv {

// The shadow a desktop casts under a window, drawn by us where no compositing manager does:
// soft, and dropped downwards. Sizes are in points and fit within a window capture's margin
// (three sigmas plus the drop stay below 64 points).
struct WindowShadow {
    static constexpr double sigmaPoints = 12;
    static constexpr double dropPoints = 10;
    static constexpr double opacity = 0.45;

    // `canvas`, holding the window alone on transparency, laid over the shadow of the window's
    // shape at `scale` pixels per point. Straight alpha in and out; an empty canvas stays empty.
    static RgbaImage under(const RgbaImage& canvas, double scale);
};

} // namespace zorv
