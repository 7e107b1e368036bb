#pragma once

#include "ZorvApp/recording/RecordingFiles.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recording/RecordingSaver.h"
#include "ZorvApp/recording/RecordingTarget.h"
#include "core/recording/CaptureMapping.h"
#include "core/recording/FrameTally.h"
#include "core/recording/RecordingClock.h"
#include "core/recording/RecordingFormat.h"
#include "core/recording/RecordingOptions.h"
#include "core/shortcut/KeyTable.h"
#include "platform/engines/ContextRelay.h"
#include "platform/input/GlobalInput.h"
#include "platform/recording/ScreenRecorder.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QWidget;

namespace zorv {

class CountdownOverlay;
class CursorLogger;
class KeystrokeOverlay;
class RecordingControls;
class RecordingLock;
class CameraBubble;

// The single recording controller: from a record action to the finished file, with the
// countdown, the floating controls, pause and resume, and Esc (countdown) or Ctrl+Esc
// (capture) as global keys that stop. The composition root owns the application's one. Main
// thread only; stopped recordings are finished by its saver's worker.
class RecordingController {
public:
    // What the controller reaches outside its subsystem; the composition root fills in the
    // shell's parts, tests hand fakes. The saver's tools finish a recording.
    struct Backend : RecordingSaver::Tools {
        std::function<Expected<std::unique_ptr<ScreenRecorder>, RecordingError>(const ScreenRecorderRequest&)>
            makeRecorder;
        // Starts loading what a recorder needs and is slow to load the first time (the video
        // engine) without waiting, and calls `loaded` on any thread once a recorder made from then
        // on opens its file at once; one made before captures all the same and holds what it
        // captured until then. Called once. Unset, nothing is loaded ahead.
        std::function<void(std::function<void()> loaded)> prepareRecorder;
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
        // Bytes free to us on the filesystem of `folder`, or nothing when unknown. Unset, free
        // space isn't watched.
        std::function<std::optional<std::int64_t>(const QString& folder)> freeBytes;
        // Each countdown number, when sounds are on.
        std::function<void()> playTick;
        int countdownStepMs = 1000;

        // The desktop's pointer and keyboard: the pointer log and the keystroke pill. Unset, a
        // recording logs no pointer and shows no keystrokes.
        std::function<std::shared_ptr<GlobalInput>()> input;
        // The webcam bubble for an area (global points), or nothing once the user was told why.
        std::function<std::unique_ptr<CameraBubble>(const QRect& area)> showWebcam;

        // Delivery, on the main thread: the capture sound, and the corner panel of a saved file.
        std::function<void()> playSound;
        std::function<void(const QString& file, const RecordingProject& project)> showQuickAccess;

        // The session's recorder, the monotonic clock and the toast; no hot keys, and the
        // finished file stays in its project until a save target is set.
        static Backend system();
    };

    static constexpr std::int64_t kEscapeKeyCode = keytable::escapeKeyCode;
    // Free space below which a recording doesn't start, and stops while its file is still whole.
    static constexpr std::int64_t kLowDiskBytes = 256LL * 1024 * 1024;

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
    // After each save: the delivered file, or nothing when the recording was not delivered.
    std::function<void(const std::optional<QString>& file)> onSaved;
    // After each GIF made from a saved video: the GIF, or nothing when it failed.
    std::function<void(const std::optional<QString>& gif)> onGIFMade;

    bool isRecording() const { return isRecording_; }
    bool isStarting() const { return starting_; }
    bool isPaused() const { return clock_ && clock_->isPaused(); }
    // Starts a recording unless one is recording or starting.
    void start(const RecordingTarget& target);
    // Begins loading the recorder's engine in the background, once, so that a recording asked
    // for now (an area being chosen, a countdown) doesn't wait for it.
    void prepare();
    // Cancels a running countdown, or ends the recording and saves it; otherwise nothing.
    void stop();
    void togglePause();
    // Waits until every stopped recording is saved.
    void waitForSaves();
    // Quitting: the save under way stops rendering, and what isn't delivered yet is finished at
    // the next start; returns once the saver's worker is idle.
    void abandonSaves();
    // Finishes the recordings left unfinished (a crash, a full disk, a quit while saving) as a
    // stop would have; start-up, before any recording.
    void recoverLeftovers();

