#include "platform/process/ProcessHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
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

// The kilobytes of huge pages backing the mapping that holds `at`, from /proc/self/smaps.
long hugeKilobytesAround(const void* at)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> from >> dash >> to && dash == '-') {
            inside = address >= from && address < to;
            continue;
        }
        if (inside && line.rfind("AnonHugePages:", 0) == 0)
            return std::stol(line.substr(14));
    }
    return -1;
}

// A frame-sized picture's first writing faults in huge pages where the system offers them on
// request, instead of thousands of small ones; small pictures stay on the heap.
TEST(ProcessHeap, LargePicturesAreLaidOutForHugePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator lays out every allocation";
#endif
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(mode, modes);
    if (modes.find("[madvise]") == std::string::npos && modes.find("[always]") == std::string::npos)
        GTEST_SKIP() << "no transparent huge pages here: " << modes;

    const std::size_t bytes = std::size_t { 2016 } * 1176 * 4; // a blurred export's canvas
    void* picture = allocatePicture(bytes);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(picture) % (std::size_t { 2 } << 20), 0u);
    std::memset(picture, 0x5A, bytes);
    // All of it, the last partial huge page too (10 MiB), unless memory is too fragmented.
    EXPECT_GE(hugeKilobytesAround(picture), 8192);
    std::free(picture);

    void* small = allocatePicture(1000);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 64, 0u);
    std::free(small);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
