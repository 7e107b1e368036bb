#include "platform/text/InlineOpenMp.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// libgomp's nesting level: 0 outside any team, 1 inside a team it started.
int openMpLevel()
{
    using Level = int (*)();
    static const auto level = reinterpret_cast<Level>(dlsym(RTLD_DEFAULT, "omp_get_level"));
    return level ? level() : 0;
}

struct Record {
    std::mutex mutex;
    std::vector<unsigned> sections; // in the order handed out
    std::vector<unsigned> inner; // sections of the regions nested in section 2
    std::vector<std::thread::id> threads;
    std::vector<int> levels;
};

// What a `parallel sections` construct compiles into: take sections until none is left.
void innerBody(void* data)
{
    auto& record = *static_cast<Record*>(data);
    for (unsigned section = GOMP_sections_next(); section != 0; section = GOMP_sections_next()) {
        const std::lock_guard lock(record.mutex);
        record.inner.push_back(section);
    }
    GOMP_sections_end_nowait();
}

void outerBody(void* data)
{
    auto& record = *static_cast<Record*>(data);
    for (unsigned section = GOMP_sections_next(); section != 0; section = GOMP_sections_next()) {
        {
            const std::lock_guard lock(record.mutex);
            record.sections.push_back(section);
            record.threads.push_back(std::this_thread::get_id());
            record.levels.push_back(openMpLevel());
        }
        if (section == 2)
            GOMP_parallel_sections(innerBody, data, 2, 2, 0);
    }
    GOMP_sections_end_nowait();
}

void parallelBody(void* data)
{
    auto& record = *static_cast<Record*>(data);
    const std::lock_guard lock(record.mutex);
    record.threads.push_back(std::this_thread::get_id());
    record.levels.push_back(openMpLevel());
}

TEST(InlineOpenMp, RegionsOnAThreadThatAskedRunStraightThroughOnIt)
{
    std::thread([] {
        runOpenMpRegionsInline();
        // The engine library binds to these entry points, not libgomp's.
        EXPECT_TRUE(openMpRegionsRunInline());

        Record record;
        GOMP_parallel_sections(outerBody, &record, 4, 3, 0);
        // Every section once, in order, on this thread, outside any team; the nested region
        // hands out its own sections and the outer one carries on where it was.
        EXPECT_EQ(record.sections, (std::vector<unsigned> { 1, 2, 3 }));
        EXPECT_EQ(record.inner, (std::vector<unsigned> { 1, 2 }));
        EXPECT_EQ(record.threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
        EXPECT_EQ(record.levels, std::vector<int>(3, 0));
        Record once;
        GOMP_parallel(parallelBody, &once, 4, 0);
        EXPECT_EQ(once.threads, std::vector<std::thread::id>(1, std::this_thread::get_id()));
        EXPECT_EQ(once.levels, std::vector<int>(1, 0));
    }).join();
}

TEST(InlineOpenMp, OtherThreadsKeepTheirTeams)
{
    if (!dlsym(RTLD_NEXT, "GOMP_parallel_sections"))
        GTEST_SKIP() << "libgomp isn't loaded in this program";
    std::thread([] {
        EXPECT_FALSE(openMpRegionsRunInline());
        Record record;
        GOMP_parallel_sections(outerBody, &record, 2, 3, 0);
        // libgomp ran the region in a team of its own: every section once, whichever member took it.
        std::vector<unsigned> sections = record.sections;
        std::sort(sections.begin(), sections.end());
        EXPECT_EQ(sections, (std::vector<unsigned> { 1, 2, 3 }));
        std::vector<unsigned> inner = record.inner;
        std::sort(inner.begin(), inner.end());
        EXPECT_EQ(inner, (std::vector<unsigned> { 1, 2 }));
        EXPECT_EQ(record.levels, std::vector<int>(3, 1));

        Record team;
        GOMP_parallel(parallelBody, &team, 2, 0);
        EXPECT_FALSE(team.threads.empty());
        EXPECT_EQ(team.levels, std::vector<int>(team.threads.size(), 1));
    }).join();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
