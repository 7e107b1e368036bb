#pragma once

#include "ZorvApp/base/Capture.h"
#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "core/editor/EditorState.h"
#include "core/util/Expected.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace zorv {

// What the history window, pins, image import and project files use of other subsystems: the
// composition root hands in the real services, tests fakes. A missing service does nothing.
// Main thread only.
struct HistoryServices {
    // Opens (or brings forward) the editor of a capture.
    std::function<void(const Capture&, const EditorState&, bool presenting)> openEditor;
    // Readies what an editor's first window needs, while a file is read for one.
    std::function<void()> prepareEditor;
    // The capture drawn with its edits, as the editor exports it.
    std::function<Capture(const Capture&, const EditorState&)> flatten;
    std::function<void(const Capture&)> copyToClipboard;
    // Saves into the screenshots folder; the written file, or why not when more than "couldn't
    // save" can be said (else empty).
    std::function<Expected<QString, QString>(const Capture&)> save;
    std::function<void(const RecordingProject&)> openRecording;
    // Reads the text of an imported image's entry for the history search; calls back on the main
    // thread ("" for none).
    HistoryStore::RecognizeText recognizeText;
    // Choosing files to open and save.
    Dialogs dialogs;
};

} // namespace zorv
