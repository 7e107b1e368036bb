/*
 * Maps a host-clock time onto video seconds by cutting out every pause.
 */
#include "core/recording/RecordingTimeline.h"

namespace zorv {

std::optional<double> RecordingTimeline::videoTime(double host) const
{
    double paused = 0;
    for (const Pause& pause : pauses) {
        if (pause.contains(host))
            return std::nullopt;
        if (host > pause.upper)
            paused += pause.upper - pause.lower;
    }
    // Start 10, pause 20…25, host 30: 30 − 5 − 10 = 15.
    return host - paused - start;
}

} // namespace zorv
