/*
 * Converts between seconds and x positions for one view width and one duration, and builds each
 * row's rectangles, the ruler ticks and the thumbnail tiles from that conversion. The constructor
 * cleans its inputs once, so every later method works with a finite width and a non-negative
 * duration. Almost every geometric method goes through x, so a layout has to be rebuilt whenever
 * the width or the duration changes. The hit tests decide three things: what a press starts, which
 * zoom and which part of it is held, and where the resize pointer shows.
 */
#include "core/recording/TimelineLayout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorv {

namespace {

// A press inside the widened strip grabs a trim handle when it lies less than this many points
// from that handle's x.
constexpr double kHandleReach = 10;
// A press this close to a zoom frame's edge holds that edge instead of the body.
constexpr double kEdgeReach = 7;
// Points added beyond each side of a zoom frame, so a very short zoom can still be hit.
constexpr double kZoomSlack = 6;

} // namespace

// usable_ is the width minus both insets, floored at 1 so x, time and the tile index never divide
// by zero; width 200 gives 168, and width 20 gives 1.
TimelineLayout::TimelineLayout(double width, double duration)
    : width_(std::isfinite(width) ? width : 0)
    , duration_(std::isfinite(duration) && duration > 0 ? duration : 0)
    , usable_(std::max(width_ - 2 * kInset, 1.0))
{
}

double TimelineLayout::x(double t) const
{
    // Example: with duration 10 and usable width 168, t 5 maps to 5 / 10 × 168 + 16 = 100.
    return t / std::max(duration_, 0.001) * usable_ + kInset;
}

double TimelineLayout::time(double x) const
{
    // The inverse of x: with duration 10 and usable width 168, x 100 gives 5. A NaN x, or an
    // infinite x with zero duration, produces NaN here and becomes 0 below.
    const double t = duration_ * (x - kInset) / usable_;
    return std::isnan(t) ? 0 : std::clamp(t, 0.0, duration_);
}

Rect TimelineLayout::zoomFrame(const ZoomSegment& zoom) const
{
    const double left = x(zoom.start);
    return { left, kTrackTop, std::max(x(zoom.end) - left, 4.0), kTrackHeight };
}

Rect TimelineLayout::trimFrame(double trimStart, double trimEnd) const
{
    const double left = x(trimStart);
    return { left, kStripTop, std::max(x(trimEnd) - left, 2.0), kStripHeight };
}

double TimelineLayout::tickStep() const
{
    static constexpr std::array<double, 9> steps { 1, 2, 5, 10, 15, 30, 60, 120, 300 };
    for (double step : steps) {
        // Example: with duration 60 and usable width 168, steps of 1, 2, 5, 10 and 15 seconds lie
        // 2.8, 5.6, 14, 28 and 42 points apart; 30 seconds gives 84, the first at least 60, so the
        // step is 30.
        if (step / std::max(duration_, 0.001) * usable_ >= kMinTickSpacing)
            return step;
    }
    return 600;
}

std::vector<double> TimelineLayout::tickTimes() const
{
    const double step = tickStep();
    // Past one tick per point the row is solid anyway; the cap keeps a corrupt duration cheap.
    const auto limit = static_cast<std::size_t>(usable_) + 2;
    std::vector<double> times;
    // The loop stops at the cap or once a tick passes the duration. The 0.001 tolerance keeps a
    // tick that falls exactly on the duration despite rounding in i × step.
    for (std::size_t i = 0; times.size() < limit; ++i) {
        const double t = static_cast<double>(i) * step;
        if (t > duration_ + 0.001)
            break;
        times.push_back(t);
    }
    return times;
}

TimelineLayout::Press TimelineLayout::press(Point p, double trimStart, double trimEnd) const
{
    // The zoom track, with a small margin from insetBy, is tested first, so a press there never
    // reaches the handle tests.
    if (zoomTrack().insetBy(-4, -2).contains(p))
        return Press::zoomTrack;
    // Handles count only inside the strip widened by one handle width on each side. The start is
    // tested first, so when both handles lie within reach, the start wins.
    if (strip().insetBy(-kHandleWidth, 0).contains(p)) {
        if (std::abs(p.x - x(trimStart)) < kHandleReach)
            return Press::trimStart;
        if (std::abs(p.x - x(trimEnd)) < kHandleReach)
            return Press::trimEnd;
    }
    return Press::scrub;
}

std::optional<TimelineLayout::ZoomHit> TimelineLayout::hitZoom(const std::vector<ZoomSegment>& zooms, double px) const
{
    // Walks from the last zoom backwards, so where widened frames overlap, the later zoom in the
    // list wins.
    for (std::size_t i = zooms.size(); i-- > 0;) {
        const Rect frame = zoomFrame(zooms[i]);
        if (px < frame.x - kZoomSlack || px > frame.maxX() + kZoomSlack)
            continue;
        // The start edge is tested before the end edge, so on a frame narrower than the reach, a
        // press near both edges gets the start.
        if (std::abs(px - frame.x) < kEdgeReach)
            return ZoomHit { i, TimelineEditing::ZoomPart::start };
        if (std::abs(px - frame.maxX()) < kEdgeReach)
            return ZoomHit { i, TimelineEditing::ZoomPart::end };
        return ZoomHit { i, TimelineEditing::ZoomPart::body };
    }
    return std::nullopt;
}

bool TimelineLayout::isOverEdge(Point p, double trimStart, double trimEnd, const std::vector<ZoomSegment>& zooms) const
{
    for (double t : { trimStart, trimEnd }) {
        // Each trim handle's zone is 12 points wide, centred on its x and as tall as the strip;
        // each zoom edge gets 8 points across the track height.
        if (Rect { x(t) - 6, kStripTop, 12, kStripHeight }.contains(p))
            return true;
    }
    for (const ZoomSegment& zoom : zooms) {
        const Rect frame = zoomFrame(zoom);
        for (double edge : { frame.x, frame.maxX() }) {
            if (Rect { edge - 4, kTrackTop, 8, kTrackHeight }.contains(p))
                return true;
        }
    }
    return false;
}

std::vector<TimelineLayout::Tile> TimelineLayout::thumbnailTiles(std::size_t count, double tileWidth) const
{
    std::vector<Tile> tiles;
    // A zero count or a non-finite tile width yields no tiles.
    if (count == 0 || !std::isfinite(tileWidth))
        return tiles;
    const double step = std::max(tileWidth, 1.0);
    const Rect area = strip();
    // Each left is recomputed from the tile count instead of being summed, so rounding doesn't
    // drift; a new tile starts only while its left lies before the strip's end.
    for (double left = area.x; left < area.maxX(); left = area.x + step * static_cast<double>(tiles.size())) {
        // Example: usable width 168, count 10 and tile width 40 give lefts 16, 56, 96, 136 and
        // 176, and indices 0, 2, 4, 7 and 9; min keeps the index below count.
        const auto index = static_cast<std::size_t>((left - area.x) / usable_ * static_cast<double>(count));
        tiles.push_back({ left, std::min(count - 1, index) });
    }
    return tiles;
}

} // namespace zorv
