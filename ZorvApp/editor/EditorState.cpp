/*
 * Logs that rendering edits is not available and returns the capture unchanged.
 */
#include "ZorvApp/editor/EditorState.h"

#include "ZorvApp/shell/Log.h"

namespace zorv {

Capture EditorState::flatten(const Capture& capture, const EditorState&)
{
    logNotAvailable("rendering edits");
    return capture;
}

} // namespace zorv
