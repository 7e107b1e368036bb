/*
 * Tracks elapsed time from a start, excluding paused spans. pause and resume only change state in
 * the right order, and elapsed reads either the frozen pause moment or the given time.
 */
#include "core/recording/RecordingClock.h"

#include <algorithm>

namespace zorv {

void RecordingClock::pause(double at)
{
    if (!pausedAt)
        pausedAt = at;
}

void RecordingClock::resume(double at)
{
    if (!pausedAt)
        return;
    // A resume time earlier than the pause adds 0 rather than taking time off.
    pausedTotal += std::max(at - *pausedAt, 0.0);
    pausedAt.reset();
}

double RecordingClock::elapsed(double at) const
{
    // While paused, the reading stays at the pause moment whatever `at` is.
    const double reading = pausedAt ? *pausedAt : at;
    return std::max(reading - start - pausedTotal, 0.0);
}

} // namespace zorv
