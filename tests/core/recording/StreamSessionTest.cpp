/*
 * Tests a recording session that turns capture-clock times into file times, and two audio sample
 * clocks. In StreamSession, the first complete video frame fixes file time zero. Later video must
 * move strictly forward, and paused spans are cut out so the file shows no gap. end() picks the
 * file length from the stop time, the last frame and the frame interval. AudioSampleClock lays
 * audio blocks onto a running sample count, filling holes with silence and cutting overlaps.
 * CaptureSampleClock smooths the measured times of audio blocks. Each test builds fresh objects,
 * so no state carries between tests.
 */
#include "core/recording/StreamSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Matches the 30 passed to every session here, so frames fed by feed() sit exactly one frame
// interval apart.
constexpr double kFrame = 1.0 / 30;

// Frames every 1/30 s from `from` up to (not including) `to`, as the capture would deliver them.
std::vector<std::optional<double>> feed(StreamSession& session, double from, double to)
{
    std::vector<std::optional<double>> times;
    // The 1e-9 slack stops floating-point drift in t from feeding one extra frame right at `to`.
    // For example, thirty additions of 1/30 from 100.0 can end a hair below 101.0, and that frame
    // would otherwise be fed.
    for (double t = from; t < to - 1e-9; t += kFrame)
        times.push_back(session.admitVideo(t));
    return times;
}

TEST(StreamSession, TheFileBeginsWithTheFirstFrame)
{
    StreamSession session(30);
    EXPECT_FALSE(session.started());
    EXPECT_FALSE(session.admitAudio(99.9)) << "audio before the first frame is not written";
    // The frame at 100 s becomes file time 0. The same 100.0 is reported later as the timeline
    // origin.
    EXPECT_EQ(session.admitVideo(100.0), 0.0);
    EXPECT_TRUE(session.started());
    EXPECT_NEAR(*session.admitVideo(100.5), 0.5, 1e-9);
    EXPECT_NEAR(*session.admitAudio(100.25), 0.25, 1e-9);
    // Once the session has started, audio stamped before the origin is returned as a negative file
    // time rather than rejected.
    EXPECT_NEAR(*session.admitAudio(99.98), -0.02, 1e-9) << "audio that began before the file keeps its place";
    EXPECT_EQ(session.timeline(), (RecordingTimeline { 100.0, {} }));
}

TEST(StreamSession, TimeNeverGoesBackwardsOrRepeats)
{
    StreamSession session(30);
    ASSERT_TRUE(session.admitVideo(10.0));
    ASSERT_TRUE(session.admitVideo(10.1));
    // An equal time is refused as a repeat, and the next line refuses an earlier one. Only a
    // strictly later frame is admitted.
    EXPECT_FALSE(session.admitVideo(10.1));
    EXPECT_FALSE(session.admitVideo(10.05));
    EXPECT_TRUE(session.admitVideo(10.2));
}

TEST(StreamSession, AFrameTheEncoderCannotTakeIsLost)
{
    StreamSession session(30);
    // The second argument false marks a frame the encoder could not take. It still sets the origin
    // to 5.0, which is why 5.1 below maps to 0.1.
    EXPECT_FALSE(session.admitVideo(5.0, false));
    EXPECT_TRUE(session.started()) << "the first complete frame begins the file even when it is lost";
    EXPECT_FALSE(session.hasFrames());
    EXPECT_FALSE(session.end(6.0)) << "no frame went into the file";
    EXPECT_NEAR(*session.admitVideo(5.1), 0.1, 1e-9);
    EXPECT_FALSE(session.admitVideo(5.2, false));
    // 5.15 is accepted because the last written time is still 5.1. The lost frame at 5.2 did not
    // advance it.
    EXPECT_NEAR(*session.admitVideo(5.15), 0.15, 1e-9) << "a lost frame does not move the last time";
}

