/*
 * Tests the zoom ladder: stepping between fixed zoom levels, fitting an image into a viewport,
 * pinch zoom, canvas layout and keeping the scroll centred. The expected values show a range of
 * 0.1 to 8 and a 16-point margin on each side when fitting.
 */
#include "core/editor/ZoomLadder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ZoomLadder, StepsInAndOut)
{
    struct Row {
        const char* name;
        double from;
        double in;
        double out;
    };
    // Values within about 0.0005 of a step count as that step, so both 0.9995 and 1.0005 step to
    // 1.5 and 0.75. Off the ladder, both directions snap to the nearest end.
    const Row rows[] = {
        { "top_stays", 8, 8, 6 },
        { "bottom_stays", 0.1, 0.25, 0.1 },
        { "fit_between_steps", 0.42, 0.5, 0.33 },
        { "just_below_one_counts_as_one", 0.9995, 1.5, 0.75 },
        { "just_above_one_counts_as_one", 1.0005, 1.5, 0.75 },
        { "on_a_step", 2, 3, 1.5 },
        { "below_the_ladder", 0.05, 0.1, 0.1 },
        { "above_the_ladder", 12, 8, 8 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(ZoomLadder::stepIn(row.from), row.in);
        EXPECT_DOUBLE_EQ(ZoomLadder::stepOut(row.from), row.out);
    }
}

TEST(ZoomLadder, FitsWithinItsBounds)
{
    struct Row {
        const char* name;
        double W, H, w, h;
        double scale;
    };
    // Fit subtracts 32 from the viewport and caps the result at 1. For example, a 532 × 432
    // viewport and a 1000 × 400 image give min(500 / 1000, 400 / 400) = 0.5. Results floor at
    // 0.05, as with the huge image and the viewport smaller than its margin. A zero-sized image
    // gives 1.
    const Row rows[] = {
        { "half", 532, 432, 1000, 400, 0.5 },
        { "height_limits", 1032, 232, 1000, 400, 0.5 },
        { "small_image_never_enlarged", 2000, 2000, 100, 100, 1 },
        { "huge_image_floor", 300, 300, 100000, 100000, 0.05 },
        { "zero_width_viewport", 800, 600, 0, 400, 1 },
        { "zero_height_viewport", 800, 600, 400, 0, 1 },
        { "window_smaller_than_margin", 20, 20, 400, 400, 0.05 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(ZoomLadder::fit(row.W, row.H, row.w, row.h), row.scale);
    }
}

TEST(ZoomLadder, PinchStopsAtTheBounds)
{
    // pinch multiplies the scale by (1 + amount): 1 × 1.5 = 1.5, while 6 × 2 = 12 is cut to 8 and
    // 0.2 × 0.1 = 0.02 is raised to 0.1. A NaN amount leaves the scale unchanged.
    EXPECT_DOUBLE_EQ(ZoomLadder::pinch(1, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(ZoomLadder::pinch(6, 1), 8);
    EXPECT_DOUBLE_EQ(ZoomLadder::pinch(0.2, -0.9), 0.1);
    EXPECT_DOUBLE_EQ(ZoomLadder::pinch(2, std::nan("")), 2);
}

TEST(ZoomLadder, LaysTheCanvasOutCentredOrWithAMargin)
{
    struct Row {
        const char* name;
        double scale, W, H, w, h;
        ZoomLadder::Layout expected;
    };
    // The expected values read as the scaled image size, the document size and the image's origin.
    // An image smaller than the viewport fills the viewport and is centred, e.g. (800 − 400) / 2 =
    // 200. A larger one gets a document 32 points bigger with the image at 16, 16. In the last
    // row, 50.5 rounds to 51, 25.5 to 26 and (100 − 51) / 2 = 24.5 to 25.
    const Row rows[] = {
        { "smaller_is_centred", 1, 800, 600, 400, 300, { 400, 300, 800, 600, 200, 150 } },
        { "larger_gets_margin", 2, 800, 600, 400, 300, { 800, 600, 832, 632, 16, 16 } },
        // A viewport of 960 × 700 points (a 1600 × 1080 pixel canvas at scale 2 with its
        // gutter) at 50 %.
        { "scale_two_capture_at_half", 0.5, 1000, 700, 960, 700, { 480, 350, 1000, 700, 260, 175 } },
        { "halves_round_away", 0.5, 100, 100, 101, 51, { 51, 26, 100, 100, 25, 37 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZoomLadder::layout(row.scale, row.W, row.H, row.w, row.h), row.expected);
    }
}

TEST(ZoomLadder, KeepsTheRelativeCentre)
{
    // The scroll offset is the relative point times the document size, less half the viewport: 0.5
    // × 1632 − 400 = 416 and 0.5 × 1232 − 300 = 316.
    const auto scroll = ZoomLadder::centredScroll(0.5, 0.5, 1632, 1232, 800, 600);
    EXPECT_DOUBLE_EQ(scroll[0], 416);
    EXPECT_DOUBLE_EQ(scroll[1], 316);
    // Here 0.1 × 1000 − 400 would be −300; the offset is clamped to 0.
    const auto start = ZoomLadder::centredScroll(0.1, 0.1, 1000, 1000, 800, 600);
    EXPECT_DOUBLE_EQ(start[0], 0);
    EXPECT_DOUBLE_EQ(start[1], 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
