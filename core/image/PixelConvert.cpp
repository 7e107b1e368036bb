/*
 * Converts 32-bit padded frames from the display server into RGBA images. `rgbaFromFrame` checks
 * the sizes and buffer length, allocates a blank image and hands it to `convertFrameRows`, which
 * reorders each pixel's bytes row by row and sets alpha opaque.
 */
#include "core/image/PixelConvert.h"

#include <cstdint>

namespace zorv {

void convertFrameRows(
    const std::uint8_t* frame, std::size_t stride, int width, int height, FrameByteOrder order, std::uint8_t* rgba)
{
    const std::size_t count = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = frame + static_cast<std::size_t>(y) * stride;
        // Output rows are packed at width × 4 bytes, while input rows advance by the caller's
        // stride.
        std::uint8_t* out = rgba + static_cast<std::size_t>(y) * count * 4;
        // Byte loops written this way compile to shuffles; no alignment is assumed.
        if (order == FrameByteOrder::bgrx) {
            for (std::size_t x = 0; x < count; ++x) {
                out[x * 4 + 0] = in[x * 4 + 2];
                out[x * 4 + 1] = in[x * 4 + 1];
                out[x * 4 + 2] = in[x * 4 + 0];
                out[x * 4 + 3] = 255;
            }
        } else {
            for (std::size_t x = 0; x < count; ++x) {
                // In xrgb the padding byte comes first, followed by red, green and blue.
                out[x * 4 + 0] = in[x * 4 + 1];
                out[x * 4 + 1] = in[x * 4 + 2];
                out[x * 4 + 2] = in[x * 4 + 3];
                out[x * 4 + 3] = 255;
            }
        }
    }
}

RgbaImage rgbaFromFrame(
    std::span<const std::uint8_t> frame, std::size_t stride, int width, int height, FrameByteOrder order)
{
    if (width < 1 || height < 1)
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (stride < rowBytes)
        return {};
    const std::size_t gaps = static_cast<std::size_t>(height - 1);
    // Checks that stride × (height − 1) + rowBytes fits in size_t before the length test below
    // computes it.
    if (gaps > (SIZE_MAX - rowBytes) / stride)
        return {};
    // The last row needs only its pixels, not a whole stride.
    if (frame.size() < stride * gaps + rowBytes)
        return {};
    RgbaImage image = RgbaImage::blank(width, height);
    convertFrameRows(frame.data(), stride, width, height, order, image.pixels.data());
    return image;
}

} // namespace zorv
