#pragma once

#include "core/recording/ZoomSegment.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace zorv {

// How the recording timeline's gestures change the trim range and the zoom list. Times are
// seconds of the recording; a zoom list is kept in ascending order of start.
namespace TimelineEditing {

// The trim handles never come closer than this.
inline constexpr double kMinTrimSpan = 0.2;
// An edge drag keeps a zoom at least this long; a click adds nothing shorter.
inline constexpr double kMinZoomLength = 0.5;
// A zoom added by clicking starts this long before the click, lasts up to kNewZoomLength and,
// where the room ahead runs out, moves back to keep kNewZoomMinLength.
inline constexpr double kNewZoomLead = 0.5;
inline constexpr double kNewZoomLength = 2.5;
inline constexpr double kNewZoomMinLength = 1;

// The part of a zoom a gesture holds.
enum class ZoomPart { start, end, body };

// The start handle dragged to `t`: kMinTrimSpan before the end at most, never below 0.
double draggedTrimStart(double t, double trimEnd);
// The end handle dragged to `t`: kMinTrimSpan after the start at least, never past `duration`.
double draggedTrimEnd(double t, double trimStart, double duration);

struct ZoomSpan {
    double start = 0;
    double end = 0;
    bool operator==(const ZoomSpan&) const = default;
};

// The span of a zoom added by a click at `t` (which lies outside every zoom): it fits in the gap
// between the neighbours (0 and `duration` at the ends). Nothing when that leaves less than
// kMinZoomLength.
std::optional<ZoomSpan> newZoomSpan(const std::vector<ZoomSegment>& zooms, double t, double duration);

// Puts `zoom` in front of the list and sorts it stably by start, so that it goes before zooms
// that start at the same time.
void insertZoom(std::vector<ZoomSegment>& zooms, ZoomSegment zoom);

// One drag step of the zoom at `index` to the time `t`. A moved zoom keeps its length (grabOffset
// is the time from its start to where it was grabbed); an edge keeps the zoom kMinZoomLength long.
// Either stops at the neighbours as they were before the step, at 0 and at `duration`, so the list
// stays in order without sorting. Nothing happens for an index out of range.
void dragZoom(
    std::vector<ZoomSegment>& zooms, std::size_t index, ZoomPart part, double t, double grabOffset, double duration);

} // namespace TimelineEditing

} // namespace zorv
