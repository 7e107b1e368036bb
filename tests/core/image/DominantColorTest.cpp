/*
 * Checks edgeColor, which reads RGBA bytes and reports the colour of the image's border. Border
 * pixels are grouped into buckets by the top four bits of red, green and blue, and the bucket with
 * the most pixels wins, with the lowest bucket winning a tie. The result is that bucket's mean
 * actual bytes scaled to 0–1, always with alpha 1. Bad sizes or short buffers give opaque white. A
 * map-based reference below restates the rule and is compared with edgeColor on random images.
 */
#include "core/image/DominantColor.h"

#include "PixelBuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using testing::GuardedPixels;

// Raw bytes, used only to build the test images.
struct Pixel {
    std::uint8_t r, g, b, a;
};

// The fallback result for any size or buffer that edgeColor rejects.
const RGBA kWhite { 1, 1, 1, 1 };

TEST(DominantColor, TakesTheMeanOfTheFullestBorderBucket)
{
    struct Row {
        const char* name;
        int width, height;
        std::vector<Pixel> pixels; // row order
        RGBA expected;
    };
    // Values 16 and 31 share the top nibble 1, hence one bucket and a mean of 23.5. Likewise 250
    // and 254 share red bucket 15, outvote the lone blue 2 to 1, and give a mean of 252.
    const Pixel red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, black { 0, 0, 0, 255 }, white { 255, 255, 255, 255 };
    const Row rows[] = {
        { "one_pixel_is_its_own_colour_opaque", 1, 1, { { 10, 20, 30, 0 } },
            { 10 / 255.0, 20 / 255.0, 30 / 255.0, 1 } },
        { "same_bucket_gives_the_mean_not_either_pixel", 2, 1, { { 16, 16, 16, 255 }, { 31, 31, 31, 255 } },
            { 23.5 / 255, 23.5 / 255, 23.5 / 255, 1 } },
        { "mean_of_actual_bytes", 3, 1, { { 250, 0, 0, 9 }, { 254, 0, 0, 9 }, { 0, 0, 255, 9 } },
            { 252 / 255.0, 0, 0, 1 } },
        { "majority_wins", 3, 1, { blue, red, red }, { 1, 0, 0, 1 } },
        { "tie_goes_to_the_lowest_bucket", 2, 1, { white, black }, { 0, 0, 0, 1 } },
        // Four corners against four edge centres: counting corners twice would pick white.
        { "corners_count_once", 3, 3, { white, black, white, black, { 0, 255, 0, 255 }, black, white, black, white },
            { 0, 0, 0, 1 } },
        // Red 3, blue 2; visiting the single column's pixels twice would tie and pick blue.
        { "single_column_counts_each_pixel_once", 1, 5, { red, blue, blue, red, red }, { 1, 0, 0, 1 } },
        { "alpha_ignored_transparent_border_counts_as_its_bytes", 2, 2,
            { { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 200, 200, 200, 255 } }, { 0, 0, 0, 1 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Guards the table itself, so that the fill loop covers exactly width × height pixels.
        ASSERT_EQ(row.pixels.size(), static_cast<std::size_t>(row.width * row.height));
        GuardedPixels image(row.width, row.height);
        for (std::size_t i = 0; i < row.pixels.size(); ++i) {
            const Pixel& p = row.pixels[i];
            // Pixel i of the row-ordered list goes to x = i % width and y = i / width.
            image.set(static_cast<int>(i) % row.width, static_cast<int>(i) / row.width, p.r, p.g, p.b, p.a);
        }
        EXPECT_EQ(DominantColor::edgeColor(image.bytes(), row.width, row.height), row.expected);
    }
}

// The 36 border pixels are all red with alphas 0, 25 … 225. Since alpha is ignored, they form one
// bucket, and the result is pure red.
TEST(DominantColor, InteriorNeverInfluencesTheResult)
{
    GuardedPixels image(10, 10);
    image.fill(0, 255, 0, 255); // 64 interior pixels of green outnumber the 36 border pixels
    for (int i = 0; i < 10; ++i) {
        const std::uint8_t alpha = static_cast<std::uint8_t>(i * 25);
        image.set(i, 0, 255, 0, 0, alpha);
        image.set(i, 9, 255, 0, 0, alpha);
        image.set(0, i, 255, 0, 0, alpha);
        image.set(9, i, 255, 0, 0, alpha);
    }
    EXPECT_EQ(DominantColor::edgeColor(image.bytes(), 10, 10), (RGBA { 1, 0, 0, 1 }));
}

// Each row is either a size that cannot describe an image or a buffer shorter than width × height
// × 4 bytes. INT_MAX × INT_MAX must still be rejected.
TEST(DominantColor, BadSizesGiveOpaqueWhite)
{
    GuardedPixels image(4, 3);
    image.fill(0, 0, 0, 255);
    const auto bytes = image.bytes();
    struct Row {
        const char* name;
        std::span<const std::uint8_t> bytes;
        int width, height;
    };
    const Row rows[] = {
        { "zero_width", bytes, 0, 3 },
        { "zero_height", bytes, 4, 0 },
        { "negative_height", bytes, 4, -1 },
        { "one_byte_short", bytes.first(bytes.size() - 1), 4, 3 },
        { "empty_buffer", {}, 1, 1 },
        { "huge_sizes", bytes, INT_MAX, INT_MAX },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DominantColor::edgeColor(row.bytes, row.width, row.height), kWhite);
    }
    // The same buffer with its true size gives black, so the rows above fail because of their
    // sizes, not their bytes.
    EXPECT_EQ(DominantColor::edgeColor(bytes, 4, 3), (RGBA { 0, 0, 0, 1 }));
}

// The plain definition: gather the border pixels in a map keyed by bucket.
RGBA referenceEdgeColor(const GuardedPixels& image)
{
    // Long counters are ample for border sums of images up to 40 × 40.
    struct Sums {
        long count = 0, r = 0, g = 0, b = 0;
    };
    std::map<int, Sums> buckets;
    const auto bytes = image.bytes();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x != 0 && y != 0 && x != image.width() - 1 && y != image.height() - 1)
                continue;
            const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * image.width() + x) * 4];
            // The key packs the three top nibbles into 12 bits with red highest, so bytes 0x1F,
            // 0x20, 0x30 give key 0x123.
            Sums& s = buckets[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
            ++s.count;
            s.r += p[0];
            s.g += p[1];
            s.b += p[2];
        }
    // std::map visits keys in ascending order, and the strict > keeps the first of equal counts,
    // so a tie goes to the lowest key.
    const Sums* best = nullptr;
    for (const auto& [key, sums] : buckets)
        if (!best || sums.count > best->count)
            best = &sums;
    // best is never null because every image here is at least 1 × 1 and so has a border pixel.
    // Dividing each sum by count × 255 yields the mean on a 0–1 scale.
    const double scale = best->count * 255.0;
    return { best->r / scale, best->g / scale, best->b / scale, 1 };
}

TEST(DominantColor, MatchesThePlainCountOnRandomImages)
{
    // The fixed seed makes the 500 random rounds the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        const int width = std::uniform_int_distribution<int>(1, 40)(random);
        const int height = std::uniform_int_distribution<int>(1, 40)(random);
        // Few distinct values so that buckets collide and tie often.
        const int levels = round % 2 == 0 ? 3 : 256;
        // With 3 levels, channels are i × 255 / 2 for i = 0, 1, 2, which is 0, 127 or 255.
        std::uniform_int_distribution<int> level(0, levels - 1);
        GuardedPixels image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto channel = [&] { return static_cast<std::uint8_t>(level(random) * 255 / (levels - 1)); };
                image.set(x, y, channel(), channel(), channel(), channel());
            }
        SCOPED_TRACE("round " + std::to_string(round));
        // ASSERT stops at the first mismatch, so one bad round does not flood the output.
        ASSERT_EQ(DominantColor::edgeColor(image.bytes(), width, height), referenceEdgeColor(image));
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
