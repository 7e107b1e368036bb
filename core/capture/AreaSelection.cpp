/*
 * Tracks a rubber-band rectangle kept inside bounds_. press fixes the anchor start_; drag spans
 * anchor to pointer, clipped to the bounds; while setMoving holds, the anchor follows the pointer
 * so the rectangle moves instead of resizing. nudge steps the pointer with arrow keys. release
 * hands back the rectangle only if both sides reach minSide, then drops the anchor.
 */
#include "core/capture/AreaSelection.h"

#include <algorithm>

namespace zorv {
namespace {

Point clampInto(Point p, const Rect& r)
{
    // The max keeps clamp's lower limit no greater than its upper for an empty bounds rectangle.
    // Points may reach the far edge itself.
    return { std::clamp(p.x, r.x, std::max(r.x, r.maxX())), std::clamp(p.y, r.y, std::max(r.y, r.maxY())) };
}

} // namespace

AreaSelection::AreaSelection(Rect bounds, Point mouse)
    : bounds_(bounds)
    , mouse_(mouse)
{
}

void AreaSelection::hover(Point point)
{
    mouse_ = point;
}

void AreaSelection::press(Point point)
{
    start_ = point;
    // Clearing the old rectangle means a press released without a drag yields nothing.
    selection_.reset();
    mouse_ = point;
}

void AreaSelection::drag(Point point)
{
    if (!start_)
        return;
    if (moving_)
        *start_ = { start_->x + (point.x - mouse_.x), start_->y + (point.y - mouse_.y) };
    mouse_ = point;
    selection_ = spanWithin(*start_, point, bounds_);
}

void AreaSelection::setMoving(bool held)
{
    // Moving only counts while a press is in progress.
    moving_ = held && start_.has_value();
}

Point AreaSelection::nudge(NudgeKey key, double step)
{
    const Point point = nudged(mouse_, key, step, bounds_);
    if (!start_) {
        mouse_ = point;
        return point;
    }
    const bool wasMoving = moving_;
    // Arrow keys always resize, so moving is switched off for this drag and restored afterwards.
    moving_ = false;
    drag(point);
    moving_ = wasMoving;
    return point;
}

std::optional<Rect> AreaSelection::release()
{
    std::optional<Rect> finished;
    if (selection_ && selection_->width >= minSide && selection_->height >= minSide)
        finished = selection_;
    start_.reset();
    moving_ = false;
    return finished;
}

Rect AreaSelection::spanWithin(Point a, Point b, const Rect& bounds)
{
    // Clipping each corner is the intersection when the two overlap, and a zero-sized
    // rectangle on the nearest edge when they don't.
    return Rect::spanning(clampInto(a, bounds), clampInto(b, bounds));
}

Point AreaSelection::nudged(Point from, NudgeKey key, double step, const Rect& bounds)
{
    Point p = from;
    switch (key) {
    case NudgeKey::left:
        p.x -= step;
        break;
    case NudgeKey::right:
        p.x += step;
        break;
    case NudgeKey::up:
        p.y -= step;
        break;
    case NudgeKey::down:
        p.y += step;
        break;
    }
    // Keeps the pointer on the last pixel inside the bounds: x 0 with width 100 allows 0…99.
    p.x = std::clamp(p.x, bounds.x, std::max(bounds.x, bounds.maxX() - 1));
    p.y = std::clamp(p.y, bounds.y, std::max(bounds.y, bounds.maxY() - 1));
    return p;
}

} // namespace zorv
