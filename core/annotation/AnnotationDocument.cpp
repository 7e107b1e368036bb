/*
 * Holds the ordered annotation list and an optional explicit canvas rect, with bounded undo and
 * redo of whole snapshots. Each change goes through record(), which pushes the current state,
 * clears redo and resets the coalescing set lastReshaped_; replace skips recording when the same
 * marks are only reshaped again. List order is stacking order, so hitTest searches from the back
 * and the topmost mark wins. effectiveCanvas widens the canvas to fit drawable marks, and
 * setCanvas freezes existing marks out of that growth until they move.
 */
#include "core/annotation/AnnotationDocument.h"

#include "core/annotation/CanvasLimits.h"

#include <algorithm>
#include <limits>

namespace zorv {

namespace {

// The highest number among items of that kind plus one, or 1 when there are none: markers numbered
// 3 and 7 give 8, whatever numbers the counters carry.
std::int64_t nextNumber(const std::vector<Annotation>& items, AnnotationKind kind)
{
    std::optional<std::int64_t> highest;
    for (const Annotation& item : items)
        if (item.kind == kind && (!highest || item.number > *highest))
            highest = item.number;
    if (!highest)
        return 1;
    // A stored number can be the largest one there is; the next one then stays there rather
    // than overflowing.
    return *highest == std::numeric_limits<std::int64_t>::max() ? *highest : *highest + 1;
}

// Whether `after` is `before` with only its position or size changed.
bool reshapedOnly(const Annotation& before, const Annotation& after)
{
    // Copies before's position and growth flag into after, so equality means only those differ.
    Annotation placed = after;
    placed.start = before.start;
    placed.end = before.end;
    placed.ignoresCanvasGrowth = before.ignoresCanvasGrowth;
    return placed == before;
}

} // namespace

AnnotationDocument::AnnotationDocument(std::vector<Annotation> items, std::optional<Rect> canvasRect)
    : items_(std::move(items))
    , canvasRect_(canvasRect)
{
}

std::int64_t AnnotationDocument::nextMarkerNumber() const
{
    return nextNumber(items_, AnnotationKind::marker);
}
std::int64_t AnnotationDocument::nextCounterNumber() const
{
    return nextNumber(items_, AnnotationKind::counter);
}

Rect AnnotationDocument::effectiveCanvas(
    double imageWidth, double imageHeight, double margin, std::span<const Annotation> extra) const
{
    // With no explicit canvas, the base is the image at the origin.
    const Rect base = canvasRect_.value_or(Rect { 0, 0, imageWidth, imageHeight });
    double left = base.x;
    double top = base.y;
    double right = base.maxX();
    double bottom = base.maxY();
    const auto grow = [&](const Annotation& stored) {
        // Measures, spotlights and flagged marks never grow the canvas.
        if (stored.ignoresCanvasGrowth.value_or(false) || stored.kind == AnnotationKind::measure
            || stored.kind == AnnotationKind::spotlight)
            return;
        // A mark that is never drawn grows nothing.
        const std::optional<Annotation> item = CanvasLimits::drawable(stored);
        if (!item)
            return;
        // Example: image 100 by 100, margin 10, one mark spanning x from -5 to 50 gives left -15
        // and right 100, a width of 115 before limiting.
        const Rect b = item->bounds();
        // Compared with the base edges, so the margin is added only on a side a mark crosses.
        if (b.x < base.x)
            left = std::min(left, b.x - margin);
        if (b.y < base.y)
            top = std::min(top, b.y - margin);
        if (b.maxX() > base.maxX())
            right = std::max(right, b.maxX() + margin);
        if (b.maxY() > base.maxY())
            bottom = std::max(bottom, b.maxY() + margin);
    };
    for (const Annotation& stored : items_)
        grow(stored);
    for (const Annotation& stored : extra)
        grow(stored);
    // The grown rect is snapped with integral(), then limited against the image rect, which is
    // itself limited first.
    const Rect grown = Rect { left, top, right - left, bottom - top }.integral();
    const Rect image = CanvasLimits::limited(Rect { 0, 0, imageWidth, imageHeight }.integral(), Rect {});
    return CanvasLimits::limited(grown, image);
}

AnnotationDocument AnnotationDocument::presentationDocument() const
{
    std::vector<Annotation> kept;
    // Keeps only items whose kind passes isRedaction, with the same canvas rect.
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(kept),
        [](const Annotation& item) { return isRedaction(item.kind); });
    return AnnotationDocument(std::move(kept), canvasRect_);
}

void AnnotationDocument::push(std::deque<Snapshot>& stack, Snapshot snapshot)
{
    stack.push_back(std::move(snapshot));
    // Past undoLimit, the oldest snapshot is dropped.
    if (stack.size() > undoLimit)
        stack.pop_front();
}

