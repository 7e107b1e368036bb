#include "ZorvApp/shell/AppDelegate.h"

#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/SettingsFileWatch.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/editor/EditorMenuBar.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryRows.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/ImageImport.h"
#include "ZorvApp/history/QuickAccessController.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "ZorvApp/recordingeditor/RecordingEditors.h"
#include "ZorvApp/shell/HotKeyCenter.h"
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "ZorvApp/shell/ReopenRule.h"
#include "ZorvApp/shell/Services.h"
#include "ZorvApp/shell/SettingsProblemNotice.h"
#include "ZorvApp/shell/StatusItem.h"

#include <QApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zorv {

namespace {

// The application's items of every editor window's menu bar. The delegate is held weakly: an
// editor window may outlive it.
ApplicationMenuActions applicationMenu(AppDelegate* delegate)
{
    QPointer<AppDelegate> self(delegate);
    const auto run = [self](void (AppDelegate::*action)()) -> std::function<void()> {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    ApplicationMenuActions menu;
    menu.showPreferences = run(&AppDelegate::showPreferences);
    menu.openFile = run(&AppDelegate::openFile);
    menu.openFromClipboard = run(&AppDelegate::openFromClipboard);
    menu.showHistory = run(&AppDelegate::showHistory);
    menu.showHelp = run(&AppDelegate::showHelp);
    menu.quit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    return menu;
}

} // namespace

AppDelegate::AppDelegate(Dialogs dialogs, RecordingController::Backend recorder)
    : services_(std::make_unique<Services>(std::move(dialogs), applicationMenu(this), std::move(recorder)))
    , coordinator_(services_->captureBackend())
{
    services_->wire(coordinator_);
    schedule = [this](int milliseconds, std::function<void()> work) {
        QTimer::singleShot(milliseconds, this, std::move(work));
    };
}

AppDelegate::~AppDelegate()
{
    // The recording controller goes with the services, after the rest of us: its callbacks must
    // not reach a delegate half gone.
    RecordingController& recording = services_->recording();
    recording.onStateChange = nullptr;
    recording.onPauseChange = nullptr;
    recording.onTick = nullptr;
}

void AppDelegate::applicationDidFinishLaunching()
{
    Settings::registerDefaults();
    // What a killed capture left half-written goes first; nothing written since we started is touched.
    HistoryStore::removeIncomplete(QDateTime::currentDateTime());
    HistoryStore::prune();
    // Readings a quit cut short: the history search finds those entries too.
    HistoryStore::readUnread(services_->history().recognizeText);
    RecordingProject::prune();
    QuickAccessController::removeTempFiles();
    BackgroundStore::shared().watchOtherProcesses();
    // Known before the first editor is built, without the main thread waiting for the desktop.
    BackgroundStore::shared().desktop().refreshAhead(WorkerPools::current().thumbnails());
    services_->recording().recoverLeftovers();
    RecordingFiles::removeTempFiles();
    // The main menu bar belongs to each editor window and is built with it.
    setUpStatusMenu();

    QPointer<AppDelegate> weak(this);
    RecordingController& recording = services_->recording();
    recording.onStateChange = [weak](bool isRecording) {
        if (weak)
            weak->showRecordingState(isRecording);
    };
    recording.onPauseChange = [weak](bool isPaused) {
        if (weak)
            weak->showPauseState(isPaused);
    };
    recording.onTick = [weak](const QString& elapsed) {
        if (!weak || !weak->services_->recording().isRecording() || !weak->statusItem_)
            return;
        weak->statusItem_->setTitle(QLatin1Char(' ') + elapsed);
    };

    // Capture connects with the first press's warm-up, a moment after the tray icon is asked for:
    // its windows' pictures and the overlay's are server work the icon would otherwise wait behind.
    coordinator_.prepareAhead();

    applyHotKeys();
    // Queued, so the hot keys are registered again on the main thread whoever stored the shortcut.
    connect(&SettingsNotifier::shared(), &SettingsNotifier::shortcutsChanged, this, &AppDelegate::applyHotKeys,
        Qt::QueuedConnection);
    // A settings file that can't be read or written is the user's to mend: they are told once.
    settingsProblem_ = std::make_unique<SettingsProblemNotice>(services_->dialogs().alert);
    // Shortcuts edited in the settings file by hand (or by another program) apply as well.
    settingsWatch_ = std::make_unique<SettingsFileWatch>();
    connect(settingsWatch_.get(), &SettingsFileWatch::changed, this, [this] {
        if (storedShortcuts() != appliedShortcuts_)
            applyHotKeys();
    });

    // Every capture ends in the history: after a burst of them, the freed pixels go back.
    connect(&HistoryNotifier::shared(), &HistoryNotifier::historyChanged, this, [this] { heapTrimmer_.workEnded(); });

    PermissionsWindowController& permissions = PermissionsWindowController::shared();
    if (!permissions.probe().screenCaptureGranted())
        permissions.show();
}

void AppDelegate::applicationWillTerminate()
{
    // A scrolling capture by hand polls until Done: its worker would hold up the wait below.
    coordinator_.abandonScrolling();
    // Edits made just before quitting are still waiting for their write-back.
    EditorWindowController::flushAll();
    leavesWorkRunning_ = !services_->finishWork();
    QuickAccessController::removeTempFiles();
    RecordingFiles::removeTempFiles();
}

namespace {

// A window the user works in. The tray icon's own window (embedded in the panel, outside the
// window manager's care) is a visible top-level widget too, but never one to bring forward.
bool canBecomeMain(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (window->windowFlags().testFlag(Qt::BypassWindowManagerHint) || window->inherits("QSystemTrayIconSys"))
        return false;
    return !isTransient(window);
}

} // namespace

bool AppDelegate::applicationShouldHandleReopen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && canBecomeMain(window)) {
            window->raise();
            window->activateWindow();
            return true;
        }
    }
    reopenLast();
    return false;
}

