/*
 * Turns click times into zoom segments. Times inside the video are sorted and grouped into runs
 * whose neighbours lie within mergeGap. Each run is widened by lead and hold, stretched to
 * minLength inside the video, and then either merged into the previous segment when it reaches it
 * or added as a new one.
 */
#include "core/recording/AutoZoom.h"

#include <algorithm>

namespace zorv::AutoZoom {

std::vector<ZoomSegment> segments(const std::vector<CursorTrack::Click>& clicks, double duration, double scale,
    double lead, double hold, double mergeGap, double minLength)
{
    std::vector<double> times;
    times.reserve(clicks.size());
    for (const CursorTrack::Click& click : clicks) {
        if (click.t >= 0 && click.t <= duration)
            times.push_back(click.t);
    }
    std::sort(times.begin(), times.end());

    std::vector<ZoomSegment> result;
    std::size_t i = 0;
    while (i < times.size()) {
        const double first = times[i];
        double last = first;
        // The gap is measured from the previous click, not from the first, so clicks at 1, 2 and 3
        // with mergeGap 1.5 form one run.
        for (++i; i < times.size() && times[i] - last <= mergeGap; ++i)
            last = times[i];

        double end = std::min(last + hold, duration);
        double start = std::max(first - lead, 0.0);
        // Example: duration 10, a single click at 9.8, lead 0.5, hold 1, minLength 2 gives end 10
        // and start 9.3; the length 0.7 is too short, the end stays clamped at 10 and the start
        // moves back to 8.
        if (end - start < minLength) {
            end = std::min(end + (minLength - (end - start)), duration);
            start = std::max(end - minLength, 0.0);
        }
        // A segment that touches or overlaps the previous one only extends that one's end.
        if (!result.empty() && start <= result.back().end) {
            result.back().end = std::max(result.back().end, end);
            continue;
        }
        // Skips an empty span, such as a click at 0 in a video of duration 0.
        if (start < end)
            result.push_back(ZoomSegment { Uuid::generate(), start, end, scale, std::nullopt, std::nullopt });
    }
    return result;
}

} // namespace zorv::AutoZoom
