/*
 * Evaluates zoom segments at a moment of the recording. amount gives one segment's eased progress,
 * level turns every covering segment into a single zoom factor, and active picks the segment in
 * charge.
 */
#include "core/recording/ZoomTimeline.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

bool covers(const ZoomSegment& segment, double t)
{
    // Strict on both ends, so exactly at a segment's start or end it contributes nothing.
    return segment.start < t && t < segment.end;
}

} // namespace

double ZoomTimeline::amount(const ZoomSegment& segment, double t) const
{
    if (!covers(segment, t))
        return 0;
    // The ramp is the transition, capped at half the segment so the in and out ramps meet, and
    // floored at a millisecond. Example: a segment from 0 to 1 with transition 0.8 gets a ramp of
    // 0.5; at t 0.25, p is 0.5 and the amount is 0.5.
    const double ramp = std::max(std::min((segment.end - segment.start) / 2, transition), 0.001);
    const double up = (t - segment.start) / ramp;
    const double down = (segment.end - t) / ramp;
    const double p = std::min({ up, down, 1.0 });
    // A cubic ease-in-out: both branches give 0.5 at p 0.5 and reach 0 and 1 at the ends.
    if (p < 0.5)
        return 4 * p * p * p;
    const double q = 2 - 2 * p;
    return 1 - q * q * q / 2;
}

double ZoomTimeline::level(double t) const
{
    double result = 1;
    for (const ZoomSegment& segment : segments) {
        if (!covers(segment, t))
            continue;
        // Interpolates geometrically, scale to the power of amount, so amount 0.5 of scale 4 gives
        // 2; a scale below 1 counts as 1.
        const double candidate = std::exp(amount(segment, t) * std::log(std::max(segment.scale, 1.0)));
        result = std::max(result, candidate);
    }
    return result;
}

std::optional<ZoomSegment> ZoomTimeline::active(double t) const
{
    const ZoomSegment* best = nullptr;
    double bestProduct = 0;
    for (const ZoomSegment& segment : segments) {
        if (!covers(segment, t))
            continue;
        const double product = amount(segment, t) * segment.scale;
        // The strict comparison keeps the earlier segment on a tie.
        if (!best || product > bestProduct) {
            best = &segment;
            bestProduct = product;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

} // namespace zorv
