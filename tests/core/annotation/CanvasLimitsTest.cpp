/*
 * Checks the canvas size rules. allows accepts only finite, positive sizes within a longest-side
 * limit and a pixel-count limit. limited shrinks an oversized canvas while keeping its top-left
 * corner, and falls back to a given rectangle when a side is not finite.
 */
#include "core/annotation/CanvasLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(CanvasLimits, Allows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double width;
        double height;
        bool expected;
    };
    // 32768 × 8192 is allowed while 32768 × 32768 is not, so area is capped apart from side
    // length; NaN and infinity fail like zero or negative sizes.
    const Row rows[] = {
        { "display", 2940, 1912, true },
        { "tall_scrolling_capture", 3000, 60000 / 3.0, true },
        { "longest_side", 32768, 8192, true },
        { "side_too_long", 32769, 1, false },
        { "too_many_pixels", 32768, 32768, false },
        { "zero_width", 0, 10, false },
        { "negative_height", 10, -1, false },
        { "not_a_number", nan, 10, false },
        { "infinite", 10, inf, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CanvasLimits::allows(row.width, row.height), row.expected);
    }
}

TEST(CanvasLimits, LimitedKeepsTheCornerAndFitsTheLimits)
{
    const Rect fallback { 0, 0, 100, 100 };
    struct Row {
        const char* name;
        Rect canvas;
        Rect expected;
    };
    // A wide canvas keeps its height and is cut to a width of 32768. One huge in both directions
    // is cut to 32768 × 8192, the size the longest_side row allows.
    const Row rows[] = {
        { "within_limits_unchanged", { -30, 0, 130, 100 }, { -30, 0, 130, 100 } },
        { "wide_cut_to_side", { -5, 7, 1e9, 100 }, { -5, 7, 32768, 100 } },
        { "huge_cut_to_area", { 0, 0, 1e9, 1e9 }, { 0, 0, 32768, 8192 } },
        { "not_finite_gives_fallback", { 0, 0, std::numeric_limits<double>::infinity(), 10 }, fallback },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CanvasLimits::limited(row.canvas, fallback), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
