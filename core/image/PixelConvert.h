#pragma once

#include "core/image/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorv {

// How a 32-bit, 24-bit-deep frame from the display server lays out its bytes in memory. A
// little-endian server sends blue, green, red and a padding byte; a big-endian one the reverse.
enum class FrameByteOrder { bgrx, xrgb };

// Converts `height` rows of `width` padded pixels, `stride` bytes apart, into RGBA8. The padding
// byte carries nothing (servers leave garbage there), so every alpha becomes 255. An empty image
// when the sizes are below 1, the stride is shorter than a row, or `frame` is too short.
RgbaImage rgbaFromFrame(
    std::span<const std::uint8_t> frame, std::size_t stride, int width, int height, FrameByteOrder order);

// The same conversion into caller-owned memory of width * height * 4 bytes; no checks.
void convertFrameRows(
    const std::uint8_t* frame, std::size_t stride, int width, int height, FrameByteOrder order, std::uint8_t* rgba);

} // namespace zorv
