#pragma once

#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/editor/EditorServices.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/recording/RecordingController.h"

#include <QPointer>

#include <memory>

namespace zorv {

class AfterCapture;
class HistoryWindowController;
class TextRecognitionService;
class WindowList;
struct OutputSettings;

// The composition root: creates the application's real services and worker pools, owns them,
// and hands them to the classes that need them (tests hand fakes the same way). Created first
// and destroyed last by the application delegate. Main thread only.
class Services {
public:
    // `dialogs`: how every subsystem asks the user for files, colours and answers.
    explicit Services(Dialogs dialogs = Dialogs::system());
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    WorkerPools& pools() { return pools_; }
    AfterCapture& afterCapture() { return *afterCapture_; }

    // What the capture flows use: every capture goes to the after-capture steps, failures to the
    // alert with its way to the permissions window, recording requests to the recorder.
    CaptureCoordinator::Backend captureBackend();
    // Ties the eyedropper to the coordinator and the recorder to the shell.
    void wire(CaptureCoordinator& coordinator);
    // What the corner thumbnail's actions use: the output service's copy, save and PNG, and
    // the editor.
    static QuickAccessController::Services quickAccessServices();
    // What the history window, pins, image import and project files use of other subsystems.
    const HistoryServices& history() const { return history_; }
    static HistoryServices historyServices(const Dialogs& dialogs);
    // The one history window, made on first use.
    HistoryWindowController& historyWindow();
    // What the image editor uses: output, history (pins and project files ask through
    // `history`'s dialogs), Present mode. Previews render on the first pool; the write-back's
    // clipboard PNG is encoded on the second.
    static EditorServices editorServices(
        QThreadPool& previewPool, QThreadPool& encodingPool, const HistoryServices& history = {});
    // The recorder's ties to the shell: the Esc keys, the save folder, the permissions window.
    static void wireRecording(RecordingController::Backend& backend);
    // The folder and name a finished recording is saved under: the screenshot template with
    // "Screenshot" made "Recording".
    static RecordingSaveTarget recordingSaveTarget(const OutputSettings& settings);
    // Finishes every write under way; quitting calls it so no file is cut off.
    void finishWork();

private:
    // What the preferences panes do in other subsystems.
    static void wirePreferences();

    Dialogs dialogs_;
    HistoryServices history_;
    WorkerPools pools_;
    std::unique_ptr<AfterCapture> afterCapture_;
    std::shared_ptr<WindowList> windowList_;
    std::unique_ptr<TextRecognitionService> recognition_;
    QPointer<HistoryWindowController> historyWindow_;
};

} // namespace zorv
