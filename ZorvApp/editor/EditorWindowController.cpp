#include "ZorvApp/editor/EditorWindowController.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

void EditorWindowController::show(const Capture&, const EditorState&, bool)
{
    logNotAvailable("the editor");
}

} // namespace zorv
