#pragma once

#include "ZorvApp/capture/Capture.h"
#include "ZorvApp/editor/EditorState.h"

namespace zorv {

// Stand-in for the image editor's windows.
struct EditorWindowController {
    static void show(const Capture& capture, const EditorState& state, bool presenting);
};

} // namespace zorv
