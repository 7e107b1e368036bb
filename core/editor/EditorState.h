#pragma once

#include "core/annotation/Annotation.h"
#include "core/annotation/CanvasBackground.h"
#include "core/geometry/Geometry.h"
#include "core/history/HistoryMeta.h"
#include "core/presentation/Presentation.h"

#include <optional>
#include <vector>

namespace zorv {

// The editable state of one capture apart from its pixels: what history stores for an entry,
// project files carry, and every editor opens with and writes back.
struct EditorState {
    // Every mark, in image pixels and drawing order.
    std::vector<Annotation> annotations {};
    // The output rectangle in image pixels; none means the image's own rectangle.
    std::optional<Rect> canvas {};
    CanvasBackground background = CanvasBackground::autoEdge;
    // The Present-mode look; none means Edit mode.
    std::optional<Presentation> presentation {};

    bool operator==(const EditorState&) const = default;

    // As stored; an absent background reads as auto.
    static EditorState of(const HistoryMeta& meta);
    // Writes the four values into the metadata, keeping everything else.
    void applyTo(HistoryMeta& meta) const;
};

} // namespace zorv