void AnnotationDocument::record()
{
    push(undoStack_, { items_, canvasRect_ });
    redoStack_.clear();
    // The next reshape then starts a new undo step instead of joining the last one.
    lastReshaped_.clear();
}

std::optional<std::size_t> AnnotationDocument::indexOf(const Uuid& id) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id)
            return i;
    return std::nullopt;
}

void AnnotationDocument::store(std::size_t index, const Annotation& value)
{
    Annotation& stored = items_[index];
    // A moved mark loses its growth flag, so it can widen the canvas again after setCanvas.
    const bool moved = value.start != stored.start || value.end != stored.end;
    stored = value;
    if (moved)
        stored.ignoresCanvasGrowth.reset();
}

void AnnotationDocument::add(const Annotation& annotation)
{
    record();
    items_.push_back(annotation);
}

void AnnotationDocument::add(const std::vector<Annotation>& annotations)
{
    // An empty batch records nothing, leaving no empty undo step.
    if (annotations.empty())
        return;
    record();
    items_.insert(items_.end(), annotations.begin(), annotations.end());
}

void AnnotationDocument::replace(const Annotation& annotation)
{
    const auto index = indexOf(annotation.id);
    // An id not in the document is ignored.
    if (!index)
        return;
    if (items_[*index] == annotation)
        record();
    else
        replace(std::vector<Annotation> { annotation });
}

void AnnotationDocument::replace(const std::vector<Annotation>& annotations)
{
    std::vector<Annotation> changed;
    for (const Annotation& value : annotations) {
        const auto index = indexOf(value.id);
        // Unknown ids and values equal to the stored ones are skipped.
        if (index && items_[*index] != value)
            changed.push_back(value);
    }
    if (changed.empty())
        return;
    std::unordered_set<Uuid> reshaped;
    for (const Annotation& value : changed)
        if (reshapedOnly(items_[*indexOf(value.id)], value))
            reshaped.insert(value.id);
    // Coalescing applies only when every change is a reshape; a mixed batch always records.
    if (reshaped.size() != changed.size())
        reshaped.clear();
    // Nudging the same marks again and again is one step to take back, not many.
    if (reshaped.empty() || reshaped != lastReshaped_)
        record();
    // Example: dragging mark A in three steps records once, since later steps find lastReshaped_
    // equal to {A}, and one undo returns A to where it began.
    lastReshaped_ = std::move(reshaped);
    for (const Annotation& value : changed)
        store(*indexOf(value.id), value);
}

void AnnotationDocument::remove(const std::unordered_set<Uuid>& ids)
{
    // Records only when at least one listed id is present.
    const auto listed = [&ids](const Annotation& item) { return ids.count(item.id) > 0; };
    if (std::none_of(items_.begin(), items_.end(), listed))
        return;
    record();
    std::erase_if(items_, listed);
}

void AnnotationDocument::remove(const Uuid& id)
{
    remove(std::unordered_set<Uuid> { id });
}

void AnnotationDocument::setCanvas(const std::optional<Rect>& canvas)
{
    // Always records; the rect is snapped to whole pixels, and every current mark is flagged so it
    // cannot push the new canvas back out.
    record();
    canvasRect_ = canvas ? std::optional<Rect>(canvas->integral()) : std::nullopt;
    for (Annotation& item : items_)
        item.ignoresCanvasGrowth = true;
}

std::vector<Uuid> AnnotationDocument::ids(const Rect& marquee) const
{
    std::vector<Uuid> out;
    for (const Annotation& item : items_)
        if (item.bounds().intersects(marquee))
            out.push_back(item.id);
    return out;
}

std::optional<Uuid> AnnotationDocument::hitTest(Point p, double tolerance) const
{
    // Back to front, so the mark drawn last is found first.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        if (it->hit(p, tolerance))
            return it->id;
    return std::nullopt;
}

void AnnotationDocument::undo()
{
    if (undoStack_.empty())
        return;
    // The current state goes onto the bounded redo stack, and coalescing restarts.
    Snapshot snapshot = std::move(undoStack_.back());
    undoStack_.pop_back();
    push(redoStack_, { std::move(items_), canvasRect_ });
    lastReshaped_.clear();
    items_ = std::move(snapshot.items);
    canvasRect_ = snapshot.canvas;
}

void AnnotationDocument::redo()
{
    if (redoStack_.empty())
        return;
    Snapshot snapshot = std::move(redoStack_.back());
    redoStack_.pop_back();
    // Mirrors undo: the current state goes back onto the undo stack.
    push(undoStack_, { std::move(items_), canvasRect_ });
    lastReshaped_.clear();
    items_ = std::move(snapshot.items);
    canvasRect_ = snapshot.canvas;
}

} // namespace zorv
