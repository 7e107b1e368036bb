/*
 * Checks the image-size helpers and the area-averaging downscale with table rows, each traced
 * under its name. The tests expect oneXSize to divide a pixel size by a display scale, and to give
 * nothing when the scale is not above one or a side would round to zero. They expect thumbnailSize
 * to fit the longer side to a limit. They expect downscale to average alpha-weighted colour over
 * the source area each output pixel covers. Small helpers fill, write and read RGBA8 pixels, four
 * bytes each, through RgbaImage::row.
 */
#include "core/image/ImageScaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Halves round up: 3025/2 = 1512.5 gives 1513, and a 1×1 image at scale 2 gives 0.5, which rounds
// to 1 rather than vanishing. At scale 3 the 1-pixel side is 0.33, rounds to 0, and the whole
// result is then empty.
TEST(ImageScaling, OneXSizeRoundsHalvesAwayFromZero)
{
    struct Row {
        const char* name;
        PixelSize pixels;
        double scale;
        std::optional<PixelSize> expected;
    };
    // A NaN scale must give no size, just like a scale at or below one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        { "retina_display", { 3024, 1964 }, 2, PixelSize { 1512, 982 } },
        { "odd_sides_round_up", { 3025, 1965 }, 2, PixelSize { 1513, 983 } },
        { "fractional_scale", { 1920, 1080 }, 1.5, PixelSize { 1280, 720 } },
        { "scale_one_does_nothing", { 1920, 1080 }, 1, std::nullopt },
        { "scale_below_one_does_nothing", { 100, 100 }, 0.5, std::nullopt },
        { "scale_not_a_number", { 100, 100 }, nan, std::nullopt },
        { "side_would_vanish", { 1, 400 }, 3, std::nullopt },
        { "one_pixel_at_two_rounds_to_one", { 1, 1 }, 2, PixelSize { 1, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(oneXSize(row.pixels, row.scale), row.expected);
    }
}

// Only the longer side is set to the limit and the other scales with it. The expected values show
// its fraction dropped, not rounded: 1964·160/3024 ≈ 103.9 gives 103. A side that would fall below
// one stays at one, so 4000×10 gives 160×1. Images within the limit keep their size, and a zero
// side gives 0×0.
TEST(ImageScaling, ThumbnailSizeKeepsTheLongerSideWithinTheLimit)
{
    struct Row {
        const char* name;
        PixelSize pixels;
        PixelSize expected;
    };
    const Row rows[] = {
        { "landscape_retina", { 3024, 1964 }, { 160, 103 } },
        { "small_image_stays", { 100, 50 }, { 100, 50 } },
        { "very_wide", { 4000, 10 }, { 160, 1 } },
        { "wide_thin_sliver", { 3000, 7 }, { 160, 1 } },
        { "portrait", { 1080, 1920 }, { 90, 160 } },
        { "exactly_the_limit", { 160, 160 }, { 160, 160 } },
        { "empty", { 0, 10 }, { 0, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(thumbnailSize(row.pixels, 160), row.expected);
    }
}

// Builds a width×height image with every pixel set to one RGBA value; the loop steps four bytes,
// one pixel, at a time.
RgbaImage filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    RgbaImage image = RgbaImage::blank(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 1] = g;
        image.pixels[i + 2] = b;
        image.pixels[i + 3] = a;
    }
    return image;
}

void set(RgbaImage& image, int x, int y, std::array<std::uint8_t, 4> rgba)
{
    // Writes one pixel's four bytes at column x of row y with no bounds check, so callers keep x
    // and y inside the image.
    std::copy(rgba.begin(), rgba.end(), image.row(y) + x * 4);
}

std::array<std::uint8_t, 4> at(const RgbaImage& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

// Each row squeezes 2×1 pixels into one. Colour is weighted by alpha and alpha is averaged: alphas
// 85 and 255 give alpha 170, red 255·255/340 ≈ 191 and blue 255·85/340 ≈ 64. Black and white give
// 127.5, rounded up to 128.
TEST(ImageScaling, DownscaleAveragesTheAreaEachPixelCovers)
{
    struct Row {
        const char* name;
        std::vector<std::array<std::uint8_t, 4>> source; // 2 × 1 pixels
        std::array<std::uint8_t, 4> expected; // the one pixel they become
    };
    const Row rows[] = {
        { "black_and_white_make_grey", { { 0, 0, 0, 255 }, { 255, 255, 255, 255 } }, { 128, 128, 128, 255 } },
        // A transparent neighbour lends no colour, only its transparency.
        { "transparent_black_beside_red", { { 0, 0, 0, 0 }, { 255, 0, 0, 255 } }, { 255, 0, 0, 128 } },
        { "all_transparent_stays_zero", { { 9, 9, 9, 0 }, { 50, 50, 50, 0 } }, { 0, 0, 0, 0 } },
        { "half_and_full_alpha_weigh_colour", { { 0, 0, 255, 85 }, { 255, 0, 0, 255 } }, { 191, 0, 64, 170 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RgbaImage image = RgbaImage::blank(2, 1);
        set(image, 0, 0, row.source[0]);
        set(image, 1, 0, row.source[1]);
        const RgbaImage small = downscale(image, { 1, 1 });
        ASSERT_EQ(small.width, 1);
        EXPECT_EQ(at(small, 0, 0), row.expected);
    }
}

// Each output pixel covers 1.5 source columns, so an output's divisor is 1.5 rather than a whole
// pixel count.
TEST(ImageScaling, DownscaleSplitsPixelsThatStraddleTwoOutputs)
{
    // Three columns into two: the middle one is shared half and half.
    RgbaImage image = RgbaImage::blank(3, 1);
    set(image, 0, 0, { 0, 0, 0, 255 });
    set(image, 1, 0, { 90, 90, 90, 255 });
    set(image, 2, 0, { 240, 240, 240, 255 });
    const RgbaImage small = downscale(image, { 2, 1 });
    ASSERT_EQ(small.width, 2);
    EXPECT_EQ(at(small, 0, 0), (std::array<std::uint8_t, 4> { 30, 30, 30, 255 })); // (0·1 + 90·0.5) / 1.5
    EXPECT_EQ(at(small, 1, 0), (std::array<std::uint8_t, 4> { 190, 190, 190, 255 })); // (90·0.5 + 240) / 1.5
}

TEST(ImageScaling, DownscaleKeepsFlatColourAndClampsTheTarget)
{
    // An odd-sized flat image, so any uneven weighting or rounding drift in the area averaging
    // would show as a changed colour.
    const RgbaImage flat = filled(301, 97, 12, 200, 77, 255);
    struct Row {
        const char* name;
        PixelSize target;
        PixelSize expected;
    };
    // Targets are clamped to the source size and raised to at least 1×1, so 400×200 gives 301×97
    // and 0×−3 gives one pixel.
    const Row rows[] = {
        { "half", { 150, 48 }, { 150, 48 } },
        { "uneven_ratio", { 160, 51 }, { 160, 51 } },
        { "to_one_pixel", { 1, 1 }, { 1, 1 } },
        { "larger_is_clamped", { 400, 200 }, { 301, 97 } },
        { "zero_is_one", { 0, -3 }, { 1, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RgbaImage small = downscale(flat, row.target);
        ASSERT_EQ((PixelSize { small.width, small.height }), row.expected);
        for (int y = 0; y < small.height; ++y)
            for (int x = 0; x < small.width; ++x)
                ASSERT_EQ(at(small, x, y), (std::array<std::uint8_t, 4> { 12, 200, 77, 255 }));
    }
    // An empty source stays empty whatever target is asked for.
    EXPECT_TRUE(downscale(RgbaImage {}, { 1, 1 }).isEmpty());
}

// Halving both sides averages each 2×2 block: (0 + 40 + 80 + 120)/4 = 60 and (100 + 100 + 100 +
// 104)/4 = 101.
TEST(ImageScaling, DownscaleByTwoAveragesEachBlockOfFour)
{
    RgbaImage image = RgbaImage::blank(4, 2);
    const std::uint8_t values[2][4] = { { 0, 40, 100, 100 }, { 80, 120, 100, 104 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            set(image, x, y, { values[y][x], 0, 0, 255 });
    const RgbaImage small = downscale(image, { 2, 1 });
    EXPECT_EQ(at(small, 0, 0)[0], 60);
    EXPECT_EQ(at(small, 1, 0)[0], 101);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
