#include "core/image/ImageCrop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zorv {

PixelRect intersection(const PixelRect& a, const PixelRect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return {};
    // 64-bit edges: x + width may not fit an int.
    const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
    const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
    const std::int64_t right = std::min(std::int64_t { a.x } + a.width, std::int64_t { b.x } + b.width);
    const std::int64_t bottom = std::min(std::int64_t { a.y } + a.height, std::int64_t { b.y } + b.height);
    if (right <= left || bottom <= top)
        return {};
    return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
        static_cast<int>(bottom - top) };
}

std::optional<RgbaImage> crop(const RgbaImage& image, const PixelRect& rect)
{
    const PixelRect part = intersection({ 0, 0, image.width, image.height }, rect);
    if (part.isEmpty())
        return std::nullopt;
    RgbaImage out = RgbaImage::blank(part.width, part.height);
    for (int y = 0; y < part.height; ++y)
        std::memcpy(out.row(y), image.row(part.y + y) + static_cast<std::size_t>(part.x) * 4, out.rowBytes());
    return out;
}

} // namespace zorv
