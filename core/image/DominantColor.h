#pragma once

#include "core/geometry/Color.h"

#include <cstdint>
#include <span>

namespace zorv {

// The most common colour along the border of an image: the editor's automatic canvas fill.
struct DominantColor {
    // Border pixels of an RGBA8 buffer (layout as in AlphaBounds) are grouped by the upper four
    // bits of red, green and blue; the fullest group wins, the lowest group key on a tie, and
    // its pixels' mean is the result, always opaque. Alpha is ignored. Opaque white for an empty
    // size or a buffer too short for it.
    static RGBA edgeColor(std::span<const std::uint8_t> rgba, int width, int height);
};

} // namespace zorv
