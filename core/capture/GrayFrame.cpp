#include "core/capture/GrayFrame.h"

#include <algorithm>

namespace zorv {

GrayFrame GrayFrame::fingerprint(const RgbaImage& image)
{
    GrayFrame out;
    if (image.isEmpty() || image.pixels.size() < image.rowBytes() * static_cast<std::size_t>(image.height))
        return out;
    const int width = std::clamp(image.width, 1, kMaxFingerprintWidth);
    out.width = width;
    out.height = image.height;
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(image.height), 0);

    // Column c covers source columns [first[c], first[c + 1]); every bin holds at least one pixel
    // because the fingerprint is never wider than the image.
    std::vector<int> first(static_cast<std::size_t>(width) + 1);
    for (int c = 0; c <= width; ++c)
        first[static_cast<std::size_t>(c)] = static_cast<int>(static_cast<std::int64_t>(c) * image.width / width);

    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int c = 0; c < width; ++c) {
            const int begin = first[static_cast<std::size_t>(c)];
            const int end = first[static_cast<std::size_t>(c) + 1];
            // Luminance is linear in the channels: sum them over the column, weigh once.
            std::uint64_t r = 0, g = 0, b = 0;
            for (const std::uint8_t* px = src + begin * 4; px != src + end * 4; px += 4) {
                r += px[0];
                g += px[1];
                b += px[2];
            }
            // Rec. 601 weights in 1/256ths; captured frames are opaque, so alpha plays no part.
            const std::uint64_t sum = 77 * r + 150 * g + 29 * b;
            const std::uint64_t count = static_cast<std::uint64_t>(end - begin) * 256u;
            dst[c] = static_cast<std::uint8_t>((sum + count / 2) / count);
        }
    }
    return out;
}

} // namespace zorv
