#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zorv {

// One named worker thread that runs posted tasks one after another, in order. Destroying it runs
// what is still queued, then joins the thread.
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
    // Whether the caller is the queue's thread.
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run(std::stop_token stop);

    std::string name_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::function<void()>> tasks_;
    std::jthread thread_;
};

} // namespace zorv
