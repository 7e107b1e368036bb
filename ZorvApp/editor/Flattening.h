#pragma once

#include "ZorvApp/base/Capture.h"
#include "core/editor/EditorState.h"
#include "core/presentation/Presentation.h"

#include <functional>
#include <optional>

namespace zorv {

// The margin, in points, by which marks crossing the canvas grow it.
inline constexpr double kCanvasGrowthPoints = 24;

// Applies a Present-mode look to a clean capture; nothing when it can't. Given by the
// composition root so the editor needs no include of the Present subsystem.
using PresentationRender = std::function<std::optional<Capture>(const Capture&, const Presentation&)>;

// The capture rendered with its edits, without a window; keeps the capture's history id. With
// a presentation only the redactions are drawn and the look is applied by `present`; without
// one (or when it fails) the clean image is returned. Any thread: it draws on images only.
Capture flatten(const Capture& capture, const EditorState& state, const PresentationRender& present);

// `present` applied to a clean capture, keeping its history id; nothing when there is no
// render or it fails.
std::optional<Capture> applyPresentation(
    const PresentationRender& present, const Capture& clean, const Presentation& presentation);

} // namespace zorv
