#include "platform/process/ProcessHeap.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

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

// Why huge pages can't be seen here, or nothing when they can.
std::string whyNoHugePages()
{
#if defined(__SANITIZE_ADDRESS__)
    return "the sanitizer's allocator lays out every allocation";
#endif
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(mode, modes);
    if (modes.find("[madvise]") == std::string::npos && modes.find("[always]") == std::string::npos)
        return "no transparent huge pages here: " + modes;
    return {};
}

// A frame-sized picture's first writing faults in huge pages where the system offers them on
// request, instead of thousands of small ones; small pictures stay on the heap.
TEST(ProcessHeap, LargePicturesAreLaidOutForHugePages)
{
    if (const auto why = whyNoHugePages(); !why.empty())
        GTEST_SKIP() << why;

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

// How many of the pages holding `bytes` at `memory` are in memory.
std::size_t residentPages(const void* memory, std::size_t bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t from = start / page * page;
    const std::uintptr_t to = (start + bytes + page - 1) / page * page;
    std::vector<unsigned char> pages((to - from) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, pages.data()) != 0)
        return 0;
    std::size_t resident = 0;
    for (const unsigned char in : pages)
        resident += in & 1;
    return resident;
}

// Buffers made ahead of a press are made resident in one call, our own memory and memory shared
// with the X server alike, keeping what they hold. Their ends need not lie on page boundaries.
TEST(ProcessHeap, PagesAreMadeResidentWithWhatTheyHold)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    struct Row {
        const char* name;
        int flags;
        std::size_t pages;
    };
    // A screen's worth and more: several huge pages, the last one short.
    const std::size_t large = (std::size_t { 9 } << 20) / page + 3;
    for (const Row& row :
        { Row { "private", MAP_PRIVATE | MAP_ANONYMOUS, 64 }, Row { "shared", MAP_SHARED | MAP_ANONYMOUS, 64 },
            Row { "private_large", MAP_PRIVATE | MAP_ANONYMOUS, large },
            Row { "shared_large", MAP_SHARED | MAP_ANONYMOUS, large } }) {
        SCOPED_TRACE(row.name);
        const std::size_t pages = row.pages;
        void* mapped = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, row.flags, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* bytes = static_cast<std::uint8_t*>(mapped);
        // A buffer from the middle of the first page to the middle of the last, with a neighbour
        // in front of it in the first page, and something written in its middle already.
        std::uint8_t* buffer = bytes + page / 2;
        const std::size_t size = (pages - 1) * page;
        bytes[0] = 0x11;
        buffer[0] = 0x22;
        buffer[size / 3] = 0x55;
        EXPECT_LE(residentPages(bytes, pages * page), 2u);

        populatePages(buffer, size);
        EXPECT_EQ(residentPages(bytes, pages * page), pages);
        EXPECT_EQ(bytes[0], 0x11);
        EXPECT_EQ(buffer[0], 0x22);
        EXPECT_EQ(buffer[size / 3], 0x55);
        EXPECT_EQ(buffer[size / 2], 0) << "fresh pages read as zeros";
        EXPECT_EQ(buffer[size - 1], 0);
        munmap(mapped, pages * page);
    }
}

// Why this kernel can't be seen laying a large mapping that is a whole number of huge pages long
// on a huge-page boundary (Linux does from 6.7 on), or nothing when it can. A second try, behind a
// page that shifts it, so that one mapping landing on a boundary by chance doesn't count.
std::string whyMappingsMissHugePageBoundaries()
{
    constexpr std::size_t kHuge = std::size_t { 2 } << 20;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<std::pair<void*, std::size_t>> held;
    bool aligned = true;
    for (int attempt = 0; attempt < 2 && aligned; ++attempt) {
        for (const std::size_t bytes : { page, 4 * kHuge }) {
            void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) {
                aligned = false;
                break;
            }
            held.emplace_back(mapped, bytes);
            if (bytes > page)
                aligned = aligned && reinterpret_cast<std::uintptr_t>(mapped) % kHuge == 0;
        }
    }
    for (const auto& [mapped, bytes] : held)
        munmap(mapped, bytes);
    if (aligned)
        return {};
    return "this kernel lays large mappings off huge-page boundaries (Linux lays them on from 6.7), so a "
           "picture's first and last huge page fault in as small pages";
}

// A vector reserved for a screen-sized picture lies on huge pages whole once populated, so that
// its first writing costs a handful of faults, where the kernel lays large mappings on huge-page
// boundaries; elsewhere the picture is as good, its ends in small pages.
TEST(ProcessHeap, APictureReservedForItsCapacityLiesOnHugePages)
{
    if (const auto why = whyNoHugePages(); !why.empty())
        GTEST_SKIP() << why;
    if (const auto why = whyMappingsMissHugePageBoundaries(); !why.empty())
        GTEST_SKIP() << why;

    // Large blocks get mappings of their own, as in the program (glibc would otherwise serve them
    // from its heap once a larger one was freed).
    setUpHeap();
    const std::size_t bytes = std::size_t { 1920 } * 1080 * 4;
    std::vector<std::uint8_t> picture;
    picture.reserve(pictureCapacity(bytes));
    ASSERT_GE(picture.capacity(), bytes);
    EXPECT_LT(picture.capacity(), bytes + (std::size_t { 2 } << 20));
    // As a grab makes it.
    populatePages(picture.data(), picture.capacity());
    picture.resize(bytes);
    // Its four huge pages but the first, where the heap's bookkeeping already held a small page,
    // unless memory is too fragmented.
    EXPECT_GE(hugeKilobytesAround(picture.data()), 6144);
    EXPECT_EQ(pictureCapacity(1000), 1000u) << "small pictures take what they need";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
