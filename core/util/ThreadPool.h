#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorv {

// A fixed set of worker threads for data-parallel loops. The thread that calls `parallelFor`
// works on its own loop too, so a pool of size 1 has no workers and runs everything inline,
// and several callers can share one pool without waiting on each other's loops to start.
class ThreadPool {
public:
    // `threads` counts the caller: 0 takes one per hardware thread.
    explicit ThreadPool(int threads = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Threads that may run one loop at once, the caller included.
    int size() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs body(i) once for every i in 0...count - 1 and returns when all have run. Indices are
    // handed out one at a time, so uneven pieces balance. Thread-safe; body must not throw.
    void parallelFor(int count, const std::function<void(int)>& body);

    // The processors this process may run on.
    static int hardwareThreads();

private:
    struct Loop;
    void work(std::stop_token stop);
    static void runSome(Loop& loop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<Loop>> loops_; // loops with indices still to hand out
    std::vector<std::jthread> workers_; // last: they start once the queue exists
};

} // namespace zorv
