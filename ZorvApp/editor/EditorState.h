#pragma once

#include "ZorvApp/capture/Capture.h"

namespace zorv {

// The editable state of one capture as history keeps it. Stand-in: carries nothing yet.
struct EditorState {
    // Renders the capture with its edits, without a window.
    static Capture flatten(const Capture& capture, const EditorState& state);
};

} // namespace zorv
