#pragma once

#include "core/image/RgbaImage.h"

#include <optional>

namespace zorv {

// The part of `rect` that lies on `image`, copied out. A rectangle partly outside gives the part
// inside; nothing when no pixel of it lies on the image.
std::optional<RgbaImage> crop(const RgbaImage& image, const PixelRect& rect);

// The overlap of two pixel rectangles; empty (0 × 0 at the origin) when they don't meet.
PixelRect intersection(const PixelRect& a, const PixelRect& b);

} // namespace zorv
