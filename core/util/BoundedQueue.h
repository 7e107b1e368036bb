#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace zorv {

// Hands items from one thread to the next in order, holding at most `capacity` of them, so a
// fast producer waits for a slow consumer instead of filling memory. Closing lets the consumer
// drain what is left and then see the end; a stop request wakes both sides at once.
template <typename T> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity)
        : capacity_(capacity > 0 ? capacity : 1)
    {
    }

    // False when stopped before there was room; the item is then dropped.
    bool push(T item, std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return items_.size() < capacity_; }))
            return false;
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    // Nothing once closed and empty, or when stopped.
    std::optional<T> pop(std::stop_token stop)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop, [&] { return !items_.empty() || closed_; }) || items_.empty())
            return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> items_;
    bool closed_ = false;
};

} // namespace zorv
