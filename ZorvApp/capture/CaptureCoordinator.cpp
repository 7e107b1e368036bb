/*
 * Builds the default backend and runs the grab shared by every flow; the completion reaches the
 * coordinator only through a weak pointer, so a grab ending after the coordinator is destroyed
 * does nothing. A flow sets busy_ before the grab, and it is cleared on failure or by the flow's
 * own continuation.
 */
#include "ZorvApp/capture/CaptureCoordinator.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/capture/CaptureFailureAlert.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "platform/x11/X11Session.h"

namespace zorv {

CaptureCoordinator::Backend CaptureCoordinator::Backend::system()
{
    Backend backend;
    backend.deliver = [](const Capture&) {};
    // The alert gets an empty permissions callback, so its Show Permissions button opens nothing
    // here.
    backend.showFailureAlert
        = [](const CaptureError& error) { CaptureFailureAlert::show(error, {}, Dialogs::system().alert); };
    backend.screenUnderPointer = &screenUnderMouse;
    backend.captureService = []() -> ScreenCaptureService& { return ScreenCaptureService::shared(); };
    backend.screens = &sessionScreens;
    backend.copyText = &copyPlainText;
    backend.scrollingTools = &ScrollingCaptureSession::Tools::system;
    backend.startWindowRecording = &windowRecordingUnavailable;
    backend.playSound = [] {};
    backend.compositing = &X11Session::compositing;
    return backend;
}

// self_ holds a pointer back to this coordinator; when it is destroyed, every weak copy held by a
// pending grab expires.
CaptureCoordinator::CaptureCoordinator(Backend backend)
    : backend_(std::move(backend))
    , self_(std::make_shared<CaptureCoordinator*>(this))
{
}

CaptureCoordinator::~CaptureCoordinator() = default;

void CaptureCoordinator::run(QScreen* screen, std::function<void(QScreen*, Capture)> continuation)
{
    std::weak_ptr<CaptureCoordinator*> weak = self_;
    backend_.captureService().captureDisplay(
        screen, [weak, screen, continuation = std::move(continuation)](Expected<Capture, CaptureError> result) {
            const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
            if (!self)
                return;
            // busy_ is cleared here because the continuation that would clear it never runs on
            // failure.
            if (!result) {
                CaptureCoordinator& coordinator = **self;
                coordinator.busy_ = false;
                logLine(QStringLiteral("capture failed: ") + result.error().text());
                coordinator.backend_.showFailureAlert(result.error());
                return;
            }
            continuation(screen, std::move(*result));
        });
}

void CaptureCoordinator::captureFullscreen()
{
    if (busy_)
        return;
    busy_ = true;
    run(backend_.screenUnderPointer(), [this](QScreen*, Capture capture) {
        busy_ = false;
        backend_.deliver(capture);
    });
}

} // namespace zorv
