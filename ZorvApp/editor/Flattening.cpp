#include "ZorvApp/editor/Flattening.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

Capture flatten(const Capture& capture, const EditorState&)
{
    logNotAvailable("rendering edits");
    return capture;
}

} // namespace zorv
