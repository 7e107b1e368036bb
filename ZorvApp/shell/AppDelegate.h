#pragma once

#include "ZorvApp/base/Dialogs.h"
#include "ZorvApp/base/IdleHeapTrimmer.h"
#include "ZorvApp/capture/CaptureCoordinator.h"
#include "ZorvApp/recording/RecordingController.h"
#include "core/shortcut/HotkeyAction.h"
#include "core/shortcut/Shortcut.h"

#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace zorv {

class Services;
class SettingsFileWatch;
class SettingsProblemNotice;
class StatusItem;

// The hub of the shell: start-up and shutdown, the status item and its menu, every user action
// that does not belong to an editor, the global hot keys, reopening and files handed over.
// Main thread only.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // `dialogs`: how the application asks the user; `recorder`: what recordings are made with
    // (tests hand fakes of both).
    explicit AppDelegate(Dialogs dialogs = Dialogs::system(),
        RecordingController::Backend recorder = RecordingController::Backend::system());
    ~AppDelegate() override;

    // The start-up steps, in order; called once after the application object exists.
    void applicationDidFinishLaunching();
    // The shutdown steps; called when the application is about to quit.
    void applicationWillTerminate();
    // After the shutdown steps: whether a background reading is still stuck in engine work that
    // can't be cancelled, everything else being done and on disk. The process then ends without
    // waiting for it.
    bool leavesWorkRunning() const { return leavesWorkRunning_; }
    // Zorvik started again without files: bring a usable window forward, else open the newest
    // capture or recording. Returns whether such a window existed.
    bool applicationShouldHandleReopen();
    // Files handed over (by a later launch, the file manager, the command line), each on its own.
    void openFiles(const QStringList& paths);
    void reopenLast();

    // --- status item ----------------------------------------------------------------------------
    void setUpStatusMenu();
    void menuNeedsUpdate();
    void showRecordingState(bool isRecording);
    void showPauseState(bool isPaused);
    void showPauseButton(bool show);
    void applyHotKeys();
    // Tries again, later and later, the combinations another program held at `attempt`.
    void retryHotKeys(std::uint64_t attempt, int round);
    // The key a menu shows for a shortcut: only one-character captions, none otherwise.
    static QKeySequence keyEquivalent(const std::optional<Shortcut>& shortcut);

    // --- actions ------------------------------------------------------------------------------
    void captureArea();
    void captureFullscreen();
    void captureAnyWindow();
    void scrollingCapture();
    void recordScreen();
    void recordArea();
    void recordWindow();
    void toggleWebcam();
    void recognizeText();
    void pickColor();
    void repeatArea();
    void delayedScreenshot(int seconds);
    void pinLast();
    void releasePins();
    void closePins();
    void openFile();
    void openFromClipboard();
    void openFolder();
    void showPermissions();
    void showHelp();
    void showHistory();
    void showPreferences();
    void stopRecording();
    void togglePause();

    // --- state, for the status item's owners and tests ------------------------------------------
    StatusItem* statusItem() const { return statusItem_.get(); }
    StatusItem* pauseItem() const { return pauseItem_.get(); }
    QMenu* statusMenu() const { return statusMenu_.get(); }
    QAction* webcamItem() const { return webcamItem_; }
    const std::map<HotkeyAction, QAction*>& shortcutItems() const { return shortcutItems_; }
    const std::vector<std::uint32_t>& hotKeyIDs() const { return hotKeyIDs_; }
    CaptureCoordinator& coordinator() { return coordinator_; }
    Services& services() { return *services_; }

    // Runs `work` after `milliseconds` on the main thread without blocking it (tests replace it).
    std::function<void(int milliseconds, std::function<void()> work)> schedule;

    // What a hot key of the action runs; it holds the delegate weakly.
    std::function<void()> hotKeyHandler(HotkeyAction action);

private:
    // The stored text of every action's shortcut, to tell a real change of the file from others.
    static QString storedShortcuts();
    QAction* addItem(QMenu* menu, const QString& title, void (AppDelegate::*action)(), const QString& symbol);
    QMenu* submenu(const QString& title, const QString& symbol, QMenu* parent);

    bool leavesWorkRunning_ = false;
    // First in, last out: every other member may use the services.
    std::unique_ptr<Services> services_;
    std::unique_ptr<StatusItem> statusItem_;
    CaptureCoordinator coordinator_;
    QAction* webcamItem_ = nullptr;
    std::map<HotkeyAction, QAction*> shortcutItems_;
    std::unique_ptr<QMenu> statusMenu_;
    std::unique_ptr<StatusItem> pauseItem_;
    std::vector<std::uint32_t> hotKeyIDs_;
    std::uint64_t hotKeyAttempt_ = 0;
    std::unique_ptr<SettingsFileWatch> settingsWatch_;
    std::unique_ptr<SettingsProblemNotice> settingsProblem_;
    QString appliedShortcuts_;
    IdleHeapTrimmer heapTrimmer_;
};

} // namespace zorv
