/*
 * Checks quitting the worker pools and the byte accounting of ByteBudget; each test builds its own
 * instance. The pools test holds one recognition job in a busy loop and checks that finishForQuit
 * reports false while the history write still finishes. The ByteBudget tests take and add byte
 * holds, read held(), and use a second thread with a cancel flag to show that a wait ends either
 * when cancelled or when holds are reset.
 */
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/base/ByteBudget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using namespace std::chrono_literals;

TEST(WorkerPools, QuittingWaitsForEveryJobButAReadingStuckInItsEngine)
{
    WorkerPools pools;
    std::atomic<bool> written { false };
    std::atomic<bool> reading { false };
    std::atomic<bool> release { false };
    // Sets release on every exit from the test, so the spinning job always ends.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseAtEnd { release };
    pools.backgroundRecognition().start([&] {
        reading = true;
        // Stands for the engine's page layout, which checks no cancel flag.
        while (!release)
            std::this_thread::yield();
    });
    pools.historyWriter().start([&] {
        std::this_thread::sleep_for(20ms);
        written = true;
    });
    // Waits until the reading job is really running, so finishForQuit meets it stuck.
    while (!reading)
        std::this_thread::yield();
    // The 1ms bound still returns only after the 20ms history write has finished, yet false is
    // reported for the stuck reading.
    EXPECT_FALSE(pools.finishForQuit(1ms)) << "the stuck reading was waited for";
    EXPECT_TRUE(written) << "a write was cut off";

    release = true;
    // Once released, a generous bound lets every job end and returns true.
    EXPECT_TRUE(pools.finishForQuit(std::chrono::minutes(5)));
}

TEST(ByteBudget, WhatDoesNotFitWaitsForRoomAndACancelEndsTheWait)
{
    ByteBudget budget(100);
    std::atomic<bool> cancel { false };
    std::optional<ByteBudget::Hold> first = budget.take(60, &cancel);
    ASSERT_TRUE(first);
    EXPECT_EQ(budget.held(), 60);

    // Full for a take of 60 and, once more is added, for any work at all: both wait until
    // cancelled, and count nothing.
    ByteBudget::Hold beyond = budget.add(50);
    EXPECT_EQ(budget.held(), 110) << "what exists already is counted whatever the bound";
    std::optional<ByteBudget::Hold> refused;
    bool roomFound = true;
    // take(60) and waitForRoom both block on the over-full budget; setting cancel ends them with
    // nullopt and false, and held stays 110.
    std::thread waiter([&] {
        refused = budget.take(60, &cancel);
        roomFound = budget.waitForRoom(&cancel);
    });
    cancel = true;
    waiter.join();
    EXPECT_FALSE(refused) << "a take beyond the bound went ahead";
    EXPECT_FALSE(roomFound);
    EXPECT_EQ(budget.held(), 110);

    // Room given back lets a waiting take go ahead.
    std::optional<ByteBudget::Hold> second;
    // With no cancel flag, this take waits until both holds are reset: held falls from 110 to 0,
    // then the take makes it 60.
    std::thread taker([&] { second = budget.take(60); });
    beyond.reset();
    first.reset();
    taker.join();
    ASSERT_TRUE(second);
    EXPECT_EQ(budget.held(), 60);
}

TEST(ByteBudget, APieceBeyondTheBoundGoesAloneAndHoldsOutliveTheBudget)
{
    ByteBudget::Hold kept;
    {
        ByteBudget budget(100);
        // An empty budget lets a take of 500 through against a bound of 100.
        std::optional<ByteBudget::Hold> large = budget.take(500);
        ASSERT_TRUE(large) << "alone, anything fits";
        EXPECT_EQ(budget.held(), 500);
        large.reset();
        EXPECT_TRUE(budget.waitForRoom()) << "an empty budget has room";
        kept = budget.add(40);
        // Moving the hold transfers its 40 bytes without counting them twice.
        ByteBudget::Hold moved = std::move(kept);
        EXPECT_EQ(budget.held(), 40);
        kept = std::move(moved);
    }
    // The hold outlives its budget and still reports 40 bytes; it is reset after the budget is
    // gone.
    EXPECT_EQ(kept.bytes(), 40);
    kept.reset();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
