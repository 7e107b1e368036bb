#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zorv {

// A bound, in bytes, on what waits in memory for its turn: images being opened side by side,
// captures on their way to disk. What is held is counted by Holds, given back as they go; one
// piece alone may exceed the bound, so nothing waits for good. Thread-safe; the Holds may
// outlive the budget.
class ByteBudget {
    struct Count {
        std::mutex mutex;
        std::condition_variable freed;
        qint64 held = 0;
    };

public:
    // Bytes counted in the budget until it goes (or is reset).
    class Hold {
    public:
        Hold() = default;
        ~Hold() { reset(); }
        Hold(Hold&& other) noexcept
            : count_(std::move(other.count_))
            , bytes_(std::exchange(other.bytes_, 0))
        {
        }
        Hold& operator=(Hold&& other) noexcept
        {
            if (this != &other) {
                reset();
                count_ = std::move(other.count_);
                bytes_ = std::exchange(other.bytes_, 0);
            }
            return *this;
        }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        qint64 bytes() const { return bytes_; }
        void reset()
        {
            if (!count_)
                return;
            {
                std::lock_guard lock(count_->mutex);
                count_->held -= bytes_;
            }
            count_->freed.notify_all();
            count_.reset();
            bytes_ = 0;
        }

    private:
        friend class ByteBudget;
        Hold(std::shared_ptr<Count> count, qint64 bytes)
            : count_(std::move(count))
            , bytes_(bytes)
        {
        }
        std::shared_ptr<Count> count_;
        qint64 bytes_ = 0;
    };

    explicit ByteBudget(qint64 capacity)
        : capacity_(capacity)
    {
    }

    qint64 capacity() const { return capacity_; }
    qint64 held() const
    {
        std::lock_guard lock(count_->mutex);
        return count_->held;
    }

    // Counts `bytes` at once, however much is held: they exist already.
    Hold add(qint64 bytes)
    {
        std::lock_guard lock(count_->mutex);
        count_->held += bytes;
        return Hold(count_, bytes);
    }

    // Waits until `bytes` fit beside what is held (alone, any amount fits) and counts them.
    // Nothing once `cancel` is set meanwhile.
    std::optional<Hold> take(qint64 bytes, const std::atomic<bool>* cancel = nullptr)
    {
        std::unique_lock lock(count_->mutex);
        if (!waitWhile(lock, cancel, [&] { return count_->held > 0 && count_->held + bytes > capacity_; }))
            return std::nullopt;
        count_->held += bytes;
        return Hold(count_, bytes);
    }

    // Waits until less than the bound is held, taking nothing: for work about to make what the
    // budget will then count. False once `cancel` is set meanwhile.
    bool waitForRoom(const std::atomic<bool>* cancel = nullptr) const
    {
        std::unique_lock lock(count_->mutex);
        return waitWhile(lock, cancel, [&] { return count_->held >= capacity_; });
    }

private:
    template <typename Full>
    bool waitWhile(std::unique_lock<std::mutex>& lock, const std::atomic<bool>* cancel, Full full) const
    {
        while (full()) {
            if (cancel && cancel->load())
                return false;
            // A cancel flag has no way to wake us: look at it now and then.
            if (cancel)
                count_->freed.wait_for(lock, std::chrono::milliseconds(50));
            else
                count_->freed.wait(lock);
        }
        return !(cancel && cancel->load());
    }

    const qint64 capacity_;
    const std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

} // namespace zorv
