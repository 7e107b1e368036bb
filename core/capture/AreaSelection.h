#pragma once

#include "core/geometry/Geometry.h"

#include <optional>

namespace zorv {

enum class NudgeKey { left, right, up, down };

// The pointer and drag state of the area overlay, in view points (top-left origin, y down).
// A drag spans a rectangle from its anchor to the pointer, clipped to the screen; holding the
// move key carries the whole rectangle with the pointer instead of resizing it.
class AreaSelection {
public:
    // A selection smaller than this on either side ends the overlay as a cancel.
    static constexpr double minSide = 3;

    explicit AreaSelection(Rect bounds, Point mouse = {});

    const Rect& bounds() const { return bounds_; }
    Point mouse() const { return mouse_; }
    // The anchor corner of the drag in progress.
    std::optional<Point> start() const { return start_; }
    // Absent until the first drag step.
    std::optional<Rect> selection() const { return selection_; }
    bool isDragging() const { return start_.has_value(); }
    bool isMoving() const { return moving_; }

    // The pointer moved with no button held.
    void hover(Point point);
    // A button went down: a new drag begins there and any earlier rectangle is dropped.
    void press(Point point);
    // The pointer moved with the button held; nothing without a press.
    void drag(Point point);
    // The move key went down (only takes effect during a drag) or up.
    void setMoving(bool held);
    // Moves the pointer by `step` points in the key's direction, kept on the screen's pixels
    // [min, max − 1]; during a drag the moving corner follows, even while the move key is
    // held. Returns the new pointer position for the caller to move the real pointer to.
    Point nudge(NudgeKey key, double step);
    // The button went up: the drag ends. The selection when both sides are at least `minSide`,
    // otherwise nothing (a click or a tiny drag is a cancel).
    std::optional<Rect> release();

    // The rectangle spanned by two points clipped to `bounds`; when they lie wholly outside it
    // the result has zero size on its edge.
    static Rect spanWithin(Point a, Point b, const Rect& bounds);
    static Point nudged(Point from, NudgeKey key, double step, const Rect& bounds);

private:
    Rect bounds_;
    Point mouse_;
    std::optional<Point> start_;
    std::optional<Rect> selection_;
    bool moving_ = false;
};

} // namespace zorv
