/*
 * Converts X-style premultiplied ARGB cursor words to a straight-alpha RGBA image, enlarges a
 * picture by whole-pixel blocks and builds a byte fingerprint for comparing pointers. All work on
 * the RgbaImage layout of four bytes per pixel, row by row.
 */
#include "core/recording/PointerShape.h"

#include <cstring>

namespace zorv::PointerShape {

RgbaImage fromPremultipliedArgb(int width, int height, std::span<const std::uint32_t> argb)
{
    // The size check divides instead of multiplying width by height, so a large size can't
    // overflow. For example, 4×3 with 11 words gives 11/4 = 2 < 3, so the result is empty.
    if (width < 1 || height < 1 || argb.size() / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
        return {};
    RgbaImage out = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = argb[static_cast<std::size_t>(y) * width + x];
            const unsigned a = word >> 24;
            std::uint8_t* px = row + x * 4;
            // Fully transparent pixels are left as blank() made them; this also avoids dividing by
            // zero.
            if (a == 0)
                continue;
            const auto straight = [a](unsigned c) {
                // Un-premultiplies with rounding: c = 64 at a = 128 gives (16320 + 64) / 128 =
                // 128. A colour above its alpha would exceed 255, so it is clamped.
                const unsigned v = (c * 255 + a / 2) / a;
                return static_cast<std::uint8_t>(v > 255 ? 255 : v);
            };
            // The word's red, green and blue bytes become the image's first three bytes, with
            // alpha last.
            px[0] = straight((word >> 16) & 0xFF);
            px[1] = straight((word >> 8) & 0xFF);
            px[2] = straight(word & 0xFF);
            px[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

RgbaImage enlarged(const RgbaImage& image, int factor)
{
    if (image.isEmpty() || factor < 1)
        return {};
    // Each output pixel copies the source pixel at (x/factor, y/factor). With factor 3, output
    // columns 0 to 2 all copy source column 0.
    RgbaImage out = RgbaImage::blank(image.width * factor, image.height * factor);
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* src = image.row(y / factor);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < out.width; ++x)
            std::memcpy(dst + x * 4, src + (x / factor) * 4, 4);
    }
    return out;
}

std::string fingerprint(const PointerImage& pointer)
{
    std::string bytes;
    // Sizes and hot spot go first as doubles, then the raw pixels. The name is not included, so
    // pointers that differ only by name give equal bytes.
    const double header[] = { double(pointer.image.width), double(pointer.image.height), double(pointer.hotspotX),
        double(pointer.hotspotY) };
    bytes.append(reinterpret_cast<const char*>(header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(pointer.image.pixels.data()), pointer.image.pixels.size());
    return bytes;
}

} // namespace zorv::PointerShape
