#include "ZorvApp/capture/CaptureCoordinator.h"

#include "ZorvApp/shell/Log.h"

namespace zorv {

void CaptureCoordinator::captureArea() { logNotAvailable("area capture"); }
void CaptureCoordinator::captureFullscreen() { logNotAvailable("screen capture"); }
void CaptureCoordinator::repeatArea() { logNotAvailable("repeat area capture"); }
void CaptureCoordinator::captureActiveWindow() { logNotAvailable("active window capture"); }
void CaptureCoordinator::captureAnyWindow() { logNotAvailable("window capture"); }
void CaptureCoordinator::scrollingCapture() { logNotAvailable("scrolling capture"); }
void CaptureCoordinator::recognizeText() { logNotAvailable("text recognition"); }
void CaptureCoordinator::pickColor() { logNotAvailable("colour picking"); }
void CaptureCoordinator::recordArea() { logNotAvailable("area recording"); }
void CaptureCoordinator::recordWindow() { logNotAvailable("window recording"); }

} // namespace zorv
