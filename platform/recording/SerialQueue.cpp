/*
 * Runs posted tasks one at a time on a thread the constructor starts. post and the destructor
 * signal that thread through mutex_, wake_ and stopping_, and run drains the queue before
 * returning.
 */
#include "platform/recording/SerialQueue.h"

#include <QThread>

#include <pthread.h>

#include <future>

namespace zorv {

SerialQueue::SerialQueue(std::string name)
    : name_(std::move(name))
{
    thread_.reset(QThread::create([this] { run(); }));
    thread_->start();
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_->wait();
}

void SerialQueue::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::sync(const std::function<void()>& task)
{
    std::promise<void> done;
    // Captures task and done by reference, which outlive the call because sync waits for the
    // future. From the queue's own thread that wait never ends.
    post([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

void SerialQueue::waitForDone()
{
    // Tasks run in order, so the empty one finishing means every earlier one has.
    sync([] {});
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == thread_.get();
}

void SerialQueue::run()
{
    // Thread names are cut to 15 bytes; they show in debuggers and top.
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return; // stopping with nothing left to run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock, so posting, even from inside the task, doesn't wait for it.
        task();
    }
}

} // namespace zorv
