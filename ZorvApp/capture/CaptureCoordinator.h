#pragma once

namespace zorv {

// Runs one capture flow at a time; every entry point returns at once. Main thread only.
// Stand-in: each entry point only reports that the flow is not built yet.
class CaptureCoordinator {
public:
    void captureArea();
    void captureFullscreen();
    void repeatArea();
    void captureActiveWindow();
    void captureAnyWindow();
    void scrollingCapture();
    void recognizeText();
    void pickColor();
    void recordArea();
    void recordWindow();
};

} // namespace zorv
