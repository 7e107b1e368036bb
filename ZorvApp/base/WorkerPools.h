#pragma once

#include "platform/image/PngWorkers.h"

#include <QThreadPool>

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
    // Thumbnails read for lists, off the main thread.
    QThreadPool& thumbnails() { return thumbnails_; }
    // The threads one PNG is spread over.
    PngWorkers& png() { return png_; }

    // The set the composition root made; it must exist.
    static WorkerPools& current();
    // Finishes every queued job (quitting: nothing being written is cut off).
    void waitForDone();

private:
    QThreadPool encoding_;
    QThreadPool historyWriter_;
    QThreadPool capture_;
    QThreadPool thumbnails_;
    PngWorkers png_;
    WorkerPools* previous_ = nullptr;
};

} // namespace zorv
