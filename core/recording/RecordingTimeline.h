#pragma once

#include <optional>
#include <vector>

namespace zorv {

// The recorded video in host-clock seconds: where it starts and which stretches were paused.
struct RecordingTimeline {
    // A paused stretch from the moment of pausing to the moment of resuming, both included.
    struct Pause {
        double lower = 0;
        double upper = 0;
        bool operator==(const Pause&) const = default;
        bool contains(double host) const { return lower <= host && host <= upper; }
    };

    double start = 0;
    std::vector<Pause> pauses;

    bool operator==(const RecordingTimeline&) const = default;

    // Video seconds for a host time; nothing inside a pause. Negative before the first frame.
    std::optional<double> videoTime(double host) const;
};

} // namespace zorv
