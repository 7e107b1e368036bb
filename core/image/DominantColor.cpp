/*
 * Picks the canvas fill colour from an image's border: each border pixel is tallied into one of
 * 4096 colour buckets keyed by the top four bits of each channel, together with running channel
 * sums. The fullest bucket's mean becomes the colour. The bucket table lives on the heap, one per
 * call.
 */
#include "core/image/DominantColor.h"

#include "core/image/AlphaBounds.h"

#include <array>
#include <memory>

namespace zorv {

namespace {

// Sums in 64 bits stay exact however many pixels fall into one bucket.
struct Bucket {
    std::int64_t count = 0;
    std::int64_t r = 0;
    std::int64_t g = 0;
    std::int64_t b = 0;
};

using Buckets = std::array<Bucket, 4096>;

void add(Buckets& buckets, const std::uint8_t* p)
{
    // Twelve bits, red highest: red 0xA3, green 0x10, blue 0xFF give key 0xA1F.
    const unsigned key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
    Bucket& bucket = buckets[key];
    ++bucket.count;
    bucket.r += p[0];
    bucket.g += p[1];
    bucket.b += p[2];
}

} // namespace

RGBA DominantColor::edgeColor(std::span<const std::uint8_t> rgba, int width, int height)
{
    if (!holdsPixels(rgba, width, height))
        return { 1, 1, 1, 1 };

    // 128 KiB: too large for comfort on a secondary thread's stack.
    auto buckets = std::make_unique<Buckets>();
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const auto pixel = [&](int x, int y) {
        return rgba.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
    };

    // Each border pixel once: the first and last rows whole, the two side columns between them.
    for (int x = 0; x < width; ++x)
        add(*buckets, pixel(x, 0));
    // Rows 0 and height - 1 are read whole, so these columns skip them; the checks on width and
    // height keep a one-pixel-wide or one-row image from counting a pixel twice.
    for (int y = 1; y < height - 1; ++y) {
        add(*buckets, pixel(0, y));
        if (width > 1)
            add(*buckets, pixel(width - 1, y));
    }
    if (height > 1) {
        for (int x = 0; x < width; ++x)
            add(*buckets, pixel(x, height - 1));
    }

    const Bucket* best = &(*buckets)[0];
    for (const Bucket& bucket : *buckets) {
        // Strictly greater keeps the earlier bucket on a tie.
        if (bucket.count > best->count)
            best = &bucket;
    }
    // At least one pixel was added, so the count is never zero; dividing by count × 255 maps the
    // mean into 0 to 1, e.g. red sums of 504 over two pixels give 504 / 510.
    const double scale = static_cast<double>(best->count) * 255.0;
    return { static_cast<double>(best->r) / scale, static_cast<double>(best->g) / scale,
        static_cast<double>(best->b) / scale, 1.0 };
}

} // namespace zorv
