#include "ZorvApp/capture/CaptureCoordinator.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/capture/CaptureFailureAlert.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

namespace zorv {

CaptureCoordinator::CaptureCoordinator()
    : deliver([](const Capture&) {})
    , showFailureAlert([](const CaptureError& error) { CaptureFailureAlert::show(error, {}); })
    , screenUnderPointer(&screenUnderMouse)
    , captureService([]() -> ScreenCaptureService& { return ScreenCaptureService::shared(); })
    , self_(std::make_shared<CaptureCoordinator*>(this))
{
}

CaptureCoordinator::~CaptureCoordinator() = default;

void CaptureCoordinator::run(QScreen* screen, std::function<void(QScreen*, Capture)> continuation)
{
    std::weak_ptr<CaptureCoordinator*> weak = self_;
    captureService().captureDisplay(
        screen, [weak, screen, continuation = std::move(continuation)](Expected<Capture, CaptureError> result) {
            const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
            if (!self)
                return;
            if (!result) {
                CaptureCoordinator& coordinator = **self;
                coordinator.busy_ = false;
                logLine(QStringLiteral("capture failed: ") + result.error().text());
                coordinator.showFailureAlert(result.error());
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
    run(screenUnderPointer(), [this](QScreen*, Capture capture) {
        busy_ = false;
        deliver(capture);
    });
}

} // namespace zorv
