/*
 * Checks CompositionPlan::of and CompositionPlan::rootColourSpots against tables of rows. Each row
 * for `of` gives a screen part, a bottom-first stack of windows and a wallpaper. The plan it
 * returns is compared whole with the expected plan. That plan holds the reads that refill what
 * left-out windows covered (window or wallpaper-tile copies, each a source rectangle to a
 * destination rectangle) and the rectangles to fill with the root colour. Each read must also land
 * inside the part and keep its size. The small builders below fix the positional field order of
 * StackedWindow and CompositionRead, so the rows stay short.
 */
#include "core/capture/CompositionPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Both ids get the same value and the sixth field is false, so the window is kept. Depth defaults
// to 24; rows pass 32 for a translucent window, and the plan then marks its reads with alpha.
StackedWindow kept(std::uint32_t id, PixelRect rect, int depth = 24)
{
    return { id, id, rect, depth, false, false, {}, 0 };
}

// Same as kept except the sixth field is true, which makes the window a hole the plan must refill.
StackedWindow leftOut(std::uint32_t id, PixelRect rect)
{
    return { id, id, rect, 24, false, true, {}, 0 };
}

// Shape rectangles are in screen coordinates, while the resulting read's source is in the window's
// own. Window 3 at x 30 with shape {35,10,10,30} is read from {5,10,10,30}.
StackedWindow shaped(StackedWindow window, std::vector<PixelRect> shape)
{
    window.shape = std::move(shape);
    return window;
}

// The last field true marks a read from a window. `from` is in that window's coordinates and `to`
// in the screen's; for a window at the origin the two coincide.
CompositionRead windowRead(std::uint32_t id, PixelRect from, PixelRect to, bool alpha = false)
{
    return { id, from, to, alpha, true };
}

// Wallpaper reads carry the pixmap id as drawable, are never alpha and have the window flag false.
CompositionRead tileRead(std::uint32_t pixmap, PixelRect from, PixelRect to)
{
    return { pixmap, from, to, false, false };
}

// Formats a rectangle as {x,y,w,h} for failure messages.
std::string text(const PixelRect& r)
{
    return "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + ","
        + std::to_string(r.height) + "}";
}

// What a plan says, readably, for a failing row.
std::string text(const CompositionPlan& plan)
{
    std::string out = "reads:";
    // Reads are listed in plan order, because the row comparison is order-sensitive and a mismatch
    // must show it.
    for (const CompositionRead& read : plan.reads)
        out += std::string(" ") + (read.window ? "window " : "tile ") + std::to_string(read.drawable) + " "
            + text(read.from) + "->" + text(read.to) + (read.alpha ? " alpha" : "");
    out += "; root colour:";
    for (const PixelRect& rect : plan.rootColoured)
        out += " " + text(rect);
    return out;
}

