#pragma once

#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/editor/EditorServices.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/recordingeditor/RecordingEditors.h"

#include <memory>

namespace zorv {

class AfterCapture;
class CaptureCoordinator;
class TextRecognitionService;
class WindowList;
struct OutputSettings;

// The composition root: creates the application's real services and worker pools, owns them,
// and hands them to the classes that need them (tests hand fakes the same way). Created first
// and destroyed last by the application delegate. Main thread only.
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    WorkerPools& pools() { return pools_; }
    AfterCapture& afterCapture() { return *afterCapture_; }
    RecordingEditors& recordingEditors() { return *recordingEditors_; }

    // Connects the coordinator's flows to the after-capture steps and the permissions window.
    void wire(CaptureCoordinator& coordinator);
    // What the corner thumbnail's actions use: the output service's copy, save and PNG, and
    // the editors.
    static QuickAccessController::Services quickAccessServices(RecordingEditors& recordingEditors);
    // What the history window, pins, image import and project files use of other subsystems.
    static HistoryServices historyServices(RecordingEditors& recordingEditors);
    // What the image editor uses: output, history, Present mode. Previews render on the first
    // pool; the write-back's clipboard PNG is encoded on the second.
    static EditorServices editorServices(QThreadPool& previewPool, QThreadPool& encodingPool);
    // The recorder's ties to the shell: the Esc keys, the save folder, the permissions window.
    static void wireRecording(RecordingController::Backend& backend);
    // What the recording editors use: the save folder, the sound, previews and thumbnails on
    // the pools.
    static RecordingEditors::Backend recordingEditorsBackend(WorkerPools& pools);
    // The folder and name a finished recording is saved under: the screenshot template with
    // "Screenshot" made "Recording".
    static RecordingSaveTarget recordingSaveTarget(const OutputSettings& settings);
    // Finishes every write under way; quitting calls it so no file is cut off. Exports of the
    // recording editors are cancelled instead: they are the user's to start again.
    void finishWork();

private:
    // What the preferences panes do in other subsystems.
    static void wirePreferences();

    WorkerPools pools_;
    std::unique_ptr<AfterCapture> afterCapture_;
    std::unique_ptr<RecordingEditors> recordingEditors_;
    std::shared_ptr<WindowList> windowList_;
    std::unique_ptr<TextRecognitionService> recognition_;
};

} // namespace zorv
