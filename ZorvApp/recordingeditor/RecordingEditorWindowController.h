#pragma once

#include "ZorvApp/recording/RecordingProject.h"

#include <QString>
#include <optional>

namespace zorv {

// Stand-in for the recording editor.
struct RecordingEditorWindowController {
    static void show(const RecordingProject& project, const std::optional<QString>& file);
};

} // namespace zorv