void AppDelegate::reopenLast()
{
    const std::vector<HistoryEntry> captures = HistoryStore::entries();
    const std::vector<RecordingProject> recordings = RecordingProject::all();
    const std::optional<Date> captureDate
        = captures.empty() ? std::nullopt : std::optional<Date>(captures.front().createdAt);
    const std::optional<Date> recordingDate
        = recordings.empty() ? std::nullopt : ReopenRule::recordingCreated(recordings.front().infoFile());

    switch (ReopenRule::choose(captureDate, !recordings.empty(), recordingDate)) {
    case ReopenRule::Choice::recording:
        services_->recordingEditors().show(recordings.front(), std::nullopt);
        return;
    case ReopenRule::Choice::nothing:
        QApplication::beep();
        return;
    case ReopenRule::Choice::capture:
        break;
    }
    QPointer<AppDelegate> self(this);
    FileOpening::openEntry(
        captures.front().id, HistoryRows::capture(captures.front()).title, [self](LoadedCapture loaded) {
            if (self)
                EditorWindowController::show(self->services_->editor(), loaded.capture, loaded.edits, false);
        });
}

void AppDelegate::openFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        ImageImport::open(path, services_->history());
}

QString AppDelegate::storedShortcuts()
{
    QString texts;
    for (const HotkeyAction action : kAllHotkeyActions)
        texts += Settings::stringValue(shortcutSettingsKey(action)).value_or(QString()) + QLatin1Char('\n');
    return texts;
}

void AppDelegate::applyHotKeys()
{
    appliedShortcuts_ = storedShortcuts();
    const std::uint64_t attempt = ++hotKeyAttempt_;
    const int heldElsewhere = HotKeyCenter::shared().applyShortcuts(
        hotKeyIDs_, [this](HotkeyAction action) { return hotKeyHandler(action); });
    if (heldElsewhere > 0)
        retryHotKeys(attempt, 1);
}

void AppDelegate::retryHotKeys(std::uint64_t attempt, int round)
{
    // A copy that is quitting (a relaunch, the previous session) may hold its keys a moment longer.
    constexpr int kRounds = 5;
    QTimer::singleShot(250 << round, this, [this, attempt, round] {
        if (attempt != hotKeyAttempt_) // applied again since; that attempt retries for itself
            return;
        const int heldElsewhere = HotKeyCenter::shared().applyShortcuts(
            hotKeyIDs_, [this](HotkeyAction action) { return hotKeyHandler(action); });
        if (heldElsewhere > 0 && round < kRounds)
            retryHotKeys(attempt, round + 1);
    });
}

std::function<void()> AppDelegate::hotKeyHandler(HotkeyAction action)
{
    QPointer<AppDelegate> weak(this);
    // Runs `call` on the delegate while it exists.
    auto onDelegate = [weak](void (AppDelegate::*call)()) {
        return [weak, call] {
            if (weak)
                (weak.data()->*call)();
        };
    };
    auto onCoordinator = [weak](void (CaptureCoordinator::*call)()) {
        return [weak, call] {
            if (weak)
                (weak->coordinator_.*call)();
        };
    };
    // The record keys end a running recording, whichever kind it is.
    auto recordToggle = [weak](void (CaptureCoordinator::*start)()) {
        return [weak, start] {
            if (!weak)
                return;
            RecordingController& recording = weak->services_->recording();
            if (recording.isRecording())
                recording.stop();
            else
                (weak->coordinator_.*start)();
        };
    };
    switch (action) {
    case HotkeyAction::fullscreen:
        return onCoordinator(&CaptureCoordinator::captureFullscreen);
    case HotkeyAction::area:
        return onCoordinator(&CaptureCoordinator::captureArea);
    case HotkeyAction::repeatArea:
        return onCoordinator(&CaptureCoordinator::repeatArea);
    case HotkeyAction::activeWindow:
        return onCoordinator(&CaptureCoordinator::captureActiveWindow);
    case HotkeyAction::anyWindow:
        return onCoordinator(&CaptureCoordinator::captureAnyWindow);
    case HotkeyAction::scrollingCapture:
        return onCoordinator(&CaptureCoordinator::scrollingCapture);
    case HotkeyAction::recognizeText:
        return onCoordinator(&CaptureCoordinator::recognizeText);
    case HotkeyAction::reopenLast:
        return onDelegate(&AppDelegate::reopenLast);
    case HotkeyAction::pickColor:
        return onCoordinator(&CaptureCoordinator::pickColor);
    case HotkeyAction::history:
        return onDelegate(&AppDelegate::showHistory);
    case HotkeyAction::recordScreen:
        return [weak] {
            if (!weak)
                return;
            RecordingController& recording = weak->services_->recording();
            if (recording.isRecording())
                recording.stop();
            else
                recording.start(RecordingTarget::display(screenUnderMouse()));
        };
    case HotkeyAction::recordArea:
        return recordToggle(&CaptureCoordinator::recordArea);
    case HotkeyAction::recordWindow:
        return recordToggle(&CaptureCoordinator::recordWindow);
    case HotkeyAction::pauseRecording:
        return [weak] {
            if (weak)
                weak->services_->recording().togglePause();
        };
    }
    return {};
}

} // namespace zorv
