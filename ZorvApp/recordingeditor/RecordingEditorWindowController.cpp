#include "ZorvApp/recordingeditor/RecordingEditorWindowController.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

void RecordingEditorWindowController::show(const RecordingProject&, const std::optional<QString>&)
{
    logNotAvailable("the recording editor");
}

} // namespace zorv
