#pragma once

#include "core/recording/ZoomSegment.h"

#include <optional>
#include <vector>

namespace zorv {

// The zoom segments of a recording evaluated over time. A segment is in force strictly between
// its start and end, easing in and out over `transition` seconds.
struct ZoomTimeline {
    std::vector<ZoomSegment> segments;
    double transition = 0.8;

    bool operator==(const ZoomTimeline&) const = default;

    // 0…1: how far the segment has zoomed in at t.
    double amount(const ZoomSegment& segment, double t) const;
    // At least 1; overlapping segments don't multiply, the strongest sets the level.
    double level(double t) const;
    // The segment in charge at t (greatest amount × scale; the earlier one on a tie).
    std::optional<ZoomSegment> active(double t) const;
};

} // namespace zorv
