/*
 * Records each requested sound's event ID, in call order, under a mutex.
 */
#pragma once

#include "platform/sound/SoundPlayer.h"

#include <mutex>
#include <string>
#include <vector>

namespace zorv::test {

// Remembers the sounds asked for, in order.
class FakeSoundPlayer final : public SoundPlayer {
public:
    // Only the event ID is kept; the second argument is ignored.
    void play(std::string_view eventID, std::string_view) override
    {
        std::lock_guard lock(mutex_);
        played_.emplace_back(eventID);
    }
    // Returns a copy taken under the lock, so a test may read while other threads play.
    std::vector<std::string> played() const
    {
        std::lock_guard lock(mutex_);
        return played_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> played_;
};

} // namespace zorv::test
