#include "core/util/ThreadPool.h"

#include <algorithm>
#include <atomic>

#if defined(__linux__)
#include <sched.h>
#endif

namespace zorv {

struct ThreadPool::Loop {
    const std::function<void(int)>* body = nullptr;
    int count = 0;
    std::atomic<int> next { 0 };
    std::atomic<int> finished { 0 };
    std::mutex mutex;
    std::condition_variable done;
};

int ThreadPool::hardwareThreads()
{
    // The processors this process may run on: taskset, a container's CPU set or a service's
    // affinity narrow them, and a thread beyond them only waits for a turn and thrashes caches.
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

ThreadPool::ThreadPool(int threads)
{
    const int total = threads > 0 ? threads : hardwareThreads();
    workers_.reserve(static_cast<std::size_t>(total - 1));
    for (int i = 1; i < total; ++i)
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

ThreadPool::~ThreadPool()
{
    for (auto& worker : workers_)
        worker.request_stop();
    wake_.notify_all();
    workers_.clear(); // joins
}

void ThreadPool::runSome(Loop& loop)
{
    for (int i = loop.next.fetch_add(1); i < loop.count; i = loop.next.fetch_add(1)) {
        (*loop.body)(i);
        if (loop.finished.fetch_add(1) + 1 == loop.count) {
            std::lock_guard guard(loop.mutex);
            loop.done.notify_all();
        }
    }
}

void ThreadPool::work(std::stop_token stop)
{
    while (true) {
        std::shared_ptr<Loop> loop;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !loops_.empty(); }))
                return;
            loop = loops_.front();
            // A loop whose indices are all handed out leaves the queue; its last pieces may
            // still be running.
            if (loop->next.load() >= loop->count) {
                loops_.pop_front();
                continue;
            }
        }
        runSome(*loop);
    }
}

void ThreadPool::parallelFor(int count, const std::function<void(int)>& body)
{
    if (count <= 0)
        return;
    if (workers_.empty() || count == 1) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    auto loop = std::make_shared<Loop>();
    loop->body = &body;
    loop->count = count;
    {
        std::lock_guard guard(mutex_);
        loops_.push_back(loop);
    }
    wake_.notify_all();
    runSome(*loop);
    std::unique_lock lock(loop->mutex);
    loop->done.wait(lock, [&] { return loop->finished.load() == count; });
    // A worker may still hold the loop (it only reads `next`); `body` is not touched again.
}

} // namespace zorv
