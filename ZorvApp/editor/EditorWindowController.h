#pragma once

#include "ZorvApp/base/Capture.h"
#include "core/editor/EditorState.h"

namespace zorv {

// Stand-in for the image editor's windows.
struct EditorWindowController {
    static void show(const Capture& capture, const EditorState& state, bool presenting);
};

} // namespace zorv
