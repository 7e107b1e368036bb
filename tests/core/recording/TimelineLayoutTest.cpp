/*
 * Tests TimelineLayout, which maps between recording time and x positions for a view of a given
 * width. It also lays out the ruler, thumbnail strip and zoom track rows, picks ruler tick steps
 * and thumbnail tiles, and hit-tests presses against trim handles and zooms. Width and duration
 * are fixed at construction, and every mapping goes through the same 16-point insets on each side.
 * A 632-point view over 60 s therefore gives 10 points per second from x 16, which is the
 * arithmetic behind most expected values below.
 */
#include "core/recording/TimelineLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using TimelineEditing::ZoomPart;

// Same helper as in the editing tests: fresh id, scale 2, no focus.
ZoomSegment zoom(double start, double end)
{
    return { Uuid::generate(), start, end, 2, std::nullopt, std::nullopt };
}

TEST(TimelineLayout, TimesAndPositionsMapThroughTheUsableWidth)
{
    struct Case {
        std::string name;
        double width;
        double duration;
        double t;
        double x;
    };
    // 632 points leave 600 between the insets.
    const std::vector<Case> cases = {
        { "start", 632, 60, 0, 16 },
        { "ten_seconds", 632, 60, 10, 116 },
        { "end", 632, 60, 60, 616 },
        { "zero_duration_is_a_millisecond", 632, 0, 0.0005, 316 },
        { "narrow_view_keeps_one_point", 10, 60, 60, 17 },
    };
    // A zero duration is treated as 0.001 s, so 0.0005 s lands halfway, at 16 + 300 = 316. A
    // 10-point view leaves no width between the insets, so one point is kept and 60 s maps to 17.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineLayout layout(c.width, c.duration);
        EXPECT_NEAR(layout.x(c.t), c.x, 1e-9);
    }

    const TimelineLayout layout(632, 60);
    EXPECT_NEAR(layout.time(116), 10, 1e-9);
    // time() clamps to the range 0 to duration. A zero, negative or NaN duration gives 0.
    EXPECT_EQ(layout.time(0), 0);
    EXPECT_EQ(layout.time(700), 60);
    EXPECT_EQ(TimelineLayout(632, 0).time(300), 0);
    EXPECT_EQ(TimelineLayout(632, -5).duration(), 0);
    EXPECT_EQ(TimelineLayout(632, std::numeric_limits<double>::quiet_NaN()).time(300), 0);
}

TEST(TimelineLayout, RulerTicksStandAtLeastSixtyPointsApart)
{
    struct Case {
        std::string name;
        double width;
        double duration;
        double step;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        { "minute_on_632_points", 632, 60, 10, 7 },
        { "ten_seconds", 632, 10, 1, 11 },
        { "an_hour", 632, 3600, 600, 7 },
        { "over_an_hour_on_332_points", 332, 4000, 600, 7 },
        { "fifteen_second_steps", 632, 140, 15, 10 },
        { "empty_recording_has_its_zero", 632, 0, 1, 1 },
        { "corrupt_length_is_capped", 632, 1e15, 600, 602 },
    };
    // The step is the smallest one on the ladder that keeps ticks at least 60 points apart: 10 s
    // on a minute is 100 points, while 5 s would be 50. A 140 s recording gives about 4.29 points
    // per second, so 15 s (64 points) is chosen over 10 s (43). 600 s is the largest step and is
    // kept even when ticks fall closer, as with 4000 s on 300 points (45 points). Tick count is
    // floor(duration / step) + 1, and for a huge length the count stays bounded.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineLayout layout(c.width, c.duration);
        EXPECT_EQ(layout.tickStep(), c.step);
        const std::vector<double> ticks = layout.tickTimes();
        ASSERT_EQ(ticks.size(), c.count);
        EXPECT_EQ(ticks.front(), 0);
        EXPECT_EQ(ticks.back(), c.step * static_cast<double>(c.count - 1));
    }
}

TEST(TimelineLayout, RowsAndFrames)
{
    const TimelineLayout layout(632, 60);
    // The ruler spans the full width, while the strip and zoom track sit between the insets. A 10
    // to 12 s zoom is 20 points wide from x 116, but a 0.1 s zoom is drawn at a minimum of 4
    // points. A trim of equal times is 2 points wide. Each handle is an 8-point slice inside its
    // end of the trim frame.
    EXPECT_EQ(layout.ruler(), (Rect { 0, 6, 632, 18 }));
    EXPECT_EQ(layout.strip(), (Rect { 16, 28, 600, 40 }));
    EXPECT_EQ(layout.zoomTrack(), (Rect { 16, 76, 600, 26 }));
    EXPECT_EQ(layout.zoomFrame(zoom(10, 12)), (Rect { 116, 76, 20, 26 }));
    EXPECT_EQ(layout.zoomFrame(zoom(10, 10.1)), (Rect { 116, 76, 4, 26 }));
    EXPECT_EQ(layout.trimFrame(6, 30), (Rect { 76, 28, 240, 40 }));
    EXPECT_EQ(layout.trimFrame(30, 30), (Rect { 316, 28, 2, 40 }));
    EXPECT_EQ(TimelineLayout::startHandle(layout.trimFrame(6, 30)), (Rect { 76, 28, 8, 40 }));
    EXPECT_EQ(TimelineLayout::endHandle(layout.trimFrame(6, 30)), (Rect { 308, 28, 8, 40 }));
}

