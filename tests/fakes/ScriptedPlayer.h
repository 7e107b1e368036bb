#pragma once

#include "platform/recording/MediaSource.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zorv::test {

// Plays a script on its own thread: step i runs at start + i × period on the host clock, so the
// items it stamps arrive when a real capture would deliver them. Destroying it stops the thread
// and waits for it, as a real source's connection does.
class ScriptedPlayer final : public SourceConnection {
public:
    // What a player that fell behind does with the steps it missed.
    enum class Missed {
        catchUp, // runs them at once, in order: sound, every sample of which arrives
        skip, // leaves them out: a picture capture, which takes the next picture when it can
    };

    // `step` gets the index and its host time and returns false to end the script.
    ScriptedPlayer(
        double period, std::function<bool(long long index, double time)> step, Missed missed = Missed::catchUp)
    {
        thread_ = std::jthread([this, period, missed, step = std::move(step)](std::stop_token stop) {
            const double start = hostClockNow();
            double due = start;
            for (long long i = 0; !stop.stop_requested(); ++i) {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, stop, std::chrono::duration<double>(due - hostClockNow()), [] { return false; });
                lock.unlock();
                const double woke = hostClockNow();
                if (stop.stop_requested() || !step(i, due))
                    break;
                // As the real picture capture does: a late wake-up is followed by the next tick
                // from then on, never by a burst of the ticks it missed.
                due = missed == Missed::catchUp ? start + static_cast<double>(i + 1) * period
                                                : std::max(due + period, woke);
            }
            finished_ = true;
        });
    }
    ~ScriptedPlayer() override
    {
        thread_.request_stop();
        thread_.join();
    }

    bool finished() const { return finished_; }

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::atomic<bool> finished_ { false };
    std::jthread thread_;
};

} // namespace zorv::test
