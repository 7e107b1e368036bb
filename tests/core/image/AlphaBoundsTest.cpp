/*
 * Tests AlphaBounds::of, which returns the smallest inclusive box {minX, minY, maxX, maxY} of RGBA
 * pixels whose alpha is above the threshold. It returns nullopt when no pixel qualifies or when
 * the size does not fit the buffer. Hand-made rows pin the edge cases, and three thousand random
 * images are checked against referenceBounds, a plain row-by-row scan.
 */
#include "core/image/AlphaBounds.h"

#include "PixelBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using testing::GuardedPixels;
using Bounds = AlphaBounds::Bounds;

struct Dot {
    int x, y;
    std::uint8_t alpha;
};

// The plain definition: every pixel, in row order.
std::optional<Bounds> referenceBounds(const GuardedPixels& image, std::uint8_t threshold)
{
    Bounds box { image.width(), image.height(), -1, -1 };
    const auto bytes = image.bytes();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Strictly greater: an alpha equal to the threshold counts as transparent.
            if (bytes[(static_cast<std::size_t>(y) * image.width() + x) * 4 + 3] > threshold) {
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = y;
            }
        }
    }
    if (box.maxX < 0)
        return std::nullopt;
    return box;
}

TEST(AlphaBounds, FindsTheBoxOfVisiblePixels)
{
    struct Row {
        const char* name;
        int width, height;
        std::vector<Dot> dots; // everything else is transparent
        std::uint8_t threshold;
        std::optional<Bounds> expected;
    };
    // Threshold 255 can never be exceeded, so it sees nothing. Threshold 0 makes any non-zero
    // alpha visible.
    const Row rows[] = {
        { "all_transparent", 20, 10, {}, 3, std::nullopt },
        { "one_pixel_top_left", 20, 10, { { 0, 0, 255 } }, 3, Bounds { 0, 0, 0, 0 } },
        { "one_pixel_bottom_right", 20, 10, { { 19, 9, 255 } }, 3, Bounds { 19, 9, 19, 9 } },
        { "one_pixel_inside_a_wide_row", 37, 5, { { 20, 3, 200 } }, 3, Bounds { 20, 3, 20, 3 } },
        { "one_by_one_visible", 1, 1, { { 0, 0, 4 } }, 3, Bounds { 0, 0, 0, 0 } },
        { "alpha_equal_to_threshold_is_transparent", 9, 9, { { 4, 4, 3 } }, 3, std::nullopt },
        { "alpha_just_above_threshold", 9, 9, { { 4, 4, 4 } }, 3, Bounds { 4, 4, 4, 4 } },
        { "threshold_zero_alpha_one", 9, 9, { { 2, 7, 1 } }, 0, Bounds { 2, 7, 2, 7 } },
        { "threshold_255_sees_nothing", 9, 9, { { 2, 7, 255 } }, 255, std::nullopt },
        { "threshold_254_sees_opaque", 9, 9, { { 2, 7, 255 }, { 3, 3, 254 } }, 254, Bounds { 2, 7, 2, 7 } },
        { "two_corners", 40, 12, { { 2, 1, 255 }, { 33, 10, 255 } }, 3, Bounds { 2, 1, 33, 10 } },
        // Later rows widen the box on either side; the last visible row lies inside it.
        { "later_rows_widen_and_extend", 50, 12,
            { { 20, 2, 255 }, { 9, 4, 255 }, { 41, 5, 255 }, { 0, 6, 9 }, { 49, 7, 9 }, { 25, 10, 255 } }, 3,
            Bounds { 0, 2, 49, 10 } },
        { "last_row_visible_only_between_the_edges", 30, 6, { { 1, 0, 255 }, { 28, 0, 255 }, { 15, 5, 255 } }, 3,
            Bounds { 1, 0, 28, 5 } },
        { "transparent_rows_between", 16, 30, { { 5, 3, 255 }, { 6, 27, 255 } }, 3, Bounds { 5, 3, 6, 27 } },
        { "single_column_image", 1, 17, { { 0, 6, 255 }, { 0, 11, 255 } }, 3, Bounds { 0, 6, 0, 11 } },
        { "single_row_image", 33, 1, { { 7, 0, 255 }, { 31, 0, 255 } }, 3, Bounds { 7, 0, 31, 0 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GuardedPixels image(row.width, row.height);
        for (const Dot& dot : row.dots)
            image.set(dot.x, dot.y, 0, 0, 0, dot.alpha);
        EXPECT_EQ(AlphaBounds::of(image.bytes(), row.width, row.height, row.threshold), row.expected);
    }
}

TEST(AlphaBounds, FullyOpaqueImageIsItsWholeArea)
{
    struct Row {
        int width, height;
    };
    for (const Row& row : { Row { 1, 1 }, Row { 8, 8 }, Row { 9, 3 }, Row { 64, 2 }, Row { 3, 65 } }) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        GuardedPixels image(row.width, row.height);
        image.fill(0, 0, 0, 255);
        EXPECT_EQ(
            AlphaBounds::of(image.bytes(), row.width, row.height, 3), (Bounds { 0, 0, row.width - 1, row.height - 1 }));
    }
}

// White colour bytes with zero alpha must not count, so only byte 3 of each pixel is read.
TEST(AlphaBounds, ColourBytesAreNeverTakenForAlpha)
{
    GuardedPixels image(21, 7);
    image.fill(255, 255, 255, 0);
    EXPECT_EQ(AlphaBounds::of(image.bytes(), 21, 7, 3), std::nullopt);
    image.set(13, 2, 255, 255, 255, 128);
    EXPECT_EQ(AlphaBounds::of(image.bytes(), 21, 7, 3), (Bounds { 13, 2, 13, 2 }));
}

TEST(AlphaBounds, RefusesSizesTheBufferCannotHold)
{
    GuardedPixels exact(4, 3);
    exact.fill(0, 0, 0, 255);
    const auto bytes = exact.bytes();
    struct Row {
        const char* name;
        std::span<const std::uint8_t> bytes;
        int width, height;
    };
    // Zero or negative sizes are refused, as is a buffer shorter than width × height × 4. 65536 ×
    // 65536 is 2^32, which wraps to 0 in 32 bits, so the size check must not be done in 32-bit
    // arithmetic.
    const Row rows[] = {
        { "zero_width", bytes, 0, 3 },
        { "zero_height", bytes, 4, 0 },
        { "negative_width", bytes, -4, 3 },
        { "negative_both", bytes, -4, -3 },
        { "one_byte_short", bytes.first(bytes.size() - 1), 4, 3 },
        { "one_row_too_many", bytes, 4, 4 },
        { "empty_buffer", {}, 1, 1 },
        { "product_beyond_32_bits", bytes, INT_MAX, INT_MAX },
        { "product_wraps_to_small_in_32_bits", bytes, 65536, 65536 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AlphaBounds::of(row.bytes, row.width, row.height, 3), std::nullopt);
    }
    // The same buffer at its true size is accepted, so the refusals above come from the sizes
    // alone.
    EXPECT_EQ(AlphaBounds::of(bytes, 4, 3, 3), (Bounds { 0, 0, 3, 2 }));
}

TEST(AlphaBounds, BytesPastThePixelsAreIgnored)
{
    // An opaque trailing pixel in the spare bytes must not count.
    GuardedPixels image(5, 2, 8);
    image.set(1, 1, 0, 0, 0, 255);
    // 5 × 2 pixels fill 40 bytes; the 8 bytes after them would read as two more pixels with alpha
    // 255.
    std::memset(image.data() + 5 * 2 * 4, 0xFF, 8);
    EXPECT_EQ(AlphaBounds::of(image.bytes(), 5, 2, 3), (Bounds { 1, 1, 1, 1 }));
    // Read as a shorter image, the same buffer's later rows don't count either.
    EXPECT_EQ(AlphaBounds::of(image.bytes(), 5, 1, 3), std::nullopt);
}

TEST(AlphaBounds, MatchesThePlainScanOnRandomImages)
{
    std::mt19937 random(20240531);
    for (int round = 0; round < 3000; ++round) {
        const int width = std::uniform_int_distribution<int>(1, 70)(random);
        const int height = std::uniform_int_distribution<int>(1, 24)(random);
        // Every fifth round uses threshold 0 together with density 0, so lowAlpha can only give 0
        // and the whole image is transparent.
        const std::uint8_t threshold = round % 5 == 0 ? 0 : std::uniform_int_distribution<int>(0, 255)(random);
        // Mostly transparent with a few visible spots, sometimes dense, alphas near the threshold.
        const double density = std::array { 0.0, 0.002, 0.02, 0.2, 0.9 }[round % 5];
        GuardedPixels image(width, height);
        std::bernoulli_distribution visible(density);
        std::uniform_int_distribution<int> lowAlpha(0, threshold);
        // A "visible" draw may equal the threshold and so stay transparent, which tests the
        // boundary.
        std::uniform_int_distribution<int> highAlpha(threshold, 255);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int alpha = visible(random) ? highAlpha(random) : lowAlpha(random);
                // Random colour bytes check that colour is never taken for alpha.
                image.set(x, y, byte(random), byte(random), byte(random), static_cast<std::uint8_t>(alpha));
            }
        SCOPED_TRACE("round " + std::to_string(round) + " " + std::to_string(width) + "x" + std::to_string(height)
            + " threshold " + std::to_string(threshold));
        ASSERT_EQ(AlphaBounds::of(image.bytes(), width, height, threshold), referenceBounds(image, threshold));
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
