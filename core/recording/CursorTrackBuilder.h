#pragma once

#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingTimeline.h"

#include <vector>

namespace zorv {

// Collects the pointer during a recording in host seconds and video pixels, and turns it into
// a CursorTrack in video time at the end. A plain value: the pointer logger guards it with its
// own lock.
struct CursorTrackBuilder {
    struct HostPoint {
        double host = 0;
        double x = 0;
        double y = 0;
        bool operator==(const HostPoint&) const = default;
    };
    struct HostShapeChange {
        double host = 0;
        int shape = 0;
        bool operator==(const HostShapeChange&) const = default;
    };

    std::vector<HostPoint> samples;
    std::vector<HostPoint> clicks;
    std::vector<CursorTrack::Shape> shapes;
    std::vector<HostShapeChange> shapeChanges;

    void addPosition(double host, double x, double y) { samples.push_back({ host, x, y }); }
    void addClick(double host, double x, double y) { clicks.push_back({ host, x, y }); }
    // The new shape's index; shapes are not compared, the logger adds each image once.
    int addShape(const CursorTrack::Shape& shape);
    // Recorded unless the last change already names the same index.
    void changeShape(double host, int shape);

    // Positions and clicks inside pauses are dropped, repeated positions thinned to the first
    // and last of each run, and a shape change inside a pause moved to just after its end.
    CursorTrack build(const RecordingTimeline& timeline, double scale) const;
};

} // namespace zorv