    // While shown; for the shell's tooltip and for tests.
    CountdownOverlay* countdown() const { return countdown_.get(); }
    RecordingControls* controls() const { return controls_.get(); }
    QWidget* outline() const { return outline_; }
    KeystrokeOverlay* keystrokes() const { return keystrokes_.get(); }
    CameraBubble* webcam() const { return webcam_.get(); }
    CursorLogger* cursorLogger() const { return cursorLogger_.get(); }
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
    // Where the pointer's desktop pixels land in the video of `stream`.
    static CaptureMapping captureMapping(
        const StreamTarget& stream, bool at1x, GlobalInput& input, const PixelSize& video);

    // Makes a GIF beside a saved video in the background and copies it; tells the user how it went,
    // then runs `done` (main thread), whether the GIF was made or not.
    void makeGIFOf(const QString& video, std::function<void()> done = {});

private:
    // A start whose recorder waits for its engine while the countdown runs.
    struct AwaitingEngine {
        RecordingTarget target;
        QString spool;
        QRect area;
        std::optional<QString> failure; // the recorder couldn't be made: the start fails
    };
    enum class Engine { unloaded, loading, ready };

    // The recorder and pointer logger of `target`, writing into the spool folder; why not otherwise.
    std::optional<QString> makeRecorder(const RecordingTarget& target, const QString& spool);
    void enginePrepared();
    void runCountdown(int seconds, const QRect& area);
    // Ends a start before capture: nothing is kept.
    void abandonStart();
    void capture(const QRect& area);
    void shareOwnWindows();
    void begin(const QRect& area);
    // The floating controls, kept out of what the recording sees.
    void showControls(const QRect& area);
    void failStart(const QString& reason, const QString& message = QStringLiteral("Couldn't start recording"));
    void tick();
    // Whether the spool folder's disk is nearly full.
    bool diskNearlyFull() const;
    void hideOverlays();
    void setEscapeHotKey(std::int64_t modifiers);
    void clearEscapeHotKey();
    void unexpectedStop(std::uint64_t serial, const RecordingError& error);
    // The recorder's file couldn't be opened once its engine's load ended.
    void openFailed(std::uint64_t serial, const RecordingError& error);
    void deliver(const QString& file, const RecordingProject& project);
    // After delivery: how much of the recording was lost, and why.
    void tellFramesLost(const FrameTally& frames);
    void gifMade(const std::optional<QString>& gif);
    void finishSave(const std::optional<QString>& file, const QString& message, bool isError);
    void startOverlays(const RecordingTarget& target, const QRect& area);
    // What the saver needs of the recording being made, before it is stopped.
    RecordingSaver::Job jobFacts() const;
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
    QString spoolFolder_; // the recording's own, holding currentFile_
    std::shared_ptr<RecordingLock> spoolLock_; // ours until the saver takes it over
    QPointer<QWidget> outline_;
    std::unique_ptr<CountdownOverlay> countdown_;
    std::unique_ptr<RecordingControls> controls_;
    std::unique_ptr<KeystrokeOverlay> keystrokes_;
    std::unique_ptr<CameraBubble> webcam_;
    std::shared_ptr<CursorLogger> cursorLogger_;
    RecordingFormat format_ = RecordingFormat::mp4;
    std::optional<std::uint32_t> escapeHotKey_;
    std::optional<std::pair<std::int64_t, std::int64_t>> escapeKey_;
    std::unique_ptr<QTimer> timer_;
    std::optional<RecordingClock> clock_;
    QString lastTick_;
    bool stoppedForSpace_ = false;
    std::unique_ptr<QObject> context_;
    Engine engine_ = Engine::unloaded;
    std::optional<AwaitingEngine> awaiting_;
    // Answers of the engine's load, which nobody waits for: dropped once the controller goes.
    ContextRelay relay_ { context_.get() };
    // Stopping a recorder waits for its encoder: never on the main thread. Last, so its worker
    // is done before the rest goes.
    std::unique_ptr<RecordingSaver> saver_;
};

} // namespace zorv
