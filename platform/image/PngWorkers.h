#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zorv {

// What one thread needs to filter and compress a strip of rows; kept between images so a
// capture doesn't pay for fresh memory and a new zlib state each time. Opaque outside the encoder.
struct PngScratch;

// A fixed set of threads that compress PNG strips. Its owner (the application's composition
// root) decides how many; each thread keeps one bounded scratch, so what the set holds doesn't
// grow with the number of images encoded. Thread-safe: any thread may encode through it, and
// images from several threads share the threads in turn.
class PngWorkers {
public:
    // `threads` below 1 means one for each processor, up to eight.
    explicit PngWorkers(int threads = 0);
    // Joins the threads; no encode may still be running through the set.
    ~PngWorkers();
    PngWorkers(const PngWorkers&) = delete;
    PngWorkers& operator=(const PngWorkers&) = delete;

    int size() const { return static_cast<int>(threads_.size()); }

    // For callers that bring no set of their own: made on first use, one per process.
    static PngWorkers& shared();

    // Runs `work` on `count` of the threads (at most size()) and returns when every one has
    // finished. Called on one of this set's own threads, it runs `work` there instead, so an
    // encode started from a worker can't wait for itself.
    void runOnEach(int count, const std::function<void(PngScratch&)>& work);

private:
    void loop(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void(PngScratch&)>> queue_;
    // Compress PNG rows; no Qt objects are used on them.
    std::vector<std::jthread> threads_;
};

} // namespace zorv
