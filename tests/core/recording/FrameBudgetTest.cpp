/*
 * Tests FrameBudget, which lets captured frames into a waiting queue only while a frame limit, a
 * byte limit and a wait limit all hold, and which tracks what it holds now and at its peak. Each
 * take must later be matched by a give of the frame's current size and capture time. A change in
 * between swaps a waiting frame's byte count for a new one. The cases run these calls step by
 * step, check each answer, then compare now() and peak() with the expected frame and byte totals.
 */
#include "core/recording/FrameBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Use = FrameBudget::Use;

// One step on a budget: take, change or give, and what a take answers.
struct Step {
    // kind picks the call; bytes is the size taken or given, or for a change the size before it.
    enum class Kind { take, change, give } kind;
    std::size_t bytes;
    std::size_t to = 0; // change only
    bool taken = true; // take only
};

TEST(FrameBudget, FramesGetInOnlyWhileBothLimitsHold)
{
    using K = Step::Kind;
    struct Case {
        std::string name;
        Use limits;
        std::vector<Step> steps;
        Use after;
    };
    // e.g. byte_limit with limits {10, 100}: 60 gets in, 50 more would make 110 and is refused,
    // and 40 makes exactly 100 and gets in. A frame larger than the byte limit gets in only when
    // nothing else waits, and a frame limit of zero still lets one frame in.
    const std::vector<Case> cases = {
        { "frame_limit", { 2, 1000 },
            { { K::take, 10 }, { K::take, 10 }, { K::take, 10, 0, false }, { K::give, 10 }, { K::take, 10 } },
            { 2, 20 } },
        { "byte_limit", { 10, 100 }, { { K::take, 60 }, { K::take, 50, 0, false }, { K::take, 40 } }, { 2, 100 } },
        { "exactly_full", { 3, 30 }, { { K::take, 10 }, { K::take, 20 }, { K::take, 1, 0, false } }, { 2, 30 } },
        { "oversized_frame_alone_gets_in", { 4, 100 }, { { K::take, 150 }, { K::take, 1, 0, false } }, { 1, 150 } },
        { "oversized_frame_waits_for_an_empty_queue", { 4, 100 },
            { { K::take, 10 }, { K::take, 150, 0, false }, { K::give, 10 }, { K::take, 150 } }, { 1, 150 } },
        { "converted_frame_makes_room", { 4, 100 },
            { { K::take, 80 }, { K::take, 60, 0, false }, { K::change, 80, 30 }, { K::take, 60 },
                { K::take, 20, 0, false } },
            { 2, 90 } },
        { "everything_given_back", { 4, 100 }, { { K::take, 80 }, { K::change, 80, 30 }, { K::give, 30 } }, { 0, 0 } },
        { "zero_frames_allows_one", { 0, 100 }, { { K::take, 10 }, { K::take, 10, 0, false } }, { 1, 10 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every time here is 0 and the wait limit is 1 second, so only the frame and byte limits
        // decide.
        FrameBudget budget(c.limits, 1);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.kind) {
            case K::take:
                EXPECT_EQ(budget.take(step.bytes, 0), step.taken) << "step " << i;
                break;
            case K::change:
                budget.change(step.bytes, step.to);
                break;
            case K::give:
                budget.give(step.bytes, 0);
                break;
            }
        }
        EXPECT_EQ(budget.now(), c.after);
    }
}

TEST(FrameBudget, ThePeakIsTheMostThatWaitedAtOnce)
{
    FrameBudget budget({ 8, 1000 }, 1);
    ASSERT_TRUE(budget.take(300, 0));
    ASSERT_TRUE(budget.take(300, 0));
    budget.change(300, 100);
    budget.give(300, 0);
    ASSERT_TRUE(budget.take(50, 0));
    // Two 300-byte frames held 600 bytes at once. The change to 100 and the give of the other 300
    // leave 100, and the 50-byte take makes 150, but the peak stays at 2 frames and 600 bytes.
    EXPECT_EQ(budget.peak(), (Use { 2, 600 }));
    EXPECT_EQ(budget.now(), (Use { 2, 150 }));
}

