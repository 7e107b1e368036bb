#include "ZorvApp/shell/Services.h"

#include "ZorvApp/aftercapture/AfterCapture.h"
#include "ZorvApp/agent/AgentsPane.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/CaptureFailureAlert.h"
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/capture/TextRecognitionService.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/gradients/BackgroundsPane.h"
#include "ZorvApp/gradients/InlineColorPicker.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/preferences/PreferencesHooks.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recordingeditor/RecordingEditorWindowController.h"
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "platform/capture/WindowList.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/text/TextRecognizer.h"

namespace zorv {

Services::Services()
    : afterCapture_(std::make_unique<AfterCapture>(makeSoundPlayer(),
                                                   [](const Capture& capture) { QuickAccessController::show(capture); }))
    , windowList_(makeWindowList())
    , recognition_(std::make_unique<TextRecognitionService>(
          [] { return std::shared_ptr<TextRecognizer>(makeTextRecognizer()); },
          [] { return std::shared_ptr<BarcodeReader>(makeBarcodeReader()); }, pools_.recognition()))
{
    KeyNames::install();
    // The editor applies Present-mode looks (export, copy, flattening) without knowing who draws them.
    setPresentationRender(&PresentationRenderer::render);
    QuickAccessController::shared().services = quickAccessServices();
    // Every new history entry gets its text read, so the history search finds it.
    TextRecognitionService* recognition = recognition_.get();
    HistoryStore::textRecognizer = [recognition](const QImage& image, std::function<void(std::string)> done) {
        recognition->recognize(image, std::move(done));
    };
    HistoryServices::shared() = historyServices();
    wirePreferences();
}

void Services::wirePreferences()
{
    PreferencesHooks& hooks = PreferencesHooks::shared();
    hooks.pruneHistory = [] { HistoryStore::prune(); };
    hooks.pruneRecordings = [] { RecordingProject::prune(); };
    hooks.historyCount = [] { return static_cast<int>(HistoryStore::entries().size()); };
    hooks.recordingCount = [] { return static_cast<int>(RecordingProject::all().size()); };
    hooks.makeAgentsPane = [] { return new AgentsPane; };
    hooks.makeBackgroundsPane = [] { return new BackgroundsPane(BackgroundStore::shared()); };
}

HistoryServices Services::historyServices()
{
    HistoryServices history;
    history.openEditor = [](const Capture& capture, const EditorState& state, bool presenting) {
        EditorWindowController::show(capture, state, presenting);
    };
    history.flatten = [](const Capture& capture, const EditorState& state) { return flatten(capture, state); };
    history.copyToClipboard = [](const Capture& capture) { OutputService::copyToClipboard(capture, std::nullopt); };
    history.save = [](const Capture& capture) { return OutputService::save(capture, std::nullopt); };
    history.openRecording = [](const RecordingProject& project) {
        RecordingEditorWindowController::show(project, std::nullopt);
    };
    return history;
}

QuickAccessController::Services Services::quickAccessServices()
{
    QuickAccessController::Services quickAccess;
    quickAccess.copyToClipboard = [](const Capture& capture) { OutputService::copyToClipboard(capture, std::nullopt); };
    quickAccess.save = [](const Capture& capture) { return OutputService::save(capture, std::nullopt); };
    quickAccess.pngData = [](const Capture& capture) {
        // The same bytes copying puts on the clipboard.
        const Capture shown = Settings::boolValue(SettingsKey::downscaleTo1x) ? OutputService::downscaledToPoints(capture)
                                                                              : capture;
        return OutputService::pngData(shown.image, shown.scale).value_or(QByteArray());
    };
    quickAccess.openEditor = [](const Capture& capture, bool presenting) {
        EditorWindowController::show(capture, EditorState {}, presenting);
    };
    return quickAccess;
}

Services::~Services()
{
    HistoryStore::textRecognizer = nullptr;
    InlineColorPicker::pickScreenColor() = nullptr;
    finishWork();
}

void Services::wire(CaptureCoordinator& coordinator)
{
    AfterCapture* pipeline = afterCapture_.get();
    coordinator.deliver = [pipeline](const Capture& capture) { pipeline->handle(capture); };
    coordinator.playSound = [pipeline] { pipeline->playCaptureSound(); };
    coordinator.windowList = windowList_;
    TextRecognitionService* recognition = recognition_.get();
    coordinator.recognizeImage = [recognition](const QImage& image, std::function<void(std::string)> done) {
        recognition->recognize(image, std::move(done));
    };
    coordinator.showFailureAlert = [](const CaptureError& error) {
        CaptureFailureAlert::show(error, [] { PermissionsWindowController::shared().show(); });
    };
    // The gradient editor's eyedropper samples through the same frozen-screen overlay.
    InlineColorPicker::pickScreenColor() = [&coordinator](InlineColorPicker::PickCompletion done) {
        coordinator.pickScreenColor(std::move(done));
    };
}

void Services::finishWork()
{
    afterCapture_->waitForDone();
    pools_.waitForDone();
}

} // namespace zorv
