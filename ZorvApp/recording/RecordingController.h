#pragma once

#include "ZorvApp/recording/RecordingTarget.h"

#include <QString>
#include <functional>

namespace zorv {

// The single recording controller. Stand-in: it cannot record yet, so it never calls its
// callbacks; only the temporary folder is handled. Main thread only.
class RecordingController {
public:
    static RecordingController& shared();

    // True when the recording begins, false when it ends.
    std::function<void(bool isRecording)> onStateChange;
    std::function<void(bool isPaused)> onPauseChange;
    // The elapsed recording time ("0:07", "1:02:03").
    std::function<void(const QString& elapsed)> onTick;

    bool isRecording() const { return isRecording_; }
    void start(const RecordingTarget& target);
    void stop();
    void togglePause();

    // "Zorv-Recordings" in the temporary folder: recordings in progress.
    static QString tempFolder();
    // Deletes that folder; errors are ignored.
    static void removeTempFiles();

private:
    bool isRecording_ = false;
};

} // namespace zorv
