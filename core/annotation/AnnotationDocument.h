#pragma once

#include "core/annotation/Annotation.h"
#include "core/geometry/Geometry.h"
#include "core/util/Uuid.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

namespace zorv {

// The editable markup of one capture with snapshot undo and redo. Main thread only.
class AnnotationDocument {
public:
    // Steps kept for undo; the oldest goes first, so a long session stays small.
    static constexpr std::size_t undoLimit = 100;

    AnnotationDocument() = default;
    AnnotationDocument(std::vector<Annotation> items, std::optional<Rect> canvasRect);

    // Back to front: later items are drawn above earlier ones and are hit first.
    const std::vector<Annotation>& items() const { return items_; }
    // Absent means the image rectangle.
    const std::optional<Rect>& canvasRect() const { return canvasRect_; }

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    std::int64_t nextMarkerNumber() const;
    std::int64_t nextCounterNumber() const;

    // The canvas grown to hold every mark that may grow it, and the `extra` marks not stored yet,
    // never larger than CanvasLimits.
    Rect effectiveCanvas(
        double imageWidth, double imageHeight, double margin, std::span<const Annotation> extra = {}) const;
    // The redactions only, same canvas, no undo history.
    AnnotationDocument presentationDocument() const;

    // Each of these records at most one undo step, and none when it changes nothing. A replace
    // that only moves or resizes the marks the step before moved or resized joins that step.
    void add(const Annotation& annotation);
    void add(const std::vector<Annotation>& annotations);
    void replace(const Annotation& annotation);
    void replace(const std::vector<Annotation>& annotations);
    void remove(const std::unordered_set<Uuid>& ids);
    void remove(const Uuid& id);
    // Always records a step; the canvas is stored on whole pixels.
    void setCanvas(const std::optional<Rect>& canvas);

    std::vector<Uuid> ids(const Rect& marquee) const;
    std::optional<Uuid> hitTest(Point p, double tolerance) const;

    void undo();
    void redo();

private:
    struct Snapshot {
        std::vector<Annotation> items;
        std::optional<Rect> canvas;
    };

    void record();
    void push(std::deque<Snapshot>& stack, Snapshot snapshot);
    // Moving or resizing a mark lets it grow the canvas again.
    void store(std::size_t index, const Annotation& value);
    std::optional<std::size_t> indexOf(const Uuid& id) const;

    std::vector<Annotation> items_;
    std::optional<Rect> canvasRect_;
    std::deque<Snapshot> undoStack_;
    std::deque<Snapshot> redoStack_;
    // The marks the newest step only moved or resized; empty after any other step.
    std::unordered_set<Uuid> lastReshaped_;
};

} // namespace zorv
