/*
 * Copies the four editor values between history metadata and EditorState; reading defaults an
 * absent background to autoEdge.
 */
#include "core/editor/EditorState.h"

namespace zorv {

EditorState EditorState::of(const HistoryMeta& meta)
{
    return { meta.annotations, meta.canvas, meta.background.value_or(CanvasBackground::autoEdge), meta.presentation };
}

void EditorState::applyTo(HistoryMeta& meta) const
{
    meta.annotations = annotations;
    meta.canvas = canvas;
    meta.background = background;
    meta.presentation = presentation;
}

} // namespace zorv
