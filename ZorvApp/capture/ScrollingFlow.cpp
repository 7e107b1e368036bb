// The capture coordinator's scrolling flow: an area selection, then a scrolling session over it.
#include "ZorvApp/capture/CaptureCoordinator.h"

#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/capture/ScrollingCaptureSession.h"

#include <QObject>

namespace zorv {

void CaptureCoordinator::scrollingCapture()
{
    selectArea([this](Capture, QScreen* screen, Rect rect) {
        // The selection has just cleared `busy`; the session keeps the coordinator busy until it
        // has delivered or failed.
        busy_ = true;
        scrolling_ = std::make_unique<ScrollingCaptureSession>(
            screen, rect, backend_.captureService().areaGrabber(), backend_.scrollingTools());
        scrolling_->run([this](std::optional<Capture> result) {
            busy_ = false;
            // Called from inside the session: it goes once the call has returned.
            scrolling_.release()->deleteLater();
            if (result)
                backend_.deliver(*result);
        });
    });
}

void CaptureCoordinator::abandonScrolling()
{
    if (!scrolling_)
        return;
    scrolling_.reset();
    busy_ = false;
}

} // namespace zorv
