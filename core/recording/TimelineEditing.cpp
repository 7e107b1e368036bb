/*
 * Clamps dragged trim handles and zoom segments on the editing timeline, and places new zooms in
 * the free gap around a time so that zooms do not overlap their neighbours.
 */
#include "core/recording/TimelineEditing.h"

#include <algorithm>

namespace zorv::TimelineEditing {

double draggedTrimStart(double t, double trimEnd)
{
    // A range shorter than the minimum span keeps its start at 0 rather than going negative.
    return std::max(0.0, std::min(t, trimEnd - kMinTrimSpan));
}

double draggedTrimEnd(double t, double trimStart, double duration)
{
    // The end stays at least the minimum span after the start, but never goes past the duration,
    // which wins when the two conflict.
    return std::min(duration, std::max(t, trimStart + kMinTrimSpan));
}

std::optional<ZoomSpan> newZoomSpan(const std::vector<ZoomSegment>& zooms, double t, double duration)
{
    double prevEnd = 0;
    double nextStart = duration;
    // A zoom that contains t strictly bounds neither side.
    for (const ZoomSegment& zoom : zooms) {
        if (zoom.end <= t)
            prevEnd = std::max(prevEnd, zoom.end);
        if (zoom.start >= t)
            nextStart = std::min(nextStart, zoom.start);
    }
    double start = std::max(prevEnd, t - kNewZoomLead);
    const double end = std::min(start + kNewZoomLength, nextStart);
    // If the next zoom cuts the span short, the start moves back to keep the new minimum length,
    // but never before the previous zoom's end.
    start = std::min(start, end - kNewZoomMinLength);
    start = std::max(start, prevEnd);
    // Written negated so that a NaN length also gives nothing.
    if (!(end - start >= kMinZoomLength))
        return std::nullopt;
    return ZoomSpan { start, end };
}

void insertZoom(std::vector<ZoomSegment>& zooms, ZoomSegment zoom)
{
    // Inserting at the front before a stable sort puts the new zoom ahead of existing ones with
    // the same start.
    zooms.insert(zooms.begin(), std::move(zoom));
    std::stable_sort(
        zooms.begin(), zooms.end(), [](const ZoomSegment& a, const ZoomSegment& b) { return a.start < b.start; });
}

void dragZoom(
    std::vector<ZoomSegment>& zooms, std::size_t index, ZoomPart part, double t, double grabOffset, double duration)
{
    if (index >= zooms.size())
        return;
    ZoomSegment& zoom = zooms[index];
    // Neighbours within a millisecond count as touching, so a zoom pushed against one stays there.
    constexpr double touch = 0.001;
    double lo = 0;
    double hi = duration;
    // The bounds come from the neighbours of the zoom's position before this drag.
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        if (i == index)
            continue;
        if (zooms[i].end <= zoom.start + touch)
            lo = std::max(lo, zooms[i].end);
        if (zooms[i].start >= zoom.end - touch)
            hi = std::min(hi, zooms[i].start);
    }
    switch (part) {
    case ZoomPart::body: {
        const double length = zoom.end - zoom.start;
        // When the gap is shorter than the zoom, hi − length wins over lo.
        zoom.start = std::min(std::max(lo, t - grabOffset), hi - length);
        zoom.end = zoom.start + length;
        break;
    }
    case ZoomPart::start:
        // The minimum length wins over the left neighbour's bound; the end case below likewise
        // lets it win over the right bound.
        zoom.start = std::min(zoom.end - kMinZoomLength, std::max(t, lo));
        break;
    case ZoomPart::end:
        zoom.end = std::max(std::min(t, hi), zoom.start + kMinZoomLength);
        break;
    }
}

} // namespace zorv::TimelineEditing
