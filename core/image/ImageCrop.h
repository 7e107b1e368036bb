#pragma once

#include "core/image/RgbaImage.h"

#include <optional>
#include <vector>

namespace zorv {

// The part of `rect` that lies on `image`, copied out. A rectangle partly outside gives the part
// inside; nothing when no pixel of it lies on the image.
std::optional<RgbaImage> crop(const RgbaImage& image, const PixelRect& rect);

// The overlap of two pixel rectangles; empty (0 × 0 at the origin) when they don't meet.
PixelRect intersection(const PixelRect& a, const PixelRect& b);

// What is left of `rects` once `cut` is taken out of each: at most four bands per rectangle,
// none overlapping `cut` or each other where `rects` don't overlap. Empty input rectangles go.
std::vector<PixelRect> subtract(const std::vector<PixelRect>& rects, const PixelRect& cut);

} // namespace zorv