TEST(StreamSession, APauseLeavesNoGap)
{
    StreamSession session(30);
    const auto before = feed(session, 100.0, 101.0);
    // Pausing at 101 and resuming at 111 removes 10 s from every later file time.
    session.pause(101.0);
    for (const auto& t : feed(session, 101.0, 111.0))
        EXPECT_FALSE(t) << "frames are dropped while paused";
    EXPECT_FALSE(session.admitAudio(105.0));
    session.resume(111.0);
    // A time before the resume instant is refused even though it arrives after resume() was
    // called.
    EXPECT_FALSE(session.admitVideo(110.99)) << "captured before the resume, delivered after it";
    EXPECT_FALSE(session.admitAudio(110.99));
    const auto after = feed(session, 111.0, 112.0);

    ASSERT_TRUE(before.back() && after.front());
    // The last frame before the pause is at 100 + 29/30, which is file time 29/30. The first frame
    // after the resume is 111 - 10 - 100 = 1.0, so the two are one frame apart.
    EXPECT_NEAR(*after.front() - *before.back(), kFrame, 1e-6) << "the frame after the resume follows the last one";
    // The last fed frame is 111 + 29/30. That maps to 1 + 29/30 = 2 - kFrame.
    EXPECT_NEAR(*after.back(), 2.0 - kFrame, 1e-6);
    EXPECT_NEAR(*session.admitAudio(111.5), 1.5, 1e-9);
    const RecordingTimeline timeline = session.timeline();
    ASSERT_EQ(timeline.pauses.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.pauses[0].lower, 101.0);
    EXPECT_DOUBLE_EQ(timeline.pauses[0].upper, 111.0);
    // videoTime applies the same origin and pauses as the session: 111.5 - 100 - 10 = 1.5.
    EXPECT_NEAR(*timeline.videoTime(111.5), 1.5, 1e-9) << "pointer times land where the frames do";
}

TEST(StreamSession, RepeatedPausesAndResumes)
{
    StreamSession session(30);
    session.admitVideo(0.0);
    // A resume with no open pause records nothing.
    session.resume(1.0);
    EXPECT_TRUE(session.timeline().pauses.empty()) << "resuming without a pause changes nothing";
    session.pause(2.0);
    // A second pause keeps the first start, and a second resume is ignored. The pause stays at 2
    // to 4.
    session.pause(3.0);
    session.resume(4.0);
    session.resume(5.0);
    EXPECT_EQ(session.timeline().pauses, (std::vector<RecordingTimeline::Pause> { { 2.0, 4.0 } }));
    session.pause(6.0);
    session.resume(5.5); // a clock stepping back adds no length
    EXPECT_EQ(session.timeline().pauses.back(), (RecordingTimeline::Pause { 6.0, 6.0 }));
    // 6.1 minus the origin 0, minus the 2 s pause, minus the zero-length pause gives 4.1.
    EXPECT_NEAR(*session.admitVideo(6.1), 4.1, 1e-9);
}

TEST(StreamSession, WhereTheFileEnds)
{
    struct Row {
        const char* name;
        double lastFrame;
        bool pausedAtStop;
        double stop;
        double expected;
    };
    // Frames from 100 s; a 2 s pause from 103 s to 105 s.
    const Row rows[] = {
        { "at_the_stop", 106.0, false, 106.5, 4.5 },
        { "paused_at_the_pause_start", 106.0, true, 110.0, 5.0 },
        { "stop_not_after_the_last_frame", 106.0, false, 106.0, 4.0 + kFrame },
        { "stop_a_day_later", 106.0, false, 100.0 + 2 + 86'400 + 10, 4.0 + kFrame },
        { "stop_not_a_number", 106.0, false, std::numeric_limits<double>::quiet_NaN(), 4.0 + kFrame },
    };
    // Each row measures 6 s of recording less the 2 s pause. A stop after the last frame ends the
    // file at the stop: 106.5 - 100 - 2 = 4.5. A stop that is not after the last frame, one a day
    // and more later, or one that is NaN instead ends one frame after the last frame: 4 + kFrame.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StreamSession session(30);
        session.admitVideo(100.0);
        session.pause(103.0);
        session.resume(105.0);
        ASSERT_TRUE(session.admitVideo(row.lastFrame));
        if (row.pausedAtStop)
            session.pause(107.0);
        const auto end = session.end(row.stop);
        ASSERT_TRUE(end);
        EXPECT_NEAR(*end, row.expected, 1e-9);
    }
}

