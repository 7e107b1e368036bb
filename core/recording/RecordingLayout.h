#pragma once

#include "core/geometry/Geometry.h"
#include "core/presentation/PresentationLayout.h"
#include "core/recording/RecordingStyle.h"

#include <cstdint>

namespace zorv {

// The geometry of a recording's output: the canvas, the card and the video image on it (output
// pixels, top-left origin), output pixels per point, and the part of the source shown unzoomed.
// Canvas sides are whole and even; everything else stays fractional.
struct RecordingLayout {
    // Largest canvas side: beyond it doubles no longer hold every whole number. Sides are
    // checked against it before they become integers.
    static constexpr std::int64_t maxCanvasSide = std::int64_t { 1 } << 53;

    std::int64_t canvasWidth = 2;
    std::int64_t canvasHeight = 2;
    Rect window;
    Rect image;
    double scale = 1;
    Rect baseCrop; // source pixels

    bool operator==(const RecordingLayout&) const = default;

    // `sourceWidth` × `sourceHeight` video pixels, `pointScale` source pixels per screen point.
    // A source side that is not positive counts as 0.
    static RecordingLayout compute(
        double sourceWidth, double sourceHeight, double pointScale, const RecordingStyle& style);

    // The largest rectangle of width ÷ height = aspect inside `rect`, centred; `rect` itself
    // when the aspect or a side is not positive.
    static Rect fitted(double aspect, const Rect& rect);

    // Shrunk to fit within maxWidth × maxHeight pixels; never enlarged.
    RecordingLayout scaled(double maxWidth, double maxHeight) const;

    // For drawing the background and card with Present mode's renderer.
    PresentationLayout presentationLayout() const;
};

} // namespace zorv
