#pragma once

#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/editor/EditorServices.h"
#include "ZorvApp/gradients/InlineColorPicker.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/preferences/PreferencesHooks.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/recordingeditor/RecordingEditors.h"

#include <memory>

namespace zorv {

class AfterCapture;
class HistoryWindowController;
class PreferencesWindowController;
class TextRecognitionService;
class WindowList;
struct OutputSettings;

// The composition root: creates the application's real services and worker pools, owns them,
// and hands them to the classes that need them (tests hand fakes the same way). Created first
// and destroyed last by the application delegate. Main thread only.
class Services {
public:
    // `dialogs`: how every subsystem asks the user for files, colours and answers.
    // `application`: the application's items of every editor window's menu bar.
    // `recorder`: the recording subsystem's own tools (tests hand fakes); the shell's ties are
    // added here.
    explicit Services(Dialogs dialogs = Dialogs::system(), ApplicationMenuActions application = {},
        RecordingController::Backend recorder = RecordingController::Backend::system());
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    WorkerPools& pools() { return pools_; }
    // How the application asks the user.
    const Dialogs& dialogs() const { return dialogs_; }
    AfterCapture& afterCapture() { return *afterCapture_; }
    RecordingEditors& recordingEditors() { return *recordingEditors_; }
    // The corner panel after each capture and recording.
    QuickAccessController& quickAccess() { return *quickAccess_; }
    // The one recording controller: the record actions, the status item and the hot keys.
    RecordingController& recording() { return *recording_; }

    // What the capture flows use: every capture goes to the after-capture steps, failures to the
    // alert with its way to the permissions window, recording requests to the recorder.
    CaptureCoordinator::Backend captureBackend();
    // Ties the eyedropper to the coordinator.
    void wire(CaptureCoordinator& coordinator);
    // What the corner thumbnail's actions use: the output service's copy, save and PNG, and
    // the editors (image editors open with `editor`, which must outlive what is returned); a
    // saved video's GIF is made by `exportGIF`.
    static QuickAccessController::Services quickAccessServices(RecordingEditors& recordingEditors,
        const EditorServices& editor,
        std::function<void(const QString& video, std::function<void()> done)> exportGIF = {});
    // What the history window, pins, image import and project files use of other subsystems;
    // image editors open with `editor`, which must outlive what is returned.
    const HistoryServices& history() const { return history_; }
    static HistoryServices historyServices(const Dialogs& dialogs, RecordingEditors& recordingEditors,
        const EditorServices& editor, HistoryStore::RecognizeText recognizeText = {});
    // The one history window, made on first use.
    HistoryWindowController& historyWindow();
    // The one preferences window, made on first use.
    PreferencesWindowController& preferencesWindow();
    // What every image editor opened by the application uses.
    const EditorServices& editor() const { return editor_; }
    // What the image editor uses: output, history (pins and project files ask through
    // `history`'s dialogs), Present mode. Previews render on the first pool; the write-back's
    // clipboard PNG is encoded on the second.
    // The Present sidebar's backdrop picker opens gradients with `editGradient`.
    static EditorServices editorServices(QThreadPool& previewPool, QThreadPool& encodingPool,
        const HistoryServices& history = {}, BackdropPicker::GradientEditor editGradient = {});
    // `recorder` with its ties to the shell: the Esc keys, the save folder, the permissions
    // window, and the corner panel of a saved recording in `quickAccess`.
    static RecordingController::Backend recordingBackend(
        RecordingController::Backend recorder, QuickAccessController& quickAccess);
    // What the recording editors use: the save folder, the sound, previews and thumbnails on
    // the pools.
    static RecordingEditors::Backend recordingEditorsBackend(
        WorkerPools& pools, BackdropPicker::GradientEditor editGradient = {});
    // The gradient editor the backdrop pickers open, with the eyedropper.
    BackdropPicker::GradientEditor gradientEditor();
    // The folder and name a finished recording is saved under: the screenshot template with
    // "Screenshot" made "Recording".
    static RecordingSaveTarget recordingSaveTarget(const OutputSettings& settings);
    // Finishes every write under way; quitting calls it so no file is cut off. Exports of the
    // recording editors and text readings are cancelled instead: they are the user's to start
    // again, and a capture's search text is only lost time. So is a stopped recording's render:
    // its project stays whole and the next start delivers it. False when a background reading is
    // still stuck in engine work that can't be cancelled: all else is done and on disk, and the
    // process should end without waiting for it (the entry is read again at the next start).
    bool finishWork();

private:
    // Every new history entry gets its text read, so the history search finds it: in the
    // background, on one idle thread, so it never slows the next capture.
    HistoryStore::RecognizeText backgroundRecognition();
    // What the preferences panes do in other subsystems.
    PreferencesHooks preferencesHooks();
    // The eyedropper of the gradient editors, which samples through the coordinator once wired.
    InlineColorPicker::PickScreenColor screenColorPicker();

    Dialogs dialogs_;
    WorkerPools pools_;
    std::shared_ptr<WindowList> windowList_;
    // Before the after-capture steps and the history, which read each new entry's text with it.
    std::unique_ptr<TextRecognitionService> recognition_;
    // Before the after-capture steps, which show each capture in it, and the recorder.
    std::unique_ptr<QuickAccessController> quickAccess_;
    std::unique_ptr<AfterCapture> afterCapture_;
    std::unique_ptr<RecordingEditors> recordingEditors_;
    // Filled in once the history's services exist: pins reach the history through it, and the
    // history opens editors with it.
    EditorServices editor_;
    // After the recording editors, which the history's recording actions open.
    HistoryServices history_;
    std::unique_ptr<RecordingController> recording_;
    // Gone with the services, while Qt still runs: its window and views go with it.
    std::unique_ptr<HistoryWindowController> historyWindow_;
    CaptureCoordinator* coordinator_ = nullptr;
    // Last, so it goes first: its panes reach the services above.
    std::unique_ptr<PreferencesWindowController> preferencesWindow_;
};

} // namespace zorv