TEST(StreamSession, NothingRecordedHasNoEnd)
{
    StreamSession session(60);
    EXPECT_FALSE(session.end(5.0));
    session.pause(1.0);
    // A frame arriving while paused does not start the session, so there is still no origin and no
    // end.
    EXPECT_FALSE(session.admitVideo(1.5));
    EXPECT_FALSE(session.started());
}

TEST(AudioSampleClock, PlacesBlocksWithoutHolesOrOverlaps)
{
    struct Step {
        double fileTime;
        long long count;
        AudioSampleClock::Placement expected;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        long long next;
    };
    // Each Placement pairs a count of silence samples written before the block with a count of the
    // block's leading samples dropped, as the rows show. Worked examples at 48 kHz: a block at
    // 1.01 s expected after sample 480 gets 48,000 samples of silence, so next() reaches 48,960. A
    // second 1 s block stamped at 0.5 s overlaps by 24,000 samples, which are cut. A shift of 0.04
    // s is absorbed with no silence. A time of 1e12 is capped at one minute of silence, and a NaN
    // time drops the whole block.
    const Row rows[] = {
        { "continuous_blocks", { { 0.0, 480, {} }, { 0.01, 480, {} }, { 0.02, 480, {} } }, 1440 },
        { "jitter_is_absorbed", { { 0.0, 480, {} }, { 0.04, 480, {} }, { 0.0, 480, {} } }, 1440 },
        { "a_hole_becomes_silence", { { 0.0, 480, {} }, { 1.01, 480, { 48'000, 0 } } }, 48'960 },
        { "an_overlap_is_cut", { { 0.0, 48'000, {} }, { 0.5, 48'000, { 0, 24'000 } } }, 72'000 },
        { "before_the_file_is_cut", { { -0.5, 48'000, { 0, 24'000 } } }, 24'000 },
        { "wholly_before_the_file_is_dropped", { { -2.0, 48'000, { 0, 48'000 } } }, 0 },
        { "a_broken_time_gives_a_minute_of_silence_at_most", { { 1e12, 10, { 60 * 48'000, 0 } } }, 60 * 48'000 + 10 },
        { "a_time_not_a_number_drops_the_block", { { std::nan(""), 10, { 0, 10 } } }, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AudioSampleClock clock(48'000);
        for (const Step& step : row.steps)
            EXPECT_EQ(clock.place(step.fileTime, step.count), step.expected) << step.fileTime;
        EXPECT_EQ(clock.next(), row.next);
    }
}

TEST(CaptureSampleClock, BurstsAreSpreadAndStraysReanchor)
{
    struct Row {
        const char* name;
        std::vector<double> measured; // 10 ms blocks of 480 samples
        std::vector<double> expected;
    };
    // Each block holds 480 samples at 48 kHz, i.e. 10 ms. A burst of blocks measured at the same
    // time is spread out by 10 ms steps ending at the measurement. Small jitter, such as 1.05 and
    // 0.98, is replaced by the predicted time. A jump to 3.00 re-anchors on the measured time. A
    // NaN measurement returns NaN, and the next measurement is taken as it is.
    const Row rows[] = {
        { "steady", { 1.00, 1.01, 1.02 }, { 1.00, 1.01, 1.02 } },
        { "burst_read_at_once", { 1.00, 1.03, 1.03, 1.03 }, { 1.00, 1.01, 1.02, 1.03 } },
        { "jitter_kept_out", { 1.00, 1.05, 0.98 }, { 1.00, 1.01, 1.02 } },
        { "a_suspend_reanchors", { 1.00, 1.01, 3.00, 3.01 }, { 1.00, 1.01, 3.00, 3.01 } },
        { "a_broken_time_reanchors", { 1.00, std::nan(""), 1.02 }, { 1.00, 1.01, 1.02 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CaptureSampleClock clock(48'000);
        for (std::size_t i = 0; i < row.measured.size(); ++i) {
            const double stamped = clock.stamp(row.measured[i], 480);
            if (std::isnan(row.measured[i]))
                EXPECT_TRUE(std::isnan(stamped));
            else
                EXPECT_NEAR(stamped, row.expected[i], 1e-9) << i;
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
