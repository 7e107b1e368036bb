#pragma once

#include "ZorvApp/capture/Capture.h"

#include <functional>
#include <memory>

class QScreen;

namespace zorv {

struct CaptureError;
class ScreenCaptureService;

// Turns capture requests into captures and hands them on, one flow at a time: a request that
// comes while a flow runs is dropped without a word. Every entry point returns at once.
// Main thread only. Flows other than the full screen are not built yet and say so in the log.
class CaptureCoordinator {
public:
    CaptureCoordinator();
    ~CaptureCoordinator();
    CaptureCoordinator(const CaptureCoordinator&) = delete;
    CaptureCoordinator& operator=(const CaptureCoordinator&) = delete;

    void captureArea();
    // The whole screen under the pointer, to OutputService::handle.
    void captureFullscreen();
    void repeatArea();
    void captureActiveWindow();
    void captureAnyWindow();
    void scrollingCapture();
    void recognizeText();
    void pickColor();
    void recordArea();
    void recordWindow();

    bool isBusy() const { return busy_; }

    // What the flows use; the application's services unless replaced (tests).
    std::function<void(const Capture&)> deliver;
    std::function<void(const CaptureError&)> showFailureAlert;
    std::function<QScreen*()> screenUnderPointer;
    std::function<ScreenCaptureService&()> captureService;

private:
    // Takes the display capture of `screen`; on failure clears `busy`, logs and alerts.
    void run(QScreen* screen, std::function<void(QScreen*, Capture)> continuation);

    bool busy_ = false;
    // Completions that arrive after the coordinator is gone find this expired.
    std::shared_ptr<CaptureCoordinator*> self_;
};

} // namespace zorv
