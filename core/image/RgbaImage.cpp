/*
 * Builds RgbaImage buffers of width × height × 4 bytes, either freshly zeroed or taking over
 * another image's vector; sizes below 1 give an empty image.
 */
#include "core/image/RgbaImage.h"

namespace zorv {

RgbaImage RgbaImage::blank(int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return image;
}

RgbaImage RgbaImage::reusing(RgbaImage buffer, int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    buffer.width = width;
    buffer.height = height;
    // resize keeps the bytes already there and zero-fills any growth.
    buffer.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return buffer;
}

} // namespace zorv
