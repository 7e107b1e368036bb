#pragma once

#include "core/annotation/CanvasBackground.h"
#include "core/geometry/Color.h"

#include <QImage>

#include <optional>

namespace zorv {

// What fills a canvas where the image doesn't reach.
struct CanvasFill {
    // The dominant colour of the image's border, read from a 64 × 64 reduction of the whole
    // image, never from the full bitmap. Opaque white when no reduction can be made.
    static RGBA edgeColor(const QImage& image);
    // The fill for a background choice; nothing for transparent.
    static std::optional<RGBA> color(CanvasBackground background, const RGBA& edge);
};

} // namespace zorv
