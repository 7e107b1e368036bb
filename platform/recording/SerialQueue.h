#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QThread;

namespace zorv {

// One named worker thread that runs posted tasks one after another, in order. Destroying it runs
// what is still queued, then joins the thread. The thread is a QThread, so Qt objects (a timer
// inside a painter's font cache, a QSaveFile) may be used by its tasks.
class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Thread-safe; returns at once.
    void post(std::function<void()> task);
    // Thread-safe, but never from the queue's own thread: runs the task there and waits for it.
    void sync(const std::function<void()>& task);
    // Thread-safe, but never from the queue's own thread: waits until everything posted before
    // has run.
    void waitForDone();
    // Whether the caller is the queue's thread.
    bool isCurrent() const;

private:
    void run();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::unique_ptr<QThread> thread_;
};

} // namespace zorv
