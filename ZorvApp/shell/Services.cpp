#include "ZorvApp/shell/Services.h"

#include "ZorvApp/aftercapture/AfterCapture.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/capture/CaptureFailureAlert.h"
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/editor/Flattening.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/recordingeditor/RecordingEditorWindowController.h"
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "platform/sound/SoundPlayer.h"

namespace zorv {

Services::Services()
    : afterCapture_(std::make_unique<AfterCapture>(makeSoundPlayer(),
                                                   [](const Capture& capture) { QuickAccessController::show(capture); }))
{
    KeyNames::install();
    QuickAccessController::shared().services = quickAccessServices();
    HistoryServices::shared() = historyServices();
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
    finishWork();
}

void Services::wire(CaptureCoordinator& coordinator)
{
    AfterCapture* pipeline = afterCapture_.get();
    coordinator.deliver = [pipeline](const Capture& capture) { pipeline->handle(capture); };
    coordinator.showFailureAlert = [](const CaptureError& error) {
        CaptureFailureAlert::show(error, [] { PermissionsWindowController::shared().show(); });
    };
}

void Services::finishWork()
{
    afterCapture_->waitForDone();
    pools_.waitForDone();
}

} // namespace zorv
