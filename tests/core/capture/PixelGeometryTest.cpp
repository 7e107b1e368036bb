/*
 * Checks PixelGeometry's point-to-pixel conversions. pixelAt floors a scaled point. pixelRect
 * rounds the scaled origin and size half away from zero, each on its own. cutRect also clips the
 * result to the image, giving nothing when no pixel is left or the input is invalid. roundHalfAway
 * and intersect stay within the int range for huge input.
 */
#include "core/capture/PixelGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Flooring, not truncation: -0.5 goes to -1. With scale 1.5, 3 becomes 4.5 and lands on pixel 4,
// and 7 becomes 10.5 and lands on pixel 10.
TEST(PixelGeometry, APointLiesOverThePixelItsScaledPositionFloorsTo)
{
    struct Row {
        const char* name;
        Point point;
        double scale;
        PixelPoint expected;
    };
    const Row rows[] = {
        { "origin", { 0, 0 }, 1, { 0, 0 } },
        { "whole_points_at_1x", { 100, 250 }, 1, { 100, 250 } },
        { "fraction_at_1x_floors", { 100.9, 250.99 }, 1, { 100, 250 } },
        { "whole_points_at_2x", { 10, 20 }, 2, { 20, 40 } },
        { "half_point_at_2x_is_next_pixel", { 10.5, 20.5 }, 2, { 21, 41 } },
        { "just_under_half_point_at_2x", { 10.49, 20.49 }, 2, { 20, 40 } },
        { "fractional_scale", { 3, 7 }, 1.5, { 4, 10 } },
        { "negative_floors_down_not_towards_zero", { -0.5, -1.25 }, 1, { -1, -2 } },
        { "last_point_of_1920_screen", { 1919.999, 1079.5 }, 1, { 1919, 1079 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelGeometry::pixelAt(row.point, row.scale), row.expected);
    }
}

TEST(PixelGeometry, CutEdgesAndSizeRoundHalvesAwayFromZero)
{
    struct Row {
        const char* name;
        Rect points;
        double scale;
        PixelRect expected;
    };
    // Origin and size are rounded separately. 10.25 times 2 is 20.5, giving 21, and 1.25 times 2
    // is 2.5, giving 3. Origins 0.25 and 0.5 at 2x both become 1 while the width stays 3. At 1.25,
    // 12.5 gives 13 and 62.5 gives 63.
    const Row rows[] = {
        { "drag_100_100_to_300_250_at_1x", { 100, 100, 200, 150 }, 1, { 100, 100, 200, 150 } },
        { "three_points_at_2x_is_six_pixels", { 5, 5, 3, 3 }, 2, { 10, 10, 6, 6 } },
        { "quarter_point_at_2x_rounds_half_up", { 10.25, 0, 1.25, 1 }, 2, { 21, 0, 3, 2 } },
        { "just_below_half_rounds_down", { 10.24, 0.24, 1, 1 }, 2, { 20, 0, 2, 2 } },
        { "half_pixel_at_1x_rounds_up", { 0.5, 1.5, 2.5, 3.5 }, 1, { 1, 2, 3, 4 } },
        { "negative_half_rounds_away_from_zero", { -0.5, -1.5, 2, 2 }, 1, { -1, -2, 2, 2 } },
        // Rounding the size, not the far edge: the same rectangle in points has one pixel size
        // wherever it lies.
        { "size_kept_wherever_it_lies_a", { 0.25, 0, 1.5, 1 }, 2, { 1, 0, 3, 2 } },
        { "size_kept_wherever_it_lies_b", { 0.5, 0, 1.5, 1 }, 2, { 1, 0, 3, 2 } },
        { "fractional_scale", { 10, 10, 100, 50 }, 1.25, { 13, 13, 125, 63 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelGeometry::pixelRect(row.points, row.scale), row.expected);
    }
}

TEST(PixelGeometry, ACutIsClippedToTheImageAndIsNothingWhenNoPixelIsInside)
{
    struct Row {
        const char* name;
        Rect points;
        double scale;
        int imageWidth;
        int imageHeight;
        std::optional<PixelRect> expected;
    };
    // 1919.6 rounds to 1920 and width 0.6 rounds to 1, which lies past the last column, so nothing
    // is cut. 1919.4 with width 1.2 keeps pixel 1919. At 2x, x 2000 wide 2000 clips to 1840 and y
    // 1000 tall 1200 clips to 1160. NaN gives nothing.
    const Row rows[] = {
        { "inside", { 100, 100, 200, 150 }, 1, 1920, 1080, PixelRect { 100, 100, 200, 150 } },
        { "whole_image", { 0, 0, 1920, 1080 }, 1, 1920, 1080, PixelRect { 0, 0, 1920, 1080 } },
        { "partly_past_right_and_bottom", { 1900, 1000, 100, 100 }, 1, 1920, 1080, PixelRect { 1900, 1000, 20, 80 } },
        { "partly_left_of_and_above", { -10, -20, 30, 40 }, 1, 1920, 1080, PixelRect { 0, 0, 20, 20 } },
        { "rounding_keeps_the_last_pixel", { 1919.4, 0, 1.2, 10 }, 1, 1920, 1080, PixelRect { 1919, 0, 1, 10 } },
        { "rounding_lands_past_the_last_pixel", { 1919.6, 0, 0.6, 10 }, 1, 1920, 1080, std::nullopt },
        { "same_points_on_a_2x_frame", { 1000, 500, 1000, 600 }, 2, 3840, 2160, PixelRect { 2000, 1000, 1840, 1160 } },
        { "wholly_right_of_image", { 2000, 10, 50, 50 }, 1, 1920, 1080, std::nullopt },
        { "wholly_below_image", { 10, 1080, 50, 50 }, 1, 1920, 1080, std::nullopt },
        { "zero_width", { 10, 10, 0, 50 }, 1, 1920, 1080, std::nullopt },
        { "rounds_to_zero_height", { 10, 10, 50, 0.4 }, 1, 1920, 1080, std::nullopt },
        { "negative_size", { 10, 10, -5, 5 }, 1, 1920, 1080, std::nullopt },
        { "not_a_number", { std::nan(""), 10, 5, 5 }, 1, 1920, 1080, std::nullopt },
        { "empty_image", { 0, 0, 10, 10 }, 1, 0, 0, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelGeometry::cutRect(row.points, row.scale, row.imageWidth, row.imageHeight), row.expected);
    }
}

TEST(PixelGeometry, HugeAndInvalidValuesSaturateInsteadOfOverflowing)
{
    constexpr int maxInt = std::numeric_limits<int>::max();
    // 1e300 does not fit an int, so the result is held to the int bounds; NaN gives 0.
    EXPECT_EQ(PixelGeometry::roundHalfAway(1e300), maxInt);
    EXPECT_EQ(PixelGeometry::roundHalfAway(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(PixelGeometry::roundHalfAway(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(PixelGeometry::roundHalfAway(2.5), 3);
    EXPECT_EQ(PixelGeometry::roundHalfAway(-2.5), -3);
    // A rectangle reaching past the int range still clips to the image.
    EXPECT_EQ(PixelGeometry::cutRect({ -1e12, -1e12, 3e12, 3e12 }, 1, 100, 50), (PixelRect { 0, 0, 100, 50 }));
    // The first rectangle's far edge lies beyond INT_MAX. The overlap still ends at the second
    // one's far edge, INT_MAX, leaving width 5.
    EXPECT_EQ(PixelGeometry::intersect({ maxInt - 5, 0, maxInt, 10 }, { 0, 0, maxInt, 10 }),
        (PixelRect { maxInt - 5, 0, 5, 10 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