TEST(FrameBudget, ARecordingMayHoldASecondOfFramesAndNoMoreThan160MiB)
{
    // forRecording takes a frame rate: frames equal the rate, bytes are capped at 160 MiB (160
    // shifted left by 20), and a rate of 0 still leaves room for one frame.
    EXPECT_EQ(FrameBudget::forRecording(30), (Use { 30, std::size_t { 160 } << 20 }));
    EXPECT_EQ(FrameBudget::forRecording(60).frames, 60);
    EXPECT_EQ(FrameBudget::forRecording(0).frames, 1);
}

TEST(FrameBudget, NoFrameWaitsLongerThanTheWaitLimit)
{
    // Frames captured at 30 a second; the budget admits them only while the oldest still
    // waiting is recent, and a frame checked too late is refused, however much room is left.
    struct Case {
        std::string name;
        std::vector<double> taken; // capture times, all still waiting
        double next; // the next frame's capture time
        bool admitted;
    };
    // With a 0.5 s wait limit, the next frame gets in while its time minus the oldest waiting time
    // is at most 0.5. So 10.5 − 10.0 is admitted and 10.51 − 10.0 is not, and a frame 7 s after
    // the only waiting one is refused though room is left.
    const std::vector<Case> cases = {
        { "empty_queue", {}, 10.0, true },
        { "oldest_within_the_limit", { 10.0, 10.2, 10.4 }, 10.5, true },
        { "oldest_exactly_at_the_limit", { 10.0 }, 10.5, true },
        { "oldest_past_the_limit", { 10.0, 10.3 }, 10.51, false },
        { "stale_frame_even_when_alone", { 3.0 }, 10.0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameBudget budget({ 100, 1 << 20 }, 0.5);
        for (double time : c.taken)
            ASSERT_TRUE(budget.take(10, time));
        EXPECT_EQ(budget.take(10, c.next), c.admitted);
    }

    struct Check {
        std::string name;
        double captured;
        double now;
        bool inTime;
    };
    // inTime compares now − captured with the wait limit, the limit itself included: waits of 0.1
    // and 0.5 pass, 0.7 does not.
    const std::vector<Check> checks = {
        { "fresh", 10.0, 10.1, true },
        { "at_the_limit", 10.0, 10.5, true },
        { "late", 10.0, 10.7, false },
    };
    FrameBudget budget({ 100, 1 << 20 }, 0.5);
    for (const Check& c : checks) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(budget.inTime(c.captured, c.now), c.inTime);
    }
    // longestWait reports the largest wait inTime has seen, 0.7 from the late check.
    EXPECT_NEAR(budget.longestWait(), 0.7, 1e-9);
}

TEST(FrameBudget, AFrameGivenBackNoLongerHoldsTheQueueBack)
{
    // The encoder catches up: once the old frames are written, new ones get in again.
    FrameBudget budget({ 100, 1 << 20 }, 0.5);
    ASSERT_TRUE(budget.take(10, 1.0));
    ASSERT_TRUE(budget.take(10, 1.2));
    // 1.6 − 1.0 = 0.6 is past the 0.5 s limit, so this frame is refused.
    EXPECT_FALSE(budget.take(10, 1.6));
    // give names the capture time of the frame that leaves; with 1.0 gone the oldest is 1.2, and
    // 1.6 − 1.2 = 0.4 fits.
    budget.give(10, 1.0);
    EXPECT_TRUE(budget.take(10, 1.6));
    budget.give(10, 1.2);
    budget.give(10, 1.6);
    EXPECT_EQ(budget.now(), (Use {}));
    EXPECT_TRUE(budget.take(10, 9.0)) << "an empty queue takes any frame";
}

TEST(FrameBudget, ThreadsTakingAndGivingNeverPassTheLimits)
{
    // Five frames of the largest size, 64 bytes, fill the byte limit exactly.
    const Use limits { 5, 5 * 64 };
    FrameBudget budget(limits, 1);
    std::atomic<long long> refused { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20'000; ++i) {
                const std::size_t bytes = 32 + static_cast<std::size_t>((i + t) % 3) * 16;
                const double time = i * 0.001;
                if (!budget.take(bytes, time)) {
                    ++refused;
                    continue;
                }
                // Each admitted frame is halved and then given back at its new size, so nothing is
                // held once all threads end.
                budget.change(bytes, bytes / 2);
                budget.give(bytes / 2, time);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(budget.peak().frames, limits.frames);
    EXPECT_LE(budget.peak().bytes, limits.bytes);
    // refused only feeds the failure message.
    EXPECT_EQ(budget.now(), (Use {})) << refused.load() << " refused";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
