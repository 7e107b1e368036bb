/*
 * Tests ThreadPool::parallelFor, which calls a function once for each index below a count across
 * the pool's threads and the calling thread. Also tests hardwareThreads, which counts the
 * processors the calling thread may run on. The cases cover running each index exactly once,
 * several threads sharing one pool, and sizing under a narrowed affinity mask.
 */
#include "core/util/ThreadPool.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(ThreadPool, RunsEveryIndexExactlyOnce)
{
    struct Row {
        const char* name;
        int threads;
        int count;
    };
    const std::vector<Row> rows = {
        { "one_thread_runs_inline", 1, 100 },
        { "fewer_indices_than_threads", 4, 3 },
        { "many_indices", 4, 1000 },
        { "single_index", 3, 1 },
        { "nothing_to_do", 4, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ThreadPool pool(row.threads);
        EXPECT_EQ(pool.size(), row.threads);
        // std::atomic can be neither copied nor moved, so the vector is sized at construction with
        // every counter at zero. A count of 0 must call the function no times.
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(row.count));
        pool.parallelFor(row.count, [&](int i) { runs[static_cast<std::size_t>(i)].fetch_add(1); });
        for (int i = 0; i < row.count; ++i)
            EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << i;
    }
}

TEST(ThreadPool, OnePoolServesSeveralCallersAtOnce)
{
    ThreadPool pool(3);
    constexpr int kCallers = 4;
    constexpr int kLoops = 50;
    std::vector<long long> sums(kCallers, 0);
    {
        // The jthreads join when this block ends, so every caller has finished before sums is
        // read; each caller writes only its own slot.
        std::vector<std::jthread> callers;
        for (int c = 0; c < kCallers; ++c)
            callers.emplace_back([&, c] {
                for (int loop = 0; loop < kLoops; ++loop) {
                    std::atomic<long long> sum { 0 };
                    pool.parallelFor(64, [&](int i) { sum.fetch_add(i); });
                    sums[static_cast<std::size_t>(c)] += sum.load();
                }
            });
    }
    for (const long long sum : sums)
        EXPECT_EQ(sum, kLoops * (63 * 64 / 2));
}

TEST(ThreadPool, SpreadsWorkOverItsThreadsAndTheCaller)
{
    ThreadPool pool(4);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> waiting { 0 };
    // Each index waits until four are running, so four threads must take part.
    pool.parallelFor(4, [&](int) {
        waiting.fetch_add(1);
        while (waiting.load() < 4)
            std::this_thread::yield();
        std::lock_guard guard(mutex);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen.count(std::this_thread::get_id()));
}

TEST(ThreadPool, CountsOnlyTheProcessorsItMayRunOn)
{
    // As under taskset or in a container's CPU set: a thread held to some processors sizes its
    // pools by those, not by every processor of the machine.
    const int all = ThreadPool::hardwareThreads();
    ASSERT_GE(all, 1);
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    for (const int allowed : { 1, 2 }) {
        if (allowed > all)
            continue;
        SCOPED_TRACE(allowed);
        cpu_set_t narrow;
        CPU_ZERO(&narrow);
        // Takes the first allowed processors from this thread's own mask, so the narrowed set
        // holds only processors it may already use.
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < allowed; ++cpu)
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &narrow);
                ++taken;
            }
        int seen = 0;
        // A fresh thread is narrowed so the test thread's mask is untouched. If setting the mask
        // fails, seen stays 0 and the check fails.
        std::thread([&] {
            if (pthread_setaffinity_np(pthread_self(), sizeof narrow, &narrow) == 0)
                seen = ThreadPool::hardwareThreads();
        }).join();
        EXPECT_EQ(seen, allowed);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
