#pragma once

#include "ZorvApp/recording/RecordingTarget.h"
#include "core/recording/RecordingClock.h"
#include "core/recording/RecordingOptions.h"
#include "platform/recording/ScreenRecorder.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace zorv {

class CountdownOverlay;
class RecordingControls;

// Where a finished recording goes: the resolved folder and the file's base name.
struct RecordingSaveTarget {
    QString folder;
    std::string baseName;
};

// The single recording controller: from a record action to the finished file, with the
// countdown, the floating controls, pause and resume, and Esc (countdown) or Control-Esc
// (capture) as global keys that stop. Main thread only.
class RecordingController {
public:
    // What the controller reaches outside its subsystem; the composition root fills in the
    // shell's parts, tests hand fakes.
    struct Backend {
        std::function<Expected<std::unique_ptr<ScreenRecorder>, RecordingError>(const ScreenRecorderRequest&)>
            makeRecorder;
        // The new hot-key id, or nothing when the key can't be had.
        std::function<std::optional<std::uint32_t>(
            std::int64_t keyCode, std::int64_t modifiers, std::function<void()> handler)>
            registerHotKey;
        std::function<void(std::uint32_t)> unregisterHotKey;
        // Monotonic seconds: the elapsed-time display.
        std::function<double()> now;
        std::function<RecordingSaveTarget()> saveTarget;
        std::function<void(const QString& message, bool isError)> toast;
        std::function<bool()> screenCaptureGranted;
        std::function<void()> showPermissions;
        // Each countdown number, when sounds are on.
        std::function<void()> playTick;
        int countdownStepMs = 1000;

        // The session's recorder, the monotonic clock and the toast; no hot keys, and the
        // finished file stays in the temporary folder until a save target is set.
        static Backend system();
    };

    static constexpr std::int64_t kEscapeKeyCode = 53;

    static RecordingController& shared();

    explicit RecordingController(Backend backend = Backend::system());
    ~RecordingController();
    RecordingController(const RecordingController&) = delete;
    RecordingController& operator=(const RecordingController&) = delete;

    Backend& backend() { return backend_; }

    // True when the recording begins, false when it ends.
    std::function<void(bool isRecording)> onStateChange;
    std::function<void(bool isPaused)> onPauseChange;
    // The elapsed recording time ("0:07", "1:02:03").
    std::function<void(const QString& elapsed)> onTick;
    // After each save: the saved file, or nothing when the recording was lost.
    std::function<void(const std::optional<QString>& file)> onSaved;

    bool isRecording() const { return isRecording_; }
    bool isStarting() const { return starting_; }
    bool isPaused() const { return clock_ && clock_->isPaused(); }
    // Starts a recording unless one is recording or starting.
    void start(const RecordingTarget& target);
    // Cancels a running countdown, or ends the recording and saves it; otherwise nothing.
    void stop();
    void togglePause();
    // Waits until every stopped recording is saved (quitting).
    void waitForSaves();

    // While shown; for the shell's tooltip and for tests.
    CountdownOverlay* countdown() const { return countdown_.get(); }
    RecordingControls* controls() const { return controls_.get(); }
    QWidget* outline() const { return outline_; }
    // The escape key registered now, as key code and modifiers.
    std::optional<std::pair<std::int64_t, std::int64_t>> escapeKey() const { return escapeKey_; }
    const QString& currentFile() const { return currentFile_; }
    const RecordingOptions& options() const { return options_; }
    QString elapsedText() const { return lastTick_; }

    // Options as stored; GIF output records no sound.
    static RecordingOptions optionsFromSettings();
    // Where the target lies in global points, for placing the overlays.
    static QRect globalArea(const RecordingTarget& target);
    static StreamTarget streamTarget(const RecordingTarget& target);

    // "Zorv-Recordings" in the temporary folder: recordings in progress.
    static QString tempFolder();
    // Deletes that folder (never through a link); errors are ignored.
    static void removeTempFiles();

private:
    void runCountdown(int seconds, const QRect& area);
    void capture(const QRect& area);
    void begin(const QRect& area);
    void failStart(const QString& reason);
    void tick();
    void hideOverlays();
    void setEscapeHotKey(std::int64_t modifiers);
    void clearEscapeHotKey();
    void unexpectedStop(std::uint64_t serial, const RecordingError& error);
    void finishSave(const std::optional<QString>& file, const QString& message, bool isError);
    // Runs `work` on the main thread unless the controller is gone by then. Any thread.
    void onMainThread(std::function<void()> work);

    Backend backend_;
    bool isRecording_ = false;
    bool starting_ = false;
    bool avoidsArea_ = false; // the controls keep out of the recorded area
    std::uint64_t serial_ = 0; // one per start, so a late report of an earlier recording is ignored
    std::unique_ptr<ScreenRecorder> recorder_;
    RecordingOptions options_;
    QString currentFile_;
    QPointer<QWidget> outline_;
    std::unique_ptr<CountdownOverlay> countdown_;
    std::unique_ptr<RecordingControls> controls_;
    std::optional<std::uint32_t> escapeHotKey_;
    std::optional<std::pair<std::int64_t, std::int64_t>> escapeKey_;
    std::unique_ptr<QTimer> timer_;
    std::optional<RecordingClock> clock_;
    QString lastTick_;
    // Stopping a recorder waits for its encoder: never on the main thread.
    QThreadPool saving_;
    std::unique_ptr<QObject> context_;
};

} // namespace zorv
