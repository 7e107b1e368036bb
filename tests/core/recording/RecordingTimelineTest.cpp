/*
 * Covers the pieces that turn host-clock events into video time and video pixels.
 * RecordingTimeline maps a host time to seconds of video, with pauses cut out. CursorTrackBuilder
 * collects positions, clicks and shape changes in host time, and build() turns them into a
 * CursorTrack on a given timeline. CaptureMapping maps screen points to video pixels.
 * RecordingClock measures running time across pause and resume calls.
 */
#include "core/recording/RecordingTimeline.h"
#include "core/recording/CaptureMapping.h"
#include "core/recording/CursorTrackBuilder.h"
#include "core/recording/RecordingClock.h"

#include <gtest/gtest.h>

#include <optional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(RecordingTimeline, HostToVideoTimeAcrossPauses)
{
    // First frame at host time 100; each pause is a host-time interval that is removed from the
    // video.
    const RecordingTimeline plain { 100, {} };
    const RecordingTimeline paused { 100, { { 105, 108 } } };
    const RecordingTimeline twice { 100, { { 105, 108 }, { 110, 111 } } };
    struct Row {
        const char* name;
        const RecordingTimeline& timeline;
        double host;
        std::optional<double> expected;
    };
    // Video time is host time minus the first frame minus all earlier pauses: 110 − 100 − 3 = 7,
    // and 112 − 100 − 3 − 1 = 8. Both pause ends count as inside.
    const Row rows[] = {
        { "no_pauses", plain, 103.5, 3.5 },
        { "before_the_first_frame_is_negative", plain, 99, -1 },
        { "before_a_pause", paused, 104, 4 },
        { "pause_start_is_inside", paused, 105, std::nullopt },
        { "inside_a_pause", paused, 106, std::nullopt },
        { "pause_end_is_inside", paused, 108, std::nullopt },
        { "after_a_pause", paused, 110, 7 },
        { "after_two_pauses", twice, 112, 8 },
        { "between_two_pauses", twice, 109, 6 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto t = row.timeline.videoTime(row.host);
        ASSERT_EQ(t.has_value(), row.expected.has_value());
        if (t) {
            // The subtraction of doubles needs a tolerance.
            EXPECT_NEAR(*t, *row.expected, 1e-12);
        }
    }
}

// Of the three identical positions only the first (t 0) and last (t 0.032) stay, because they
// bound the run; the scale passes straight into the track.
TEST(CursorTrackBuilder, ThinsRunsOfIdenticalPositionsToTheirEnds)
{
    CursorTrackBuilder builder;
    builder.addPosition(100.000, 5, 5);
    builder.addPosition(100.016, 5, 5);
    builder.addPosition(100.032, 5, 5);
    builder.addPosition(100.048, 6, 5);
    const CursorTrack track = builder.build({ 100, {} }, 2);
    ASSERT_EQ(track.samples.size(), 3u);
    EXPECT_NEAR(track.samples[0].t, 0, 1e-9);
    EXPECT_NEAR(track.samples[1].t, 0.032, 1e-9);
    EXPECT_NEAR(track.samples[2].t, 0.048, 1e-9);
    EXPECT_EQ(track.samples[1].x, 5);
    EXPECT_EQ(track.samples[2].x, 6);
    EXPECT_EQ(track.scale, 2);
}

// Both early samples land on time 0; times must strictly increase, so only the first is kept. The
// still run at (3,3) keeps its ends at 1 and 3 and drops 102.
TEST(CursorTrackBuilder, KeepsAStillLastPositionAndStrictlyIncreasingTimes)
{
    CursorTrackBuilder builder;
    builder.addPosition(98, 1, 1); // before the first frame: time 0
    builder.addPosition(99, 2, 2); // also time 0: collapses into the first
    builder.addPosition(101, 3, 3);
    builder.addPosition(102, 3, 3);
    builder.addPosition(103, 3, 3);
    const CursorTrack track = builder.build({ 100, {} }, 1);
    ASSERT_EQ(track.samples.size(), 3u);
    EXPECT_EQ(track.samples[0], (CursorTrack::Sample { 0, 1, 1 }));
    EXPECT_EQ(track.samples[1], (CursorTrack::Sample { 1, 3, 3 }));
    EXPECT_EQ(track.samples[2], (CursorTrack::Sample { 3, 3, 3 }));
}

// addShape returns indices in the order the shapes were added.
TEST(CursorTrackBuilder, CutsPausesOut)
{
    CursorTrackBuilder builder;
    const int arrow = builder.addShape({ 17, 23, 4, 4 });
    const int hand = builder.addShape({ 32, 32, 10, 2 });
    EXPECT_EQ(arrow, 0);
    EXPECT_EQ(hand, 1);
    builder.changeShape(100, arrow);
    builder.addPosition(101, 1, 1);
    builder.addPosition(106, 2, 2); // inside the pause
    builder.addPosition(109, 3, 3);
    builder.addClick(104, 9, 9);
    builder.addClick(107, 9, 9); // inside the pause
    builder.addClick(99, 8, 8); // before the first frame
    builder.changeShape(106, hand); // inside the pause: shows from the resume
    // The 3-second pause shifts 109 to 6 and drops what falls inside it. Clicks keep the order
    // they were added in, so the early click clamped to 0 comes after the one at 4. The hidden
    // shape change moves to just after the resume, 5 plus 1e-6.
    const CursorTrack track = builder.build({ 100, { { 105, 108 } } }, 2);

    ASSERT_EQ(track.samples.size(), 2u);
    EXPECT_DOUBLE_EQ(track.samples[0].t, 1);
    EXPECT_DOUBLE_EQ(track.samples[1].t, 6);
    ASSERT_EQ(track.clicks.size(), 2u);
    EXPECT_DOUBLE_EQ(track.clicks[0].t, 4);
    EXPECT_EQ(track.clicks[1], (CursorTrack::Click { 0, 8, 8 }));
    ASSERT_EQ(track.shapeChanges.size(), 2u);
    EXPECT_EQ(track.shapeChanges[0], (CursorTrack::ShapeChange { 0, 0 }));
    EXPECT_NEAR(track.shapeChanges[1].t, 5.000001, 1e-9);
    EXPECT_EQ(track.shapeChanges[1].shape, 1);
    EXPECT_EQ(track.shapes.size(), 2u);
}

// Only a repeat of the immediately preceding index is skipped; the first call records index 0 too.
TEST(CursorTrackBuilder, ChangeShapeSkipsRepeatsOfTheLastIndex)
{
    CursorTrackBuilder same;
    same.changeShape(1, 0);
    same.changeShape(2, 0);
    EXPECT_EQ(same.shapeChanges.size(), 1u);

    CursorTrackBuilder alternating;
    alternating.changeShape(1, 1);
    alternating.changeShape(2, 2);
    alternating.changeShape(3, 1);
    EXPECT_EQ(alternating.shapeChanges.size(), 3u);
}

// build works on a copy of the collected data, so it can be called again after more events.
TEST(CursorTrackBuilder, BuildLeavesTheBuilderAsItWas)
{
    CursorTrackBuilder builder;
    builder.addPosition(1, 1, 1);
    builder.addClick(2, 2, 2);
    const CursorTrackBuilder before = builder;
    (void)builder.build({ 0, {} }, 1);
    EXPECT_EQ(builder.samples, before.samples);
    EXPECT_EQ(builder.clicks, before.clicks);
}

TEST(CaptureMapping, MapsScreenPointsToVideoPixels)
{
    // Scale is video width over area width, 1600 / 800 = 2. A point becomes (point − area origin)
    // × video / area per axis, so (500,350) → (400,300) × 2 = (800,600).
    const CaptureMapping mapping { { 100, 50, 800, 600 }, 1600, 1200 };
    EXPECT_EQ(mapping.scale(), 2);
    struct Row {
        const char* name;
        CaptureMapping mapping;
        Point in;
        Point expected;
    };
    // A zero-sized area keeps the offset from the origin unscaled, and each axis scales on its
    // own: 200/100 in x and 50/100 in y.
    const Row rows[] = {
        { "inside", mapping, { 500, 350 }, { 800, 600 } },
        { "outside_is_not_clamped", mapping, { 50, 50 }, { -100, 0 } },
        { "zero_width_area_keeps_points", { { 10, 20, 0, 0 }, 1600, 1200 }, { 15, 25 }, { 5, 5 } },
        { "non_uniform_scale", { { 0, 0, 100, 100 }, 200, 50 }, { 10, 10 }, { 20, 5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.mapping.videoPoint(row.in.x, row.in.y), row.expected);
    }
    // An area width of zero or below gives scale 1 even when the height is usable.
    EXPECT_EQ((CaptureMapping { { 0, 0, 0, 100 }, 1600, 1200 }).scale(), 1);
    EXPECT_EQ((CaptureMapping { { 0, 0, -5, 100 }, 1600, 1200 }).scale(), 1);
}

// elapsed is time since the start minus the paused time. The pause from 15 to 22 removes 7, so
// elapsed(30) = 30 − 10 − 7 = 13.
TEST(RecordingClock, StandsStillWhilePaused)
{
    RecordingClock clock(10);
    EXPECT_FALSE(clock.isPaused());
    EXPECT_EQ(clock.elapsed(15), 5);
    clock.pause(15);
    EXPECT_TRUE(clock.isPaused());
    EXPECT_EQ(clock.elapsed(20), 5);
    clock.pause(18); // a second pause keeps the first moment
    clock.resume(22);
    EXPECT_FALSE(clock.isPaused());
    EXPECT_EQ(clock.elapsed(30), 13);
    clock.resume(40); // running: nothing
    EXPECT_EQ(clock.elapsed(30), 13);
}

// A time before the start clamps to 0, and a resume earlier than its pause adds no paused time, so
// 25 − 10 = 15.
TEST(RecordingClock, NeverGoesBackwardsOrNegative)
{
    RecordingClock clock(10);
    EXPECT_EQ(clock.elapsed(5), 0);
    clock.pause(20);
    clock.resume(12); // resuming before the pause adds nothing
    EXPECT_EQ(clock.elapsed(25), 15);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
