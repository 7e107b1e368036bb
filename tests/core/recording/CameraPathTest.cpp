/*
 * Tests the recording camera pieces. ZoomTimeline turns zoom segments into an eased amount and a
 * zoom level. AutoZoom groups click times into segments. CameraPath combines a source size, a base
 * crop, a timeline and an optional SmoothedPath into the visible rectangle. MotionBlur spreads
 * sub-frame time offsets. Each test is a table, with SCOPED_TRACE naming the failing row.
 */
#include "core/recording/CameraPath.h"
#include "core/recording/AutoZoom.h"
#include "core/recording/MotionBlur.h"
#include "core/recording/ZoomTimeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Each call draws a new Uuid, so the tie test can tell strong from twin even though their times
// and scale match; focus defaults to unset.
ZoomSegment segment(double start, double end, double scale, std::optional<double> fx = std::nullopt,
    std::optional<double> fy = std::nullopt)
{
    return ZoomSegment { Uuid::generate(), start, end, scale, fx, fy };
}

// Each field is compared within 1e-9 because the expected rectangles come from square roots and
// divisions.
void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(ZoomTimeline, AmountAndLevelRampInHoldAndRampOut)
{
    const ZoomSegment s = segment(2, 6, 2);
    const ZoomSegment shortOne = segment(2, 3, 2);
    const ZoomSegment empty = segment(4, 4, 2);
    const ZoomSegment below = segment(2, 6, 0.5);
    struct Row {
        const char* name;
        ZoomSegment segment;
        double t;
        double amount;
        double level;
    };
    // The 0.8 ramp set below makes amount ease in over 2–2.8 and out over 5.2–6, and level is
    // scale raised to amount. At 2.2 progress is 0.25, so amount is 4·0.25³ = 0.0625 and level is
    // 2^0.0625. The 2–3 segment is too short for two full ramps, so each ramp shrinks to 0.5. At
    // 2.4 that puts progress at 0.8 on the ease-out half. A scale of 0.5 still gets amount 1, but
    // level stays 1.
    const Row rows[] = {
        { "start_is_excluded", s, 2, 0, 1 },
        { "end_is_excluded", s, 6, 0, 1 },
        { "halfway_up", s, 2.4, 0.5, std::sqrt(2.0) },
        { "fully_in", s, 2.8, 1, 2 },
        { "holding", s, 4, 1, 2 },
        { "last_full_moment", s, 5.2, 1, 2 },
        { "halfway_down", s, 5.6, 0.5, std::sqrt(2.0) },
        { "quarter_up_cubic", s, 2.2, 4 * 0.25 * 0.25 * 0.25, std::pow(2.0, 0.0625) },
        { "short_segment_peaks_at_its_middle", shortOne, 2.5, 1, 2 },
        { "short_segment_not_full_before_middle", shortOne, 2.4, 1 - std::pow(2 - 2 * 0.8, 3) / 2,
            std::pow(2.0, 1 - std::pow(0.4, 3) / 2) },
        { "zero_length_segment", empty, 4, 0, 1 },
        { "scale_below_one_never_zooms_out", below, 4, 1, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ZoomTimeline timeline { { row.segment }, 0.8 };
        EXPECT_NEAR(timeline.amount(row.segment, row.t), row.amount, 1e-12);
        EXPECT_NEAR(timeline.level(row.t), row.level, 1e-12);
    }
}

TEST(ZoomTimeline, StrongestSegmentSetsTheLevelAndIsActive)
{
    const ZoomSegment weak = segment(0, 10, 1.5);
    const ZoomSegment strong = segment(0, 10, 2.5);
    const ZoomTimeline timeline { { weak, strong }, 0.8 };
    // Both segments are fully in at 5, so level takes the larger scale rather than a blend.
    EXPECT_NEAR(timeline.level(5), 2.5, 1e-12);
    EXPECT_EQ(timeline.active(5), strong);

    const ZoomSegment twin = segment(0, 10, 2.5);
    const ZoomTimeline tie { { strong, twin }, 0.8 };
    EXPECT_EQ(tie.active(5), strong); // equal products: the earlier stays

    // An empty timeline stays at level 1 with nothing active, and active, like amount, excludes a
    // segment's end time.
    const ZoomTimeline none { {}, 0.8 };
    EXPECT_EQ(none.level(5), 1);
    EXPECT_FALSE(none.active(5).has_value());
    EXPECT_FALSE(timeline.active(10).has_value());
}

TEST(AutoZoom, GroupsClicksIntoSegments)
{
    using Span = std::pair<double, double>;
    struct Row {
        const char* name;
        std::vector<double> clicks;
        double duration;
        std::vector<Span> expected;
    };
    // The numbers after the duration are scale 1.8, lead 0.6, hold 1.4, merge gap 2.5 and minimum
    // length 1.8, in the order the next test spells out. Clicks at 1 and 2 join and give 0.4 to
    // 3.4. A click at 9.9 gives 9.3–11.3, which is clipped to 10 and grown back to the minimum as
    // 8.2–10. That reaches 7's 6.4–8.4, so the two merge.
    const Row rows[] = {
        { "two_groups", { 1.0, 2.0, 10.0 }, 20, { { 0.4, 3.4 }, { 9.4, 11.4 } } },
        { "unsorted_clicks", { 10.0, 2.0, 1.0 }, 20, { { 0.4, 3.4 }, { 9.4, 11.4 } } },
        { "near_the_start", { 0.2 }, 10, { { 0, 1.8 } } },
        { "near_the_end", { 9.9 }, 10, { { 8.2, 10 } } },
        { "groups_whose_segments_touch_merge", { 7.0, 9.9 }, 10, { { 6.4, 10 } } },
        { "gap_exactly_merge_gap_joins", { 1.0, 3.5 }, 20, { { 0.4, 4.9 } } },
        { "recording_shorter_than_minimum", { 0.2 }, 1, { { 0, 1 } } },
        { "clicks_outside_are_ignored", { -1.0, 25.0 }, 20, {} },
        { "clicks_at_both_ends_count", { 0.0, 20.0 }, 20, { { 0, 1.8 }, { 18.2, 20 } } },
        { "no_clicks", {}, 20, {} },
        { "zero_duration", { 0.0 }, 0, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CursorTrack::Click> clicks;
        for (double t : row.clicks)
            clicks.push_back({ t, 0, 0 });
        // Clicks outside 0 to duration are dropped, clicks at either end are kept, and a zero
        // duration yields nothing.
        const auto segments = AutoZoom::segments(clicks, row.duration, 1.8, 0.6, 1.4, 2.5, 1.8);
        ASSERT_EQ(segments.size(), row.expected.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].start, row.expected[i].first, 1e-9);
            EXPECT_NEAR(segments[i].end, row.expected[i].second, 1e-9);
            EXPECT_EQ(segments[i].scale, 1.8);
            EXPECT_FALSE(segments[i].focusX.has_value());
            EXPECT_FALSE(segments[i].focusY.has_value());
        }
        for (std::size_t i = 1; i < segments.size(); ++i)
            EXPECT_NE(segments[i].id, segments[i - 1].id);
    }
}