// Edges may touch: a read whose far edge equals the part's far edge still counts as inside.
bool inside(const PixelRect& inner, const PixelRect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

TEST(CompositionPlan, LaysAgainWhatTheLeftOutWindowsCovered)
{
    struct Row {
        const char* name;
        PixelRect part;
        std::vector<StackedWindow> windows; // bottom first
        // An empty wallpaper leaves bare area to the root colour. {9,64,64} gives 64 by 64 tiles
        // from pixmap 9, so a 100-wide screen takes one 64-wide and one 36-wide read.
        Wallpaper wallpaper;
        CompositionPlan expected;
    };
    // Rows name screen when the part is the whole 100 by 50 root; the last rows narrow it to check
    // clipping.
    const PixelRect screen { 0, 0, 100, 50 };
    // Worked case "bare_part_of_a_hole_laid_with_wallpaper_tiles": the hole spans x 20..80 and
    // window 1 covers 20..40, leaving 40..80 bare. The 32-wide tiles start at x 0, so x 40 lies 8
    // into the tile at 32, giving {8,0,24,32}, then {0,0,16,32} for 64..80. A second band 18 rows
    // high fills y 32..50, and the tile reads come before the window read.
    const std::vector<Row> rows = {
        { "no_windows", screen, {}, {}, {} },
        { "nothing_left_out", screen, { kept(1, { 0, 0, 100, 50 }), kept(2, { 10, 10, 20, 20 }) }, {}, {} },
        { "left_out_window_covering_all_shows_the_root_colour", screen, { leftOut(1, { -10, -10, 200, 100 }) }, {},
            { {}, { screen } } },
        { "left_out_window_covering_all_shows_the_wallpaper_tiles", screen, { leftOut(1, { -10, -10, 200, 100 }) },
            { 9, 64, 64 },
            { { tileRead(9, { 0, 0, 64, 50 }, { 0, 0, 64, 50 }), tileRead(9, { 0, 0, 36, 50 }, { 64, 0, 36, 50 }) },
                {} } },
        // The hole is laid from the window above it first; the one below fills what that leaves.
        { "left_out_window_between_kept_ones", screen,
            { kept(1, { 0, 0, 60, 50 }), leftOut(2, { 20, 0, 60, 50 }), kept(3, { 50, 0, 50, 50 }) }, {},
            { { windowRead(1, { 20, 0, 30, 50 }, { 20, 0, 30, 50 }),
                  windowRead(3, { 0, 0, 30, 50 }, { 50, 0, 30, 50 }) },
                {} } },
        { "hole_partly_over_a_window_below_partly_bare", screen,
            { kept(1, { 0, 0, 40, 50 }), leftOut(2, { 20, 0, 60, 50 }) }, {},
            { { windowRead(1, { 20, 0, 20, 50 }, { 20, 0, 20, 50 }) }, { { 40, 0, 40, 50 } } } },
        // Tiles start at the root's origin, so the first one is entered part way.
        { "bare_part_of_a_hole_laid_with_wallpaper_tiles", screen,
            { kept(1, { 0, 0, 40, 50 }), leftOut(2, { 20, 0, 60, 50 }) }, { 9, 32, 32 },
            { { tileRead(9, { 8, 0, 24, 32 }, { 40, 0, 24, 32 }), tileRead(9, { 0, 0, 16, 32 }, { 64, 0, 16, 32 }),
                  tileRead(9, { 8, 0, 24, 18 }, { 40, 32, 24, 18 }), tileRead(9, { 0, 0, 16, 18 }, { 64, 32, 16, 18 }),
                  windowRead(1, { 20, 0, 20, 50 }, { 20, 0, 20, 50 }) },
                {} } },
        // A translucent window hides nothing beneath it: the hole stays bare under it.
        { "translucent_window_over_a_hole", screen, { leftOut(2, { 20, 0, 60, 50 }), kept(3, { 30, 0, 20, 50 }, 32) },
            {}, { { windowRead(3, { 0, 0, 20, 50 }, { 30, 0, 20, 50 }, true) }, { { 20, 0, 60, 50 } } } },
        // A panel cut to its shape: beside the shape its picture holds what lay beneath it when
        // it was mapped (a left-out window, say), so only the shape is laid.
        { "shaped_translucent_window_over_a_hole", screen,
            { leftOut(2, { 20, 0, 60, 50 }), shaped(kept(3, { 30, 0, 20, 50 }, 32), { { 35, 10, 10, 30 } }) }, {},
            { { windowRead(3, { 5, 10, 10, 30 }, { 35, 10, 10, 30 }, true) }, { { 20, 0, 60, 50 } } } },
        { "shaped_opaque_window_covers_only_its_shape", screen,
            { kept(1, { 0, 0, 100, 50 }), leftOut(2, { 20, 0, 60, 50 }),
                shaped(kept(3, { 20, 0, 60, 50 }), { { 20, 0, 30, 50 } }) },
            {},
            { { windowRead(1, { 50, 0, 30, 50 }, { 50, 0, 30, 50 }),
                  windowRead(3, { 0, 0, 30, 50 }, { 20, 0, 30, 50 }) },
                {} } },
        { "shape_reaching_past_the_window", screen,
            { leftOut(2, { 20, 0, 60, 50 }), shaped(kept(3, { 30, 0, 20, 50 }, 32), { { 25, 0, 30, 10 } }) }, {},
            { { windowRead(3, { 0, 0, 20, 10 }, { 30, 0, 20, 10 }, true) }, { { 20, 0, 60, 50 } } } },
        { "windows_partly_off_screen", screen, { kept(1, { -50, 0, 70, 50 }), leftOut(2, { -30, -10, 60, 40 }) }, {},
            { { windowRead(1, { 50, 0, 20, 30 }, { 0, 0, 20, 30 }) }, { { 20, 0, 10, 30 } } } },
        // Overlapping holes are one area: no pixel is read twice.
        { "overlapping_left_out_windows", screen,
            { kept(1, { 0, 0, 100, 50 }), leftOut(2, { 10, 0, 40, 50 }), leftOut(3, { 30, 0, 40, 50 }) }, {},
            { { windowRead(1, { 50, 0, 20, 50 }, { 50, 0, 20, 50 }),
                  windowRead(1, { 10, 0, 40, 50 }, { 10, 0, 40, 50 }) },
                {} } },
        { "area_beside_the_left_out_window", { 0, 0, 50, 50 },
            { kept(1, { 0, 0, 100, 50 }), leftOut(2, { 60, 0, 40, 50 }) }, {}, {} },
        { "area_inside_the_hole", { 30, 10, 10, 10 }, { kept(1, { 0, 0, 100, 50 }), leftOut(2, { 20, 0, 60, 50 }) }, {},
            { { windowRead(1, { 30, 10, 10, 10 }, { 30, 10, 10, 10 }) }, {} } },
        { "empty_area", {}, { leftOut(1, { 0, 0, 100, 50 }) }, {}, {} },
        { "left_out_window_of_no_size", screen, { leftOut(1, { 10, 10, 0, 0 }) }, {}, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The plan is a pure function of part, windows and wallpaper, so each row is checked on a
        // fresh call.
        const CompositionPlan plan = CompositionPlan::of(row.part, { row.windows, row.wallpaper });
        EXPECT_EQ(plan, row.expected) << text(plan);
        for (const CompositionRead& read : plan.reads) {
            // Destination inside the part and equal source and destination sizes hold for every
            // read, beyond the exact match, so no read copies with scaling or outside the area
            // asked for.
            EXPECT_TRUE(inside(read.to, row.part)) << text(read.to);
            EXPECT_EQ(read.from.width, read.to.width);
            EXPECT_EQ(read.from.height, read.to.height);
        }
    }
}

TEST(CompositionPlan, LooksForTheRootColourBesideTheHoleThenInTheCorners)
{
    struct Row {
        const char* name;
        PixelRect hole;
        std::vector<StackedWindow> windows;
        // Expected order: left of the hole at its mid-height, right, above at mid-width, below,
        // then the four screen corners. For hole {40,10,20,20} that gives (39,20), (60,20),
        // (50,9), (50,30), then (0,0), (99,0), (0,49), (99,49).
        std::vector<PixelPoint> expected;
    };
    const std::vector<Row> rows = {
        { "left_right_above_below_then_corners", { 40, 10, 20, 20 }, { leftOut(2, { 40, 10, 20, 20 }) },
            { { 39, 20 }, { 60, 20 }, { 50, 9 }, { 50, 30 }, { 0, 0 }, { 99, 0 }, { 0, 49 }, { 99, 49 } } },
        { "covered_pixels_are_skipped", { 40, 10, 20, 20 },
            { kept(1, { 0, 0, 40, 50 }), leftOut(2, { 40, 10, 20, 20 }) },
            { { 60, 20 }, { 50, 9 }, { 50, 30 }, { 99, 0 }, { 99, 49 } } },
        { "beside_a_whole_screen_hole_lies_off_screen", { 0, 0, 100, 50 }, {},
            { { 0, 0 }, { 99, 0 }, { 0, 49 }, { 99, 49 } } },
        { "nowhere_when_windows_cover_the_screen", { 0, 0, 100, 50 }, { leftOut(1, { 0, 0, 100, 50 }) }, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Spots covered by any window, left-out ones included, are dropped. Kept window 1 over x
        // 0..39 removes (39,20), (0,0) and (0,49); a left-out window over the whole screen leaves
        // none.
        const std::vector<PixelPoint> spots = CompositionPlan::rootColourSpots(row.hole, row.windows, { 100, 50 });
        // Sizes are asserted first so the index loop below never reads past either vector.
        ASSERT_EQ(spots.size(), row.expected.size());
        for (std::size_t i = 0; i < spots.size(); ++i) {
            EXPECT_EQ(spots[i].x, row.expected[i].x) << i;
            EXPECT_EQ(spots[i].y, row.expected[i].y) << i;
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
