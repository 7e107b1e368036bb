/*
 * Checks the pure geometry of a crop rectangle: where each of the eight handles sits, how dragging
 * a handle resizes the rectangle under a minimum size and an optional aspect ratio, how fit carves
 * the largest centred rectangle of a ratio, and how move shifts and clamps. Rects are written as
 * x, y, width, height. Each test is a table of named rows fed through one call, with SCOPED_TRACE
 * naming the failing row.
 */
#include "core/image/CropGeometry.h"

#include <gtest/gtest.h>

#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The non-finite ratios that must behave exactly like having no ratio at all.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected points fix kAllCropHandles as top-left, top, top-right, right, bottom-right,
// bottom, bottom-left, left. Later tests loop over that array to reach every handle.
TEST(CropGeometry, HandlePointsInClockwiseOrder)
{
    const Rect rect { 0, 0, 10, 20 };
    const Point expected[] = { { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 10, 20 }, { 5, 20 }, { 0, 20 }, { 0, 10 } };
    // The assertion stops the test if the counts differ, so the loop below cannot index past
    // either array.
    ASSERT_EQ(std::size(kAllCropHandles), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CropGeometry::handlePoint(kAllCropHandles[i], rect), expected[i]);
    }
    // Away from the origin, so that x and y offsets are exercised too.
    EXPECT_EQ(CropGeometry::handlePoint(CropHandle::right, Rect { 100, 50, 30, 10 }), (Point { 130, 55 }));
    // For the bottom handle, x is 100 + 30 / 2 = 115 and y is 50 + 10 = 60.
    EXPECT_EQ(CropGeometry::handlePoint(CropHandle::bottom, Rect { 100, 50, 30, 10 }), (Point { 115, 60 }));
}

