#pragma once

#include <atomic>
#include <functional>

namespace zorv {

// How far an export has come, and the user's wish to stop it. Shared between the export's thread
// and the window that shows it.
struct ExportProgress {
    // 0 … 1 of the frames written. Any thread.
    std::atomic<double> fraction { 0 };
    // Set by cancel(); the export stops at its next frame and leaves no file behind. Any thread.
    std::atomic<bool> cancelRequested { false };
    // Called on the export's thread after each frame with the new fraction, when set before the
    // export starts; a window hands it on to its own thread.
    std::function<void(double)> onProgress;

    // Another's wish to stop (a quit), checked wherever cancelRequested is outside the frame
    // loops: between the steps of setting an export up. Set before the export starts.
    const std::atomic<bool>* stopWith = nullptr;

    void cancel() { cancelRequested.store(true); }
    bool isCancelled() const { return cancelRequested.load() || (stopWith && stopWith->load()); }
};

} // namespace zorv
