/*
 * Pixel-rectangle arithmetic and cropping for RGBA images: intersection clips one rectangle to
 * another in 64-bit arithmetic, subtract splits rectangles around a cut into up to four bands
 * each, and crop clips the wanted rectangle to the image before copying it row by row. Results
 * narrow back to int only after clipping, when each edge and size lies within the inputs.
 */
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
    // Rectangles that only touch, where right equals left, share no pixel and give empty.
    if (right <= left || bottom <= top)
        return {};
    return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
        static_cast<int>(bottom - top) };
}

std::vector<PixelRect> subtract(const std::vector<PixelRect>& rects, const PixelRect& cut)
{
    std::vector<PixelRect> left;
    for (const PixelRect& rect : rects) {
        if (rect.isEmpty())
            continue;
        const PixelRect overlap = intersection(rect, cut);
        if (overlap.isEmpty()) {
            left.push_back(rect);
            continue;
        }
        // Full-width bands above and below the overlap, then the pieces beside it.
        const int rectBottom = rect.y + rect.height;
        const int overlapBottom = overlap.y + overlap.height;
        if (overlap.y > rect.y)
            left.push_back({ rect.x, rect.y, rect.width, overlap.y - rect.y });
        if (rectBottom > overlapBottom)
            left.push_back({ rect.x, overlapBottom, rect.width, rectBottom - overlapBottom });
        // The side pieces span only the overlap's rows, so they never repeat the bands' pixels.
        if (overlap.x > rect.x)
            left.push_back({ rect.x, overlap.y, overlap.x - rect.x, overlap.height });
        const int overlapRight = overlap.x + overlap.width;
        if (rect.x + rect.width > overlapRight)
            left.push_back({ overlapRight, overlap.y, rect.x + rect.width - overlapRight, overlap.height });
    }
    return left;
}

std::optional<RgbaImage> crop(const RgbaImage& image, const PixelRect& rect)
{
    // Clipping to the image first means every row copied below lies inside it.
    const PixelRect part = intersection({ 0, 0, image.width, image.height }, rect);
    if (part.isEmpty())
        return std::nullopt;
    RgbaImage out = RgbaImage::blank(part.width, part.height);
    for (int y = 0; y < part.height; ++y)
        std::memcpy(out.row(y), image.row(part.y + y) + static_cast<std::size_t>(part.x) * 4, out.rowBytes());
    return out;
}

} // namespace zorv
