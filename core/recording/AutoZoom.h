#pragma once

#include "core/recording/CursorTrack.h"
#include "core/recording/ZoomSegment.h"

#include <vector>

namespace zorv {

// Zoom segments made from clicks: nearby clicks share one zoom that starts `lead` seconds
// before the first and holds `hold` seconds after the last.
namespace AutoZoom {

// Only the click times are used; clicks outside 0…duration are ignored. The result is ordered
// by start, free of overlaps, each segment with a fresh id, `scale` and no focus.
std::vector<ZoomSegment> segments(const std::vector<CursorTrack::Click>& clicks, double duration, double scale,
    double lead, double hold, double mergeGap, double minLength);

} // namespace AutoZoom

} // namespace zorv
