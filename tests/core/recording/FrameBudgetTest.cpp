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
        FrameBudget budget(c.limits);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.kind) {
            case K::take:
                EXPECT_EQ(budget.take(step.bytes), step.taken) << "step " << i;
                break;
            case K::change:
                budget.change(step.bytes, step.to);
                break;
            case K::give:
                budget.give(step.bytes);
                break;
            }
        }
        EXPECT_EQ(budget.now(), c.after);
    }
}

TEST(FrameBudget, ThePeakIsTheMostThatWaitedAtOnce)
{
    FrameBudget budget({ 8, 1000 });
    ASSERT_TRUE(budget.take(300));
    ASSERT_TRUE(budget.take(300));
    budget.change(300, 100);
    budget.give(300);
    ASSERT_TRUE(budget.take(50));
    EXPECT_EQ(budget.peak(), (Use { 2, 600 }));
    EXPECT_EQ(budget.now(), (Use { 2, 150 }));
}

TEST(FrameBudget, ARecordingMayHoldASecondOfFramesAndNoMoreThan160MiB)
{
    EXPECT_EQ(FrameBudget::forRecording(30), (Use { 30, std::size_t { 160 } << 20 }));
    EXPECT_EQ(FrameBudget::forRecording(60).frames, 60);
    EXPECT_EQ(FrameBudget::forRecording(0).frames, 1);
}

TEST(FrameBudget, ThreadsTakingAndGivingNeverPassTheLimits)
{
    const Use limits { 5, 5 * 64 };
    FrameBudget budget(limits);
    std::atomic<long long> refused { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20'000; ++i) {
                const std::size_t bytes = 32 + static_cast<std::size_t>((i + t) % 3) * 16;
                if (!budget.take(bytes)) {
                    ++refused;
                    continue;
                }
                budget.change(bytes, bytes / 2);
                budget.give(bytes / 2);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(budget.peak().frames, limits.frames);
    EXPECT_LE(budget.peak().bytes, limits.bytes);
    EXPECT_EQ(budget.now(), (Use {})) << refused.load() << " refused";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
