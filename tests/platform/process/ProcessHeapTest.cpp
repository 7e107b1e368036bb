#include "platform/process/ProcessHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A recording's writer and its saver can both finish, and trim, at the same moment, and that may
// be the first trim of the process. Each try runs in a fresh process, where nothing has trimmed yet.
TEST(ProcessHeap, TheFirstTrimsOfAProcessCanComeFromManyThreadsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto trimAllAtOnce = [] {
        std::atomic<bool> go { false };
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&go] {
                while (!go.load())
                    std::this_thread::yield();
                trimHeap();
            });
        go = true;
        for (auto& thread : threads)
            thread.join();
        std::_Exit(0);
    };
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EXIT(trimAllAtOnce(), testing::ExitedWithCode(0), "") << "attempt " << attempt;
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
