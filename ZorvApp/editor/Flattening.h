#pragma once

#include "ZorvApp/base/Capture.h"
#include "core/editor/EditorState.h"

namespace zorv {

// The capture rendered with its edits, without a window; keeps the capture's history id.
// Main thread.
Capture flatten(const Capture& capture, const EditorState& state);

} // namespace zorv