// A corner handle moves its two edges and an edge handle moves only its own, so the other
// coordinate of `to` is ignored. For example, right to (150, 0) gives width 150 − 10 = 140 and
// leaves y and height alone.
TEST(CropGeometry, ResizeMovesOnlyTheHandlesEdges)
{
    // The top-left point is shared by the first rows, so they differ only in which edges follow
    // it.
    const Rect rect { 10, 20, 100, 50 }; // maxX 110, maxY 70
    const Point to { 0, 0 };
    struct Row {
        const char* name;
        CropHandle handle;
        Point to;
        Rect expected;
    };
    const Row rows[] = {
        { "top_left", CropHandle::topLeft, to, { 0, 0, 110, 70 } },
        { "top", CropHandle::top, to, { 10, 0, 100, 70 } },
        { "top_right", CropHandle::topRight, { 150, 0 }, { 10, 0, 140, 70 } },
        { "right", CropHandle::right, { 150, 0 }, { 10, 20, 140, 50 } },
        { "bottom_right", CropHandle::bottomRight, { 150, 90 }, { 10, 20, 140, 70 } },
        { "bottom", CropHandle::bottom, { 150, 90 }, { 10, 20, 100, 70 } },
        { "bottom_left", CropHandle::bottomLeft, { 0, 90 }, { 0, 20, 110, 70 } },
        { "left", CropHandle::left, { 0, 90 }, { 0, 20, 110, 50 } },
        { "shrink_top_left_inwards", CropHandle::topLeft, { 30, 40 }, { 30, 40, 80, 30 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A minimum size of 8 is never reached here. No ratio is given, so width and height follow
        // the drag independently.
        EXPECT_EQ(CropGeometry::resize(rect, row.handle, row.to, 8, std::nullopt), row.expected);
    }
}

// When the dragged edge crosses the fixed one, it stops at the minimum distance from it. Left
// dragged to 500 against a right edge at 110 stops at 102, giving width 8. The last row shows that
// a size of exactly 8 is allowed.
TEST(CropGeometry, ResizedEdgeStopsAtMinimumSizeInsteadOfFlipping)
{
    struct Row {
        const char* name;
        Rect rect;
        CropHandle handle;
        Point to;
        Rect expected;
    };
    const Row rows[] = {
        { "left_dragged_past_right", { 10, 10, 100, 50 }, CropHandle::left, { 500, 0 }, { 102, 10, 8, 50 } },
        { "right_dragged_past_left", { 10, 10, 100, 50 }, CropHandle::right, { -500, 0 }, { 10, 10, 8, 50 } },
        { "top_dragged_past_bottom", { 10, 10, 100, 50 }, CropHandle::top, { 0, 500 }, { 10, 52, 100, 8 } },
        { "bottom_dragged_past_top", { 10, 10, 100, 50 }, CropHandle::bottom, { 0, -500 }, { 10, 10, 100, 8 } },
        { "corner_past_opposite_corner", { 0, 0, 100, 100 }, CropHandle::bottomRight, { -50, -50 }, { 0, 0, 8, 8 } },
        { "top_left_past_bottom_right", { 0, 0, 100, 100 }, CropHandle::topLeft, { 300, 300 }, { 92, 92, 8, 8 } },
        { "exactly_min_size_is_kept", { 0, 0, 100, 100 }, CropHandle::right, { 8, 0 }, { 0, 0, 8, 100 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CropGeometry::resize(row.rect, row.handle, row.to, 8, std::nullopt), row.expected);
    }
}

// With a ratio, a corner takes its width from the drag and derives height = width / ratio. The
// edge across from the dragged one stays put: top-left to (20, 30) at ratio 1 gives width 80 and
// height 80 with the bottom kept at 100, so y = 20. An edge handle derives the other side and
// centres it on the old middle: bottom to 200 at ratio 2 gives width 400 at x = 50 − 200 = −150.
TEST(CropGeometry, ResizeWithAspectRatioDerivesOneSide)
{
    struct Row {
        const char* name;
        Rect rect;
        CropHandle handle;
        Point to;
        std::optional<double> aspect;
        Rect expected;
    };
    const Row rows[] = {
        { "bottom_right_free", { 0, 0, 100, 100 }, CropHandle::bottomRight, { 200, 150 }, std::nullopt,
            { 0, 0, 200, 150 } },
        { "bottom_right_ratio_2_top_stays", { 0, 0, 100, 100 }, CropHandle::bottomRight, { 200, 150 }, 2,
            { 0, 0, 200, 100 } },
        { "bottom_left_ratio_2_top_stays", { 0, 0, 100, 100 }, CropHandle::bottomLeft, { -100, 150 }, 2,
            { -100, 0, 200, 100 } },
        { "top_left_ratio_1_bottom_stays", { 0, 0, 100, 100 }, CropHandle::topLeft, { 20, 30 }, 1, { 20, 20, 80, 80 } },
        { "top_right_ratio_half_bottom_stays", { 0, 0, 100, 100 }, CropHandle::topRight, { 50, 0 }, 0.5,
            { 0, 0, 50, 100 } },
        { "right_ratio_4_centred_vertically", { 0, 0, 100, 100 }, CropHandle::right, { 200, 999 }, 4,
            { 0, 25, 200, 50 } },
        { "left_ratio_4_centred_vertically", { 0, 0, 100, 100 }, CropHandle::left, { -100, 999 }, 4,
            { -100, 25, 200, 50 } },
        { "top_ratio_2_centred_horizontally", { 0, 0, 100, 100 }, CropHandle::top, { 999, 50 }, 2, { 0, 50, 100, 50 } },
        { "bottom_ratio_2_centred_horizontally", { 0, 0, 100, 100 }, CropHandle::bottom, { 999, 200 }, 2,
            { -150, 0, 400, 200 } },
        // The minimum applies to the dragged side only; the derived side may end below it.
        { "derived_side_may_fall_below_minimum", { 0, 0, 100, 100 }, CropHandle::bottomRight, { 10, 10 }, 4,
            { 0, 0, 10, 2.5 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The minimum is 8 for every row, which is why only the last row shows a derived side
        // below it.
        EXPECT_EQ(CropGeometry::resize(row.rect, row.handle, row.to, 8, row.aspect), row.expected);
    }
}

// A ratio that is zero, negative, NaN or infinite must give the same result as no ratio for every
// handle. With such a ratio, fit must return the rectangle unchanged.
TEST(CropGeometry, RatioThatIsNotPositiveAndFiniteMeansFree)
{
    const Rect rect { 0, 0, 100, 100 };
    struct Row {
        const char* name;
        double aspect;
    };
    const Row rows[]
        = { { "zero", 0 }, { "negative", -2 }, { "nan", kNaN }, { "infinite", kInf }, { "minus_infinite", -kInf } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (CropHandle handle : kAllCropHandles) {
            // The handle's underlying integer identifies which handle failed inside the outer
            // row's trace.
            SCOPED_TRACE(static_cast<int>(handle));
            EXPECT_EQ(CropGeometry::resize(rect, handle, { 200, 150 }, 8, row.aspect),
                CropGeometry::resize(rect, handle, { 200, 150 }, 8, std::nullopt));
        }
        EXPECT_EQ(CropGeometry::fit(rect, row.aspect), rect);
    }
}

// For wide_to_square, the 50 high rectangle allows a 50 × 50 square, centred at x = (100 − 50) / 2
// = 25. For tall_to_square, y becomes 20 + (100 − 50) / 2 = 45.
TEST(CropGeometry, FitGivesTheLargestCentredRectangleOfTheRatio)
{
    struct Row {
        const char* name;
        Rect rect;
        double aspect;
        Rect expected;
    };
    const Row rows[] = {
        { "wide_to_square", { 0, 0, 100, 50 }, 1, { 25, 0, 50, 50 } },
        { "tall_to_square", { 10, 20, 50, 100 }, 1, { 10, 45, 50, 50 } },
        { "already_that_ratio", { 0, 0, 160, 90 }, 16.0 / 9.0, { 0, 0, 160, 90 } },
        { "square_to_wide", { 0, 0, 100, 100 }, 2, { 0, 25, 100, 50 } },
        { "square_to_tall", { 0, 0, 100, 100 }, 0.5, { 25, 0, 50, 100 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CropGeometry::fit(row.rect, row.aspect), row.expected);
    }
}

// Move adds dx and dy and then clamps the position so that the rectangle stays inside the bounds
// without being resized. For example, x = 0 + 100 is clamped to 120 − 50 = 70. A rectangle larger
// than the bounds on an axis has its near edge pinned to the bounds' origin on that axis,
// whichever way it is dragged.
TEST(CropGeometry, MoveKeepsTheSizeAndClampsIntoBounds)
{
    struct Row {
        const char* name;
        Rect rect;
        double dx, dy;
        Rect bounds;
        Rect expected;
    };
    const Row rows[] = {
        { "clamped_right_and_top", { 0, 0, 50, 50 }, 100, -20, { 0, 0, 120, 80 }, { 70, 0, 50, 50 } },
        { "free_move_inside", { 10, 10, 20, 20 }, 5, 7, { 0, 0, 100, 100 }, { 15, 17, 20, 20 } },
        { "clamped_left_and_bottom", { 10, 10, 20, 20 }, -50, 500, { 0, 0, 100, 100 }, { 0, 80, 20, 20 } },
        { "offset_bounds", { 110, 210, 20, 20 }, -100, -100, { 100, 200, 50, 50 }, { 100, 200, 20, 20 } },
        { "wider_than_bounds_sticks_left", { 0, 0, 200, 10 }, 30, 0, { 0, 0, 120, 80 }, { 0, 0, 200, 10 } },
        { "wider_than_bounds_dragged_left", { 0, 0, 200, 10 }, -30, 0, { 5, 0, 120, 80 }, { 5, 0, 200, 10 } },
        { "taller_than_bounds_sticks_top", { 0, 0, 10, 200 }, 0, 40, { 0, 3, 120, 80 }, { 0, 3, 10, 200 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CropGeometry::move(row.rect, row.dx, row.dy, row.bounds), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
