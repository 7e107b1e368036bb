#pragma once

#include "platform/image/PngWorkers.h"

#include <QThreadPool>

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <type_traits>

namespace zorv {

// Every worker pool of the application, created by the composition root before any service
// runs and waited for when it goes. Static services that can't be handed a pool reach the
// current set through `current()`. Construct and destroy on the main thread.
class WorkerPools {
public:
    WorkerPools();
    ~WorkerPools();
    WorkerPools(const WorkerPools&) = delete;
    WorkerPools& operator=(const WorkerPools&) = delete;

    // Image encoding: its jobs never wait for anything, so work that waits for them can't
    // starve them.
    QThreadPool& encoding() { return encoding_; }
    // History's image files.
    QThreadPool& historyWriter() { return historyWriter_; }
    // Screen grabs, off the main thread.
    QThreadPool& capture() { return capture_; }
    // Text recognition: each reading waits here while the recogniser's own workers, with their
    // warm engines, read.
    QThreadPool& recognition() { return recognition_; }
    // Text nobody waits for (every capture made searchable): one thread, which ends with its
    // engine after the pool's idle time; its queue is dropped at quit, and the reading under way
    // cancelled by its service, since nothing is lost but an entry's search text.
    QThreadPool& backgroundRecognition() { return backgroundRecognition_; }
    // Thumbnails read for lists, off the main thread.
    QThreadPool& thumbnails() { return thumbnails_; }
    // Files the user opens, read and decoded side by side within FileOpening's memory bound.
    QThreadPool& opening() { return opening_; }
    // The threads one PNG is spread over.
    PngWorkers& png() { return png_; }
    // Present-mode previews: each view keeps at most one render running, so slider drags coalesce.
    QThreadPool& presentRender() { return presentRender_; }

    // The set the composition root made; it must exist.
    static WorkerPools& current();
    // Finishes every queued job (quitting: nothing being written is cut off).
    void waitForDone();
    // Quitting: finishes every queued job as waitForDone does, except that a background reading
    // still under way after `grace` (stuck in engine work that checks no cancel flag) is not
    // waited for. False when it still runs: the process must then end without joining it.
    bool finishForQuit(std::chrono::milliseconds grace);
    // No job queued or running in any pool.
    bool isIdle();

private:
    QThreadPool encoding_;
    QThreadPool historyWriter_;
    QThreadPool capture_;
    QThreadPool recognition_;
    QThreadPool backgroundRecognition_;
    QThreadPool thumbnails_;
    QThreadPool opening_;
    PngWorkers png_;
    QThreadPool presentRender_;
    WorkerPools* previous_ = nullptr;
};

// Runs `work` on `pool`; the future of what it returns. What `work` holds (a screen's pixels) goes
// as soon as it has run, while the future may be kept long after: a std::packaged_task would keep
// it with the result for as long as any future does.
template <class Work> std::shared_future<std::invoke_result_t<Work&>> startTask(QThreadPool& pool, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<std::promise<Result>>();
    std::shared_future<Result> future = promise->get_future().share();
    pool.start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                promise->set_value();
            } else {
                promise->set_value(work());
            }
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return future;
}

} // namespace zorv
