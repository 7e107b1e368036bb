#include "platform/image/PngWorkers.h"

#include "core/util/ThreadPool.h"
#include "platform/image/PngScratch.h"

#include <algorithm>
#include <exception>

namespace zorv {

namespace {

// The set the current thread belongs to, for the nested-call check.
thread_local PngWorkers* tOwner = nullptr;

// Beyond this a scratch buffer is dropped after use: a 4K screen's strip is well under it.
constexpr std::size_t kKeptBytes = 4u << 20;

void release(std::vector<std::uint8_t>& buffer)
{
    if (buffer.capacity() > kKeptBytes)
        std::vector<std::uint8_t>().swap(buffer);
}

} // namespace

PngScratch::~PngScratch()
{
    if (ready_)
        deflateEnd(&stream_);
}

z_stream* PngScratch::deflater(int level, int strategy)
{
    if (!ready_) {
        stream_ = z_stream {};
        // Raw deflate: the zlib header and checksum are written once for the whole image.
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, strategy) != Z_OK)
            return nullptr;
        ready_ = true;
    } else if (deflateReset(&stream_) != Z_OK) {
        return nullptr;
    } else if ((level != level_ || strategy != strategy_) && deflateParams(&stream_, level, strategy) != Z_OK) {
        return nullptr;
    }
    level_ = level;
    strategy_ = strategy;
    return &stream_;
}

void PngScratch::trim()
{
    for (auto* buffer : { &filtered, &candidate, &current, &previous, &deflated })
        release(*buffer);
}

PngWorkers::PngWorkers(int threads)
{
    // A screen is a dozen or two strips; more threads than this would mostly hold scratch.
    constexpr unsigned kDefaultMost = 8;
    if (threads < 1)
        threads = std::clamp(ThreadPool::hardwareThreads(), 1, static_cast<int>(kDefaultMost));
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { loop(stop); });
}

PngWorkers::~PngWorkers()
{
    for (std::jthread& thread : threads_)
        thread.request_stop();
    wake_.notify_all();
    threads_.clear();
}

PngWorkers& PngWorkers::shared()
{
    // Never destroyed: an encode still running on another thread at exit must find it.
    static PngWorkers* workers = new PngWorkers;
    return *workers;
}

void PngWorkers::loop(std::stop_token stop)
{
    PngScratch scratch;
    tOwner = this;
    for (;;) {
        std::function<void(PngScratch&)> job;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); }))
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job(scratch);
        scratch.trim();
    }
}

void PngWorkers::runOnEach(int count, const std::function<void(PngScratch&)>& work)
{
    count = std::clamp(count, 1, size());
    if (tOwner == this) {
        // Nested in one of our own jobs: its scratch is in use, so this one gets its own.
        PngScratch scratch;
        work(scratch);
        return;
    }
    // Counted under a lock rather than with a latch: the caller's frame goes away as soon as the
    // last job reports, so nothing may touch it after that.
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    int left = count;
    std::exception_ptr failure;
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < count; ++i)
            queue_.emplace_back([&](PngScratch& scratch) {
                std::exception_ptr thrown;
                try {
                    work(scratch);
                } catch (...) {
                    thrown = std::current_exception();
                }
                std::lock_guard doneLock(doneMutex);
                if (thrown && !failure)
                    failure = thrown;
                if (--left == 0)
                    doneChanged.notify_all();
            });
    }
    if (count == 1)
        wake_.notify_one();
    else
        wake_.notify_all();
    {
        std::unique_lock lock(doneMutex);
        doneChanged.wait(lock, [&] { return left == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace zorv
