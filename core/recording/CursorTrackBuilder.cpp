/*
 * Collects pointer positions, clicks and image changes by host time during a recording. build maps
 * each of them to video time through the RecordingTimeline, drops what falls in a pause, and thins
 * repeated positions. addShape hands out indices in insertion order, and changeShape refers to
 * those indices.
 */
#include "core/recording/CursorTrackBuilder.h"

#include <algorithm>

namespace zorv {

int CursorTrackBuilder::addShape(const CursorTrack::Shape& shape)
{
    shapes.push_back(shape);
    return static_cast<int>(shapes.size()) - 1;
}

void CursorTrackBuilder::changeShape(double host, int shape)
{
    // Only back-to-back repeats are skipped, so images A, B, A still give three changes.
    if (!shapeChanges.empty() && shapeChanges.back().shape == shape)
        return;
    shapeChanges.push_back({ host, shape });
}

CursorTrack CursorTrackBuilder::build(const RecordingTimeline& timeline, double scale) const
{
    CursorTrack track;
    track.scale = scale;
    track.shapes = shapes;

    std::vector<CursorTrack::Sample> live;
    live.reserve(samples.size());
    for (const HostPoint& p : samples) {
        // videoTime gives none for host times the timeline leaves out; negative video times are
        // clamped to 0.
        if (const auto t = timeline.videoTime(p.host))
            live.push_back({ std::max(*t, 0.0), p.x, p.y });
    }
    const auto samePlace
        = [](const CursorTrack::Sample& a, const CursorTrack::Sample& b) { return a.x == b.x && a.y == b.y; };
    for (std::size_t i = 0; i < live.size(); ++i) {
        const CursorTrack::Sample& s = live[i];
        if (i == 0) {
            track.samples.push_back(s);
            continue;
        }
        const bool isLast = i + 1 == live.size();
        // A sample is kept when it is the last or differs from either neighbour, so in the places
        // A, A, A, B the first A, the third A and B are kept.
        const bool candidate = isLast || !samePlace(s, live[i - 1]) || !samePlace(s, live[i + 1]);
        // A sample must also be strictly later than the last one kept, so times clamped to 0 or
        // repeated after mapping add no second sample at the same time.
        if (candidate && s.t > track.samples.back().t)
            track.samples.push_back(s);
    }

    for (const HostPoint& c : clicks) {
        if (const auto t = timeline.videoTime(c.host))
            track.clicks.push_back({ std::max(*t, 0.0), c.x, c.y });
    }

    track.shapeChanges.reserve(shapeChanges.size());
    for (const HostShapeChange& change : shapeChanges) {
        double host = change.host;
        const auto pause = std::find_if(timeline.pauses.begin(), timeline.pauses.end(),
            [host](const RecordingTimeline::Pause& p) { return p.contains(host); });
        // The new image shows from the moment recording resumed.
        if (pause != timeline.pauses.end())
            host = pause->upper + 0.000001;
        // A change whose time still maps to nothing is placed at video time 0.
        track.shapeChanges.push_back({ std::max(timeline.videoTime(host).value_or(0.0), 0.0), change.shape });
    }
    return track;
}

} // namespace zorv
