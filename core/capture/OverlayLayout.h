#pragma once

#include "core/capture/PixelGeometry.h"
#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

#include <optional>
#include <string>

namespace zorv {

// Where the area overlay's loupe and read-outs go, and what they say. View points, top-left
// origin.
struct OverlayLayout {
    static constexpr double lensSide = 130;
    static constexpr double loupeInset = 5;
    static constexpr double pointerGap = 24;
    static constexpr double edgeMargin = 4;
    static constexpr double chipGap = 6;
    static constexpr double chipHeight = 24;
    static constexpr double chipPadding = 10;
    static constexpr int loupePixels = 15;
    static constexpr double loupeCell = 8;

    // Below and right of the pointer; to its left when it would pass the right edge, and
    // above it (with the info chip under the lens) when the pair would pass the bottom edge.
    static Rect lensFrame(Point mouse, const Rect& bounds);
    // Centred under the lens, at least as wide as it.
    static Rect infoChipFrame(const Rect& lens, double fittingWidth);
    // Above the selection's top-left corner, or below its bottom edge when there is no room;
    // inside its top edge when neither fits; always wholly inside `bounds`.
    static Rect sizeChipFrame(const Rect& selection, double labelWidth, const Rect& bounds);

    // The colour's hex text (or "—" without one), two spaces, then the pointer position in
    // whole points: "#1E90FF  412, 77".
    static std::string infoText(const std::optional<RGBA>& color, Point mouse);
    // The selection's size in pixels of the frozen image: "400 × 300".
    static std::string sizeText(const Rect& selection, double scale);

    // The part of the loupe's pixel square around `center` that lies inside the image, and
    // where it is drawn in the loupe (cells of `cell` points); nothing when none of it does.
    struct LoupeSource {
        PixelRect pixels;
        Rect target;
        bool operator==(const LoupeSource&) const = default;
    };
    static std::optional<LoupeSource> loupeSource(
        PixelPoint center, int imageWidth, int imageHeight, int side = loupePixels, double cell = loupeCell);
};

} // namespace zorv