TEST(AutoZoom, ASegmentStartingAtThePreviousEndIsFolded)
{
    // lead 0, hold 1, gap 0.5, no minimum: the clicks at 1 and 2 give 1–2 and 2–3, which touch.
    const std::vector<CursorTrack::Click> clicks = { { 1, 0, 0 }, { 2, 0, 0 }, { 4, 0, 0 } };
    const auto segments = AutoZoom::segments(clicks, 10, 2, 0, 1, 0.5, 0);
    // The touching spans 1–2 and 2–3 become 1–3, while the 4–5 span stays separate because 3 to 4
    // leaves a gap.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].start, 1);
    EXPECT_EQ(segments[0].end, 3);
    EXPECT_EQ(segments[1].start, 4);
    EXPECT_EQ(segments[1].end, 5);
}

TEST(CameraPath, Rectangles)
{
    const Rect whole { 0, 0, 1920, 1080 };
    CursorTrack corner;
    corner.samples = { { 0, 1900, 1000 } };
    const SmoothedPath toCorner(corner, 0, false);
    const SmoothedPath emptyPath(CursorTrack {}, 0, false);
    // The single corner sample is the follow target in every row that passes toCorner.
    const ZoomTimeline focused { { segment(0, 10, 2, 0.95, 0.05) }, 0.8 };
    const ZoomTimeline plain { { segment(0, 10, 2) }, 0.8 };
    const ZoomTimeline offCentre { { segment(0, 10, 2, 0.75, 0.5) }, 0.8 };
    const ZoomTimeline mild { { segment(0, 10, 2, 0.6, 0.5) }, 0.8 };
    const ZoomTimeline onlyX { { segment(0, 10, 2, 0.95) }, 0.8 };
    // The crop is 607.5 wide and full height, centred on x 960, and serves as the base rectangle
    // in the unzoomed rows.
    const Rect cropped { 656.25, 0, 607.5, 1080 };
    struct Row {
        const char* name;
        CameraPath path;
        double t;
        Rect expected;
    };
    // At level 2 the view is 960×540. Focus 0.95, 0.05 would centre it at 1824, 54, so it is
    // pushed back inside to 960, 0, and the pointer at 1900, 1000 ends the same way. At t 0.4 the
    // level is √2 and the aim lies halfway from 960 toward 0.75·1920 = 1440, which is 1200. With
    // the last flag set, the 0.6 focus is aimed at in full, giving 1152.
    const Row rows[] = {
        { "focus_pushed_inside_the_source", { 1920, 1080, whole, focused, std::nullopt, false }, 5,
            { 960, 0, 960, 540 } },
        { "follows_the_pointer_when_zoomed", { 1920, 1080, whole, plain, toCorner, false }, 5, { 960, 540, 960, 540 } },
        { "without_follow_aims_at_the_centre", { 1920, 1080, whole, plain, std::nullopt, false }, 5,
            { 480, 270, 960, 540 } },
        { "empty_follow_path_aims_at_the_centre", { 1920, 1080, whole, plain, emptyPath, false }, 5,
            { 480, 270, 960, 540 } },
        { "one_focus_coordinate_is_ignored", { 1920, 1080, whole, onlyX, std::nullopt, false }, 5,
            { 480, 270, 960, 540 } },
        { "empty_timeline_gives_the_base_crop", { 1920, 1080, cropped, {}, toCorner, false }, 5, cropped },
        { "unzoomed_follow_pans_a_cropped_frame", { 1920, 1080, cropped, {}, toCorner, true }, 5,
            { 1920 - 607.5, 0, 607.5, 1080 } },
        { "halfway_up_aims_halfway", { 1920, 1080, whole, offCentre, std::nullopt, false }, 0.4,
            { 1200 - 1920 / std::sqrt(2.0) / 2, 540 - 1080 / std::sqrt(2.0) / 2, 1920 / std::sqrt(2.0),
                1080 / std::sqrt(2.0) } },
        { "full_weight_while_ramping_when_following_unzoomed", { 1920, 1080, whole, mild, std::nullopt, true }, 0.4,
            { 1152 - 1920 / std::sqrt(2.0) / 2, 540 - 1080 / std::sqrt(2.0) / 2, 1920 / std::sqrt(2.0),
                1080 / std::sqrt(2.0) } },
        { "zero_source_gives_no_nan", { 0, 0, { 0, 0, 0, 0 }, focused, toCorner, true }, 5, { 0, 0, 0, 0 } },
        { "negative_source_gives_no_nan", { -10, -10, { 0, 0, -10, -10 }, plain, toCorner, false }, 5,
            { 0, 0, -5, -5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectRect(row.path.rect(row.t), row.expected);
    }
}

TEST(MotionBlur, Offsets)
{
    struct Row {
        const char* name;
        double intensity;
        double frameDuration;
        int count;
        std::vector<double> expected;
    };
    // Offsets span intensity × frameDuration, centred on zero and evenly spaced. For example, 0.5
    // × 1/30 = 1/60, so five offsets run from −1/120 to 1/120 in steps of 1/240. Intensity is
    // capped at 1. A zero, negative or NaN intensity, a single sub-frame or a zero frame duration
    // each give one zero offset.
    const Row rows[] = {
        { "half_intensity", 0.5, 1.0 / 30, 5, { -1.0 / 120, -1.0 / 240, 0, 1.0 / 240, 1.0 / 120 } },
        { "over_one_is_one", 3, 1.0 / 30, 3, { -1.0 / 60, 0, 1.0 / 60 } },
        { "zero_intensity", 0, 1.0 / 30, 5, { 0 } },
        { "negative_intensity", -1, 1.0 / 30, 5, { 0 } },
        { "one_sub_frame", 1, 1.0 / 30, 1, { 0 } },
        { "no_frame_duration", 1, 0, 5, { 0 } },
        { "not_a_number", std::nan(""), 1.0 / 30, 5, { 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto offsets = MotionBlur::offsets(row.intensity, row.frameDuration, row.count);
        ASSERT_EQ(offsets.size(), row.expected.size());
        for (std::size_t i = 0; i < offsets.size(); ++i)
            EXPECT_NEAR(offsets[i], row.expected[i], 1e-15);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
