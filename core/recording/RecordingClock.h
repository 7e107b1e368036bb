#pragma once

#include <optional>

namespace zorv {

// The elapsed recording time shown to the user; stands still while paused. Readings come
// from whatever monotonic clock the caller feeds it (seconds).
struct RecordingClock {
    double start = 0;
    std::optional<double> pausedAt;
    double pausedTotal = 0;

    RecordingClock() = default;
    explicit RecordingClock(double start)
        : start(start)
    {
    }

    bool isPaused() const { return pausedAt.has_value(); }
    // A second pause keeps the first moment.
    void pause(double at);
    // Does nothing while running; a resume before the pause adds nothing.
    void resume(double at);
    // Never negative.
    double elapsed(double at) const;
};

} // namespace zorv
