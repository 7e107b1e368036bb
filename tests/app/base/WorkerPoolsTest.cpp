#include "ZorvApp/base/WorkerPools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    while (!reading)
        std::this_thread::yield();
    EXPECT_FALSE(pools.finishForQuit(1ms)) << "the stuck reading was waited for";
    EXPECT_TRUE(written) << "a write was cut off";

    release = true;
    EXPECT_TRUE(pools.finishForQuit(std::chrono::minutes(5)));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