TEST(TimelineLayout, APressStartsTheGestureOfWhatItHits)
{
    using Press = TimelineLayout::Press;
    struct Case {
        std::string name;
        Point p;
        double trimStart;
        double trimEnd;
        Press expected;
    };
    // Trim 6–30 s puts the handles at x 76 and 316.
    const std::vector<Case> cases = {
        { "zoom_track", { 300, 90 }, 6, 30, Press::zoomTrack },
        { "zoom_track_slack_left", { 12.5, 90 }, 6, 30, Press::zoomTrack },
        { "zoom_track_slack_above", { 300, 74.5 }, 6, 30, Press::zoomTrack },
        { "below_the_track", { 300, 105 }, 6, 30, Press::scrub },
        { "start_handle", { 80, 40 }, 6, 30, Press::trimStart },
        { "start_handle_reach", { 66.5, 40 }, 6, 30, Press::trimStart },
        { "just_out_of_reach", { 66, 40 }, 6, 30, Press::scrub },
        { "end_handle", { 310, 60 }, 6, 30, Press::trimEnd },
        { "strip_between_handles", { 200, 40 }, 6, 30, Press::scrub },
        { "ruler_over_a_handle", { 76, 10 }, 6, 30, Press::scrub },
        { "handle_in_the_left_margin", { 9, 40 }, 0, 30, Press::trimStart },
        { "both_handles_in_reach_take_the_start", { 318, 40 }, 30, 30.1, Press::trimStart },
    };
    // The zoom track takes presses a little outside it: 3.5 points left of x 16 and 1.5 points
    // above y 76 still count, but y 105 below it scrubs. A handle reaches 9.5 points out (66.5
    // grabs, 66 does not), including into the margin. A press in the ruler row never grabs. When
    // both handles are in reach, the start wins.
    const TimelineLayout layout(632, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.press(c.p, c.trimStart, c.trimEnd), c.expected);
    }
}

TEST(TimelineLayout, ZoomHitsPreferTheLastZoomAndItsEdges)
{
    using Hit = TimelineLayout::ZoomHit;
    // 10–12 s is x 116–136; 12–20 s is x 136–216; 40–40.01 s is drawn 4 points wide at x 416.
    const std::vector<ZoomSegment> zooms = { zoom(10, 12), zoom(12, 20), zoom(40, 40.01) };
    struct Case {
        std::string name;
        double x;
        std::optional<Hit> expected;
    };
    const std::vector<Case> cases = {
        { "outside", 100, std::nullopt },
        { "slack_before_the_start", 110, Hit { 0, ZoomPart::start } },
        { "just_outside_the_slack", 109.5, std::nullopt },
        { "start_edge", 122.9, Hit { 0, ZoomPart::start } },
        { "body", 126, Hit { 0, ZoomPart::body } },
        { "shared_edge_goes_to_the_later_zoom", 136, Hit { 1, ZoomPart::start } },
        { "end_edge", 212, Hit { 1, ZoomPart::end } },
        { "slack_after_the_end", 222, Hit { 1, ZoomPart::end } },
        { "narrow_zoom_start_wins", 418, Hit { 2, ZoomPart::start } },
        { "narrow_zoom_end", 425, Hit { 2, ZoomPart::end } },
    };
    // Each zoom takes x up to 6 points outside its ends: 110 hits, 109.5 does not. A point on an
    // edge shared by two zooms goes to the later zoom's start. In the 4-point-wide zoom at x 416,
    // a point at 418 reads as the start.
    const TimelineLayout layout(632, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.hitZoom(zooms, c.x), c.expected);
    }
}

TEST(TimelineLayout, ResizePointerShowsOverHandlesAndZoomEdges)
{
    const std::vector<ZoomSegment> zooms = { zoom(10, 12) };
    struct Case {
        std::string name;
        Point p;
        bool expected;
    };
    const std::vector<Case> cases = {
        { "start_handle", { 80, 40 }, true },
        { "beyond_the_cursor_area_but_in_grab_reach", { 84, 40 }, false },
        { "end_handle", { 312, 60 }, true },
        { "zoom_start", { 114, 90 }, true },
        { "zoom_end", { 139, 80 }, true },
        { "zoom_body", { 126, 90 }, false },
        { "ruler", { 76, 10 }, false },
    };
    // Expectations follow the case names: x 84, the far side of the 8-point start handle, gives no
    // resize pointer, while 80 does. Zoom edges count within a few points, both inside (139 past
    // the end at 136) and out, but the zoom body and the ruler row do not.
    const TimelineLayout layout(632, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.isOverEdge(c.p, 6, 30, zooms), c.expected);
    }
}

TEST(TimelineLayout, ThumbnailTilesCoverTheStripInTimeOrder)
{
    const TimelineLayout layout(632, 60);
    struct Case {
        std::string name;
        std::size_t count;
        double tileWidth;
        std::vector<TimelineLayout::Tile> expected;
    };
    const std::vector<Case> cases = {
        { "none", 0, 71, {} },
        { "more_tiles_than_frames", 2, 200, { { 16, 0 }, { 216, 0 }, { 416, 1 } } },
        { "last_tile_runs_past", 10, 250, { { 16, 0 }, { 266, 4 }, { 516, 8 } } },
        { "one_frame_repeats", 1, 300, { { 16, 0 }, { 316, 0 } } },
    };
    // Tiles step by tileWidth from x 16 until they cover the 600 points, so the last may run past
    // the end. Each tile's frame index is floor((x - 16) / 600 × count). For example, with 10
    // frames the tile at 266 takes frame floor(250 / 600 × 10) = 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout.thumbnailTiles(c.count, c.tileWidth), c.expected);
    }
    // A degenerate first frame still gives a bounded row.
    EXPECT_EQ(layout.thumbnailTiles(5, 0).size(), 600u);
    // A NaN tile width gives no tiles at all, while a zero width is bounded to 600 tiles.
    EXPECT_TRUE(layout.thumbnailTiles(5, std::numeric_limits<double>::quiet_NaN()).empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
