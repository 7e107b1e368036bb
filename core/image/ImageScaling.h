#pragma once

#include "core/image/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zorv {

// The one-pixel-per-point size of an image of `pixels` taken at `scale`: each side divided by
// the scale and rounded to the nearest whole number, halves away from zero (3025 × 1965 at 2
// gives 1513 × 983). Nothing when there is nothing to do: a scale of 1 or less (or not a number),
// or a side that would come out below 1.
std::optional<PixelSize> oneXSize(PixelSize pixels, double scale);

// The size of a thumbnail whose longer side is at most `maxSide`: both sides times
// min(maxSide / longer side, 1), truncated, then at least 1. Never larger than the image
// (3024 × 1964 at 160 gives 160 × 103; 4000 × 10 gives 160 × 1). 0 × 0 for an empty size.
PixelSize thumbnailSize(PixelSize pixels, int maxSide);

// The image resampled to `target` by area averaging, each output pixel the alpha-weighted mean
// of the source area it covers, so transparent pixels don't darken their neighbours. A target
// side larger than the source side is clamped to it; below 1, to 1. Empty for an empty image.
RgbaImage downscale(const RgbaImage& image, PixelSize target);
// The same over `height` rows of `width` RGBA8 pixels, `stride` bytes apart.
RgbaImage downscale(const std::uint8_t* rgba, std::size_t stride, int width, int height, PixelSize target);

} // namespace zorv
