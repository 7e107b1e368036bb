#pragma once

#include "core/geometry/Geometry.h"
#include "core/recording/TimelineEditing.h"
#include "core/recording/ZoomSegment.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace zorv {

// Where the recording timeline draws its rows and what a point on it means, for a view `width`
// points wide showing `duration` seconds. Coordinates have a top-left origin; the strip and the
// zoom track leave kInset on either side.
struct TimelineLayout {
    static constexpr double kInset = 16;
    static constexpr double kHeight = 112;
    // The rows, top to bottom: ruler, thumbnail strip, zoom track.
    static constexpr double kRulerTop = 6;
    static constexpr double kRulerHeight = 18;
    static constexpr double kStripTop = 28;
    static constexpr double kStripHeight = 40;
    static constexpr double kTrackTop = 76;
    static constexpr double kTrackHeight = 26;
    static constexpr double kHandleWidth = 8;
    // Ruler labels stand at least this far apart.
    static constexpr double kMinTickSpacing = 60;

    // What a mouse press on the view starts.
    enum class Press { zoomTrack, trimStart, trimEnd, scrub };

    struct ZoomHit {
        std::size_t index = 0;
        TimelineEditing::ZoomPart part = TimelineEditing::ZoomPart::body;
        bool operator==(const ZoomHit&) const = default;
    };

    struct Tile {
        double x = 0;
        std::size_t index = 0;
        bool operator==(const Tile&) const = default;
    };

    // A negative or non-finite duration counts as 0.
    TimelineLayout(double width, double duration);

    double width() const { return width_; }
    double duration() const { return duration_; }
    // The width of the strip and the track, at least 1.
    double usableWidth() const { return usable_; }

    // A zero duration is taken as a millisecond, so every time has a place.
    double x(double t) const;
    // Clamped to 0 … duration.
    double time(double x) const;

    Rect ruler() const { return { 0, kRulerTop, width_, kRulerHeight }; }
    Rect strip() const { return { kInset, kStripTop, usable_, kStripHeight }; }
    Rect zoomTrack() const { return { kInset, kTrackTop, usable_, kTrackHeight }; }

    // Never narrower than 4 points, so the shortest zoom can still be seen and grabbed.
    Rect zoomFrame(const ZoomSegment& zoom) const;
    // The yellow frame around the kept range, at least 2 points wide.
    Rect trimFrame(double trimStart, double trimEnd) const;
    static Rect startHandle(const Rect& trimFrame) { return { trimFrame.x, kStripTop, kHandleWidth, kStripHeight }; }
    static Rect endHandle(const Rect& trimFrame)
    {
        return { trimFrame.maxX() - kHandleWidth, kStripTop, kHandleWidth, kStripHeight };
    }

    // The first of 1, 2, 5, 10, 15, 30, 60, 120 and 300 seconds whose ticks stand
    // kMinTickSpacing apart, else 600.
    double tickStep() const;
    // 0, step, 2 × step … up to the duration. An absurdly long recording gets no more ticks
    // than a solid row of them would need.
    std::vector<double> tickTimes() const;

    // The start handle wins when both are within reach.
    Press press(Point p, double trimStart, double trimEnd) const;
    // The last zoom whose frame, widened by 6 points, holds `x`; its edges within 7 points.
    std::optional<ZoomHit> hitZoom(const std::vector<ZoomSegment>& zooms, double x) const;
    // Over a trim handle or a zoom's edge, where the left-right resize pointer shows.
    bool isOverEdge(Point p, double trimStart, double trimEnd, const std::vector<ZoomSegment>& zooms) const;

    // Thumbnail tiles across the strip, each `tileWidth` wide and showing the frame of its left
    // edge's time; the last one runs past the strip's end. A tile is never narrower than a point.
    std::vector<Tile> thumbnailTiles(std::size_t count, double tileWidth) const;

private:
    double width_;
    double duration_;
    double usable_;
};

} // namespace zorv
