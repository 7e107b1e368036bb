/*
 * Drives the tray menu and the hotkey handlers of AppDelegate against real services. The fakes are
 * dialogs, a folder opener, a recorder backend whose every start fails, and a schedule hook that
 * records each delay and runs the work at once. Before each test the fixture points Settings at a
 * file in a temporary folder, clears stored history and builds the menu. Helpers find a menu item
 * by its path of titles and describe the whole menu as one string. Each item or hotkey is judged
 * by its effect: a capture flow starting, an error toast, a logged recording refusal, or no log
 * lines at all.
 */
#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/editor/EditorWindowController.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/preferences/HelpWindowController.h"
#include "ZorvApp/preferences/PreferencesWindowController.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/shell/AppDelegate.h"
#include "ZorvApp/shell/Services.h"
#include "ZorvApp/shell/StatusItem.h"

#include "support/TestEnvironment.h"
#include "support/app/FakeDialogs.h"
#include "support/app/FakeOpener.h"
#include "support/app/ToastWatch.h"
#include "support/qt/LogLines.h"
#include "support/qt/QtMessages.h"
#include "support/qt/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using LogCapture = test::LogLines;

// Compares each level's titles without the key text after the tab. It follows only the first
// action whose title matches. It returns null when a title is missing or when a step before the
// last has no submenu.
QAction* item(QMenu* menu, const QStringList& path)
{
    for (QAction* action : menu->actions()) {
        // The title, without the key shown after a tab.
        if (action->text().section('\t', 0, 0) != path.front())
            continue;
        if (path.size() == 1)
            return action;
        // The rest of the path is looked up inside the matched item's submenu; for example
        // {"More", "Pins", "Close All Pins"} goes down two levels.
        return action->menu() ? item(action->menu(), path.mid(1)) : nullptr;
    }
    return nullptr;
}

// "title [symbol]" per item, "-" per separator, submenus in parentheses.
QString describe(QMenu* menu)
{
    // The symbol is read from the action's "symbol" property. For example, a separator followed by
    // Pins with its submenu gives "-, Pins [pin] (Pin Last Capture, …)".
    QStringList parts;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            parts << "-";
            continue;
        }
        QString part = action->text().section('\t', 0, 0);
        const QString symbol = action->property("symbol").toString();
        if (!symbol.isEmpty())
            part += " [" + symbol + "]";
        if (action->menu())
            part += " (" + describe(action->menu()) + ")";
        parts << part;
    }
    return parts.join(", ");
}

class StatusMenu : public testing::Test {
protected:
    StatusMenu()
    {
        // Each test gets its own settings file in a fresh temporary folder, so the settings a test
        // changes do not carry over to the next one.
        Settings::useFile(QString::fromStdString((folder / "Zorvik.conf").string()));
        Settings::registerDefaults();
        // Earlier tests of this process may have stored captures.
        QDir(HistoryStore::rootFolder()).removeRecursively();
        // Delays are recorded in scheduled, and the work runs at once, so a delayed screenshot
        // starts without waiting and the test can still read the delay it asked for.
        delegate.schedule = [this](int ms, std::function<void()> work) {
            scheduled.push_back(ms);
            work();
        };
        delegate.setUpStatusMenu();
        // The session's capture service, chosen once per process, says that it has no X11.
        ScreenCaptureService::shared();
        log.lines.clear(); // that, and the one-time note about a missing tray
        // The full-screen flow is real: its result (a failure here, without X11) ends in the
        // fake alert, not a modal one.
    }
    // The History item and the history hotkey leave the history window shown, so it is hidden
    // after each test.
    ~StatusMenu() override { delegate.services().historyWindow().window()->hide(); }
    // A record action that reached the recording controller.
    static inline const QString startsRecording = "(a recording starts)";
    // What a built capture flow shows at once: nothing in the log, and the coordinator busy.
    static inline const QString startsCapture = "(a capture flow starts)";
    // Repeat area before any area was selected says so in an error toast.
    static inline const QString noPreviousArea = "(no previous area)";
    // Repeat Area with no earlier area logs nothing. Instead it shows an error toast with this
    // exact message.
    void expectNoPreviousArea()
    {
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
        ASSERT_NE(Toast::panel(), nullptr);
        EXPECT_EQ(Toast::panel()->message(), QString::fromUtf8("No previous area yet \u2014 capture one first"));
        EXPECT_TRUE(Toast::panel()->isError());
    }
    // Recording starts reach the controller and stop there, at once and in the log.
    static RecordingController::Backend failingRecorder()
    {
        // Starts from the system backend and replaces only makeRecorder, which here always returns
        // a captureFailed error with the text "no recorder here".
        RecordingController::Backend recorder = RecordingController::Backend::system();
        recorder.makeRecorder
            = [](const ScreenRecorderRequest&) -> Expected<std::unique_ptr<ScreenRecorder>, RecordingError> {
            return Unexpected(RecordingError::captureFailed("no recorder here"));
        };
        return recorder;
    }
    // The refusal comes once the video engine is in, behind the countdown; waiting for it lets
    // the earlier cases' capture flows log their own ends, which aren't this case's to judge.
    void expectRecordingRefused()
    {
        const QString refused = "Zorvik: couldn't start recording: no recorder here";
        // The refusal arrives after the countdown, so the test waits for it for up to the test's
        // patience limit instead of checking at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.lines.contains(refused); }, test::kPatience));
        // Exactly one log line may mention recording, namely the refusal itself.
        EXPECT_EQ(log.lines.filter("recording").count(), 1) << log.lines.join('\n').toStdString();
    }
    void expectCaptureStarted()
    {
        // A capture flow that has started logs nothing and leaves the coordinator busy.
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
        EXPECT_TRUE(delegate.coordinator().isBusy());
    }
    test::TempDir folder;
    LogCapture log;
    test::FakeDialogs dialogs;
    // Members are built in the order they are declared, so dialogs and log already exist when the
    // delegate takes the dialogs.
    AppDelegate delegate { dialogs.dialogs(), failingRecorder() };
    std::vector<int> scheduled;
};

TEST_F(StatusMenu, HasEveryItemInOrderWithItsSymbol)
{
    // Separators appear as "-" and submenus in parentheses. The Delayed Screenshot entries and the
    // Pins entries carry no symbol.
    EXPECT_EQ(describe(delegate.statusMenu()).toStdString(),
        "Open Editor [pencil.and.outline], -, Capture Area [viewfinder], Capture Screen [display], "
        "Capture Window [macwindow], Scrolling Capture [chevron.down.2], "
        "Record [record.circle] (Screen [display], Area [rectangle.dashed], Window [macwindow], -, "
        "Show Webcam [person.crop.circle]), "
        "More [ellipsis.circle] (Recognize Text [text.viewfinder], Pick Color [eyedropper], "
        "Repeat Area Capture [arrow.counterclockwise], Delayed Screenshot [timer] (In 3 Seconds, In 5 Seconds, "
        "In 10 Seconds), Pins [pin] (Pin Last Capture, Make Pins Clickable Again, Close All Pins), -, "
        "Open File… [folder], Open From Clipboard [doc.on.clipboard], Open Screenshots Folder "
        "[folder.badge.gearshape], -, Permissions… [lock.shield], Help [questionmark.circle]), -, "
        "History… [square.grid.2x2], -, Preferences…, Quit Zorvik");
    // Twelve items show shortcuts. The active-window hotkey and the pause-recording hotkey have no
    // menu item.
    EXPECT_EQ(delegate.shortcutItems().size(), 12U);
    EXPECT_EQ(delegate.shortcutItems().count(HotkeyAction::activeWindow), 0U);
    EXPECT_EQ(delegate.shortcutItems().count(HotkeyAction::pauseRecording), 0U);
    // Preferences and Quit keep fixed keys that no setting changes.
    EXPECT_EQ(item(delegate.statusMenu(), { "Preferences…" })->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(item(delegate.statusMenu(), { "Quit Zorvik" })->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(delegate.statusItem()->symbol(), "camera.viewfinder");
    EXPECT_EQ(delegate.statusItem()->description(), "Zorvik");
    // While nothing is recording, clicking the status item opens this menu.
    EXPECT_EQ(delegate.statusItem()->menu(), delegate.statusMenu());
}

TEST_F(StatusMenu, ShowsTheCurrentShortcutsAndWebcamStateEachTimeItOpens)
{
    // Fills the items from the default shortcuts before they are checked.
    delegate.menuNeedsUpdate();
    const auto& items = delegate.shortcutItems();
    EXPECT_EQ(items.at(HotkeyAction::area)->shortcut(), QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_2));
    EXPECT_EQ(
        items.at(HotkeyAction::recognizeText)->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_O));
    EXPECT_EQ(
        items.at(HotkeyAction::recordScreen)->shortcut(), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_1));
    // History has no default shortcut.
    EXPECT_TRUE(items.at(HotkeyAction::history)->shortcut().isEmpty());
    EXPECT_FALSE(delegate.webcamItem()->isChecked());
    // The menu writes the keys as the user's keyboard names them, modifiers in one fixed order.
    EXPECT_EQ(items.at(HotkeyAction::area)->text(), "Capture Area\tShift+Super+2");
    EXPECT_EQ(items.at(HotkeyAction::recognizeText)->text(), "Recognize Text\tCtrl+Alt+Super+O");
    EXPECT_EQ(items.at(HotkeyAction::history)->text(), "History…");
    EXPECT_EQ(item(delegate.statusMenu(), { "Quit Zorvik" })->shortcut().toString(QKeySequence::NativeText), "Ctrl+Q");

    // History is given Command with the caption "F5", and Area loses its shortcut. Neither change
    // reaches the menu yet.
    Settings::setShortcut(Shortcut { 96, Shortcut::command, "F5" }, HotkeyAction::history);
    Settings::setShortcut(std::nullopt, HotkeyAction::area);
    Settings::setBool(SettingsKey::recordingWebcam, true);
    EXPECT_FALSE(items.at(HotkeyAction::area)->shortcut().isEmpty()); // not until the menu opens
    // The menu picks up shortcut and webcam changes only when it is about to be shown.
    emit delegate.statusMenu()->aboutToShow();
    EXPECT_TRUE(items.at(HotkeyAction::area)->shortcut().isEmpty());
    EXPECT_TRUE(items.at(HotkeyAction::history)->shortcut().isEmpty()); // "F5" is no one-key equivalent
    EXPECT_EQ(items.at(HotkeyAction::history)->text(), "History…\tSuper+F5"); // but its text shows it
    EXPECT_EQ(items.at(HotkeyAction::area)->text(), "Capture Area");
    EXPECT_TRUE(delegate.webcamItem()->isChecked());
}

TEST_F(StatusMenu, KeyEquivalentsMapTheModifierBits)
{
    // Command maps to META, control to CTRL and option to ALT. A one-character caption gives the
    // key itself, while "Space" or an empty caption gives no key sequence.
    struct Case {
        std::string name;
        std::optional<Shortcut> shortcut;
        QKeySequence expected;
    };
    const std::vector<Case> cases {
        { "none", std::nullopt, {} },
        { "command_is_super", Shortcut { 0, Shortcut::command, "a" }, QKeySequence(Qt::META | Qt::Key_A) },
        { "control_option", Shortcut { 0, Shortcut::control | Shortcut::option, "K" },
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K) },
        { "no_modifiers", Shortcut { 0, 0, "7" }, QKeySequence(Qt::Key_7) },
        { "long_caption_hidden", Shortcut { 0, Shortcut::command, "Space" }, {} },
        { "empty_caption_hidden", Shortcut { 0, Shortcut::command, "" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppDelegate::keyEquivalent(c.shortcut), c.expected);
    }
}

TEST_F(StatusMenu, ItemsReachTheirServices)
{
    struct Case {
        QStringList path;
        QString logged;
    };
    // A marker string in logged chooses the check for each row, and an empty string means no line
    // may be logged.
    const std::vector<Case> cases {
        { { "Open Editor" }, "" }, // an empty history only beeps
        { { "Capture Area" }, startsCapture },
        { { "Capture Screen" }, startsCapture },
        { { "Capture Window" }, startsCapture },
        { { "Scrolling Capture" }, startsCapture },
        { { "Record", "Screen" }, startsRecording },
        { { "Record", "Area" }, startsCapture },
        { { "Record", "Window" }, startsCapture },
        { { "More", "Recognize Text" }, startsCapture },
        { { "More", "Pick Color" }, startsCapture },
        { { "More", "Repeat Area Capture" }, noPreviousArea },
        { { "More", "Pins", "Close All Pins" }, "" },
        { { "More", "Open File…" }, "" },
        { { "More", "Help" }, "" },
        { { "History…" }, "" },
        { { "Preferences…" }, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.join(" > ").toStdString());
        // The log is cleared before each row, so each check sees only what that row's item did.
        log.lines.clear();
        QAction* action = item(delegate.statusMenu(), c.path);
        ASSERT_NE(action, nullptr);
        // Each trigger runs the item's real service, so capture flows started by earlier rows may
        // still be running.
        action->trigger();
        if (c.logged == startsCapture) {
            expectCaptureStarted();
            continue;
        }
        if (c.logged == noPreviousArea) {
            expectNoPreviousArea();
            continue;
        }
        if (c.logged == startsRecording) {
            expectRecordingRefused();
            continue;
        }
        const QStringList expected
            = c.logged.isEmpty() ? QStringList() : QStringList { "Zorvik: " + c.logged + " is not available yet" };
        EXPECT_EQ(log.lines, expected);
    }
    // Help and Preferences open their windows.
    EXPECT_TRUE(HelpWindowController::shared().isVisible());
    // Help opens on its "start" page.
    EXPECT_EQ(HelpWindowController::shared().selection(), "start");
    EXPECT_TRUE(delegate.services().preferencesWindow().isVisible());
    HelpWindowController::shared().close();
    delegate.services().preferencesWindow().close();
    // Across all the rows, exactly one open dialog was asked for.
    EXPECT_EQ(dialogs.opens.size(), 1u);
    // The History… row leaves the history window shown.
    EXPECT_TRUE(delegate.services().historyWindow().window()->isVisible());
}

TEST_F(StatusMenu, DelayedScreenshotAnnouncesItselfAndCapturesWhenTheTimeIsUp)
{
    // Ten seconds: a notice toast, not an error, and one scheduled delay of 10000 ms. Because the
    // hook runs the work at once, the capture has already started.
    item(delegate.statusMenu(), { "More", "Delayed Screenshot", "In 10 Seconds" })->trigger();
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->message(), "Screenshot in 10 seconds…");
    EXPECT_EQ(Toast::panel()->kind(), ToastKind::notice) << "nothing is done yet";
    EXPECT_EQ(scheduled, std::vector<int> { 10000 });
    expectCaptureStarted();

    delegate.delayedScreenshot(0); // a tag below one counts as one second
    // 0 is raised to one second, so the delay becomes 1000 ms, and the toast says "1 seconds".
    EXPECT_EQ(scheduled.back(), 1000);
    EXPECT_EQ(Toast::panel()->message(), "Screenshot in 1 seconds…");
}

TEST_F(StatusMenu, OpenFromClipboardNeedsAnImage)
{
    // Text without an image gives an error toast, and nothing is logged.
    QApplication::clipboard()->setText("just words");
    item(delegate.statusMenu(), { "More", "Open From Clipboard" })->trigger();
    ASSERT_NE(Toast::panel(), nullptr);
    EXPECT_EQ(Toast::panel()->message(), "No image on the clipboard");
    EXPECT_TRUE(Toast::panel()->isError());
    EXPECT_TRUE(log.lines.isEmpty());

    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QApplication::clipboard()->setImage(image);
    item(delegate.statusMenu(), { "More", "Open From Clipboard" })->trigger();
    // Waits for the history store's pending writes, so that entries() sees the new entry.
    HistoryStore::waitForPendingWrites();
    const std::vector<HistoryEntry> entries = HistoryStore::entries();
    ASSERT_EQ(entries.size(), 1u) << "the clipboard's image is a new history entry";
    EXPECT_EQ(entries.front().meta.pixelWidth, 4);
    EXPECT_TRUE(log.lines.isEmpty());
    ASSERT_EQ(EditorWindowController::open().size(), 1u) << "the new entry opens in the editor";
    // The editor opens on the very entry that was just stored.
    EXPECT_EQ(EditorWindowController::open().front()->capture().historyID, entries.front().id);
    EditorWindowController::open().front()->window()->close();
    // Deferred deletes are delivered so that the closed editor window is gone before the next
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opening the folder has ended once its opener has been heard and let go.
bool openerGone(const AppDelegate& delegate)
{
    // Waits until the delegate has no QProcess child left, which happens once the opener has ended
    // and been released.
    return QTest::qWaitFor([&] { return delegate.findChildren<QProcess*>().isEmpty(); }, test::kPatience);
}

TEST_F(StatusMenu, OpenScreenshotsFolderCreatesAMissingFolderFirst)
{
    // Neither folder level exists yet, so opening the folder must create both.
    const QString target = QString::fromStdString((folder / "shots" / "deeper").string());
    Settings::setString(SettingsKey::saveFolder, target);
    // The fake opener ends with status 0.
    const test::FakeOpener opener(0);
    const test::ToastWatch toasts;
    item(delegate.statusMenu(), { "More", "Open Screenshots Folder" })->trigger();
    // This is checked right after the trigger, before waiting for the opener, so the folder must
    // already exist before the opener is started.
    EXPECT_TRUE(QDir(target).exists()) << "before the opener is asked";
    ASSERT_TRUE(openerGone(delegate));
    // The opener receives the folder's path, followed by a newline.
    EXPECT_EQ(opener.opened(), target.toStdString() + "\n");
    EXPECT_TRUE(toasts.errors().empty());
}

// The opener's start says nothing; its end does, however long it takes to come (xdg-open that
// finds nothing able to open folders ends with 3 after seconds on a busy machine).
TEST_F(StatusMenu, OpenScreenshotsFolderSaysWhenNothingOpensIt)
{
    struct Row {
        const char* name;
        std::optional<int> openerStatus; // nothing: no xdg-open at all
        int openerSeconds;
        bool said;
    };
    // A status of 3 after six seconds still has to produce the toast, because the toast comes from
    // the opener's end and not from its start. An error toast is expected for any nonzero status
    // and when there is no opener.
    const Row rows[] = {
        { "opener_opens_it", 0, 0, false },
        { "opener_finds_nothing_for_folders", 3, 6, true },
        { "opener_fails_at_once", 4, 0, true },
        { "no_opener", std::nullopt, 0, true },
    };
    const QString target = QString::fromStdString((folder / "shots").string());
    Settings::setString(SettingsKey::saveFolder, target);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::FakeOpener opener(row.openerStatus, row.openerSeconds);
        const test::ToastWatch toasts;
        item(delegate.statusMenu(), { "More", "Open Screenshots Folder" })->trigger();
        ASSERT_TRUE(openerGone(delegate));
        // Only a row that has an opener can show what it was asked to open and that it ended.
        if (row.openerStatus) {
            EXPECT_EQ(opener.opened(), target.toStdString() + "\n");
            EXPECT_TRUE(opener.ended());
        }
        if (!row.said) {
            EXPECT_TRUE(toasts.errors().empty()) << toasts.errors().front().toStdString();
            continue;
        }
        ASSERT_EQ(toasts.errors().size(), 1U);
        // The same message is used whether the opener failed or was missing.
        EXPECT_EQ(toasts.errors().front(),
            "Couldn't open the screenshots folder " + target + ": no program on this computer could open it");
    }
}

TEST_F(StatusMenu, OpenScreenshotsFolderOpensTheFolderSavingUses)
{
    struct Row {
        const char* name;
        QString setting;
        QString expected; // under home
        QString notInWorkingFolder;
    };
    // A leading tilde means home, and a relative path also goes under home. A blank setting falls
    // back to Pictures/Screenshots under home. notInWorkingFolder names the path that must not
    // appear in the working folder.
    const Row rows[] = {
        { "tilde_in_save_folder", "~/Tilde Shots", "/Tilde Shots", "~" },
        { "relative_save_folder", "Relative Shots", "/Relative Shots", "Relative Shots" },
        { "blank_save_folder", "  ", "/Pictures/Screenshots", "  " },
    };
    const QString home = QDir::homePath();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Settings::setString(SettingsKey::saveFolder, row.setting);
        const test::FakeOpener opener(0);
        item(delegate.statusMenu(), { "More", "Open Screenshots Folder" })->trigger();
        ASSERT_TRUE(openerGone(delegate));
        EXPECT_EQ(opener.opened(), (home + row.expected).toStdString() + "\n");
        EXPECT_TRUE(QDir(home + row.expected).exists());
        // Nothing is created relative to the working folder.
        EXPECT_FALSE(QDir::current().exists(row.notInWorkingFolder));
    }
}

TEST_F(StatusMenu, ShowWebcamOnlyFlipsTheSetting)
{
    // Each trigger flips the setting, starting from false.
    QAction* webcam = item(delegate.statusMenu(), { "Record", "Show Webcam" });
    webcam->trigger();
    EXPECT_TRUE(Settings::boolValue(SettingsKey::recordingWebcam));
    webcam->trigger();
    EXPECT_FALSE(Settings::boolValue(SettingsKey::recordingWebcam));
}

TEST_F(StatusMenu, TheRecordingLookStopsOnClickAndPausesAtHalfOpacity)
{
    StatusItem* status = delegate.statusItem();
    // Collects Qt's own messages, so the test can check that no tray-icon warning appeared.
    test::QtMessages qt;
    // While recording, the status item has no menu and is no longer square. It shows a stop
    // symbol, and a separate pause item appears.
    delegate.showRecordingState(true);
    // No tray icon is shown before it has its picture.
    EXPECT_TRUE(qt.lines.filter("QSystemTrayIcon").isEmpty()) << qt.lines.join('\n').toStdString();
    EXPECT_EQ(status->menu(), nullptr);
    EXPECT_FALSE(status->isSquare());
    EXPECT_EQ(status->symbol(), "stop.circle.fill");
    EXPECT_EQ(status->description(), "Stop Recording");
    EXPECT_EQ(status->toolTip(), "Stop Recording");
    ASSERT_NE(delegate.pauseItem(), nullptr);
    EXPECT_EQ(delegate.pauseItem()->symbol(), "pause.circle");
    EXPECT_EQ(delegate.pauseItem()->toolTip(), "Pause Recording");

    status->click(); // no menu opens: the recording is asked to stop (none runs here)
    delegate.pauseItem()->click();
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_FALSE(delegate.services().recording().isRecording());

    // Pausing dims the status item to half opacity, and the pause item switches to a resume
    // symbol.
    delegate.showPauseState(true);
    EXPECT_DOUBLE_EQ(status->alpha(), 0.5);
    EXPECT_EQ(delegate.pauseItem()->symbol(), "play.circle");
    EXPECT_EQ(delegate.pauseItem()->toolTip(), "Resume Recording");
    delegate.showPauseState(false);
    EXPECT_DOUBLE_EQ(status->alpha(), 1.0);

    // The title is appended to the tooltip that is shown, after "Stop Recording".
    status->setTitle(" 0:07");
    EXPECT_EQ(status->shownToolTip(), "Stop Recording 0:07");
    // Leaving recording while still paused must still bring back full opacity, the menu and the
    // empty title, and it must remove the pause item.
    delegate.showPauseState(true);
    delegate.showRecordingState(false);
    EXPECT_EQ(delegate.pauseItem(), nullptr);
    EXPECT_EQ(status->menu(), delegate.statusMenu());
    EXPECT_TRUE(status->isSquare());
    EXPECT_EQ(status->symbol(), "camera.viewfinder");
    EXPECT_EQ(status->title(), "");
    EXPECT_EQ(status->shownToolTip(), "Zorvik");
    EXPECT_DOUBLE_EQ(status->alpha(), 1.0);
    EXPECT_FALSE(status->hasAction());
}

TEST_F(StatusMenu, HotKeyHandlersReachTheirServices)
{
    struct Case {
        HotkeyAction action;
        QString logged;
    };
    // The same markers as in the menu test are used. Reopen Last, History and Pause Recording log
    // nothing, and with no recording running there is nothing to pause.
    const std::vector<Case> cases {
        { HotkeyAction::fullscreen, startsCapture }, { HotkeyAction::area, startsCapture },
        { HotkeyAction::repeatArea, noPreviousArea }, { HotkeyAction::activeWindow, startsCapture },
        { HotkeyAction::anyWindow, startsCapture }, { HotkeyAction::scrollingCapture, startsCapture },
        { HotkeyAction::recognizeText, startsCapture }, { HotkeyAction::reopenLast, "" },
        { HotkeyAction::pickColor, startsCapture }, { HotkeyAction::history, "" },
        { HotkeyAction::recordScreen, startsRecording }, { HotkeyAction::recordArea, startsCapture },
        { HotkeyAction::recordWindow, startsCapture }, { HotkeyAction::pauseRecording, "" }, // nothing to pause
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.action)));
        log.lines.clear();
        const auto handler = delegate.hotKeyHandler(c.action);
        // Every listed action must have a handler.
        ASSERT_TRUE(handler);
        handler();
        if (c.logged == startsCapture) {
            expectCaptureStarted();
            continue;
        }
        if (c.logged == noPreviousArea) {
            expectNoPreviousArea();
            continue;
        }
        if (c.logged == startsRecording) {
            expectRecordingRefused();
            continue;
        }
        const QStringList expected
            = c.logged.isEmpty() ? QStringList() : QStringList { "Zorvik: " + c.logged + " is not available yet" };
        EXPECT_EQ(log.lines, expected);
    }
}

TEST_F(StatusMenu, HotKeyHandlersDoNothingOnceTheDelegateIsGone)
{
    // This second delegate uses the default recorder, because it is only built to be destroyed.
    auto other = std::make_unique<AppDelegate>(dialogs.dialogs());
    // The handler is taken before its delegate is destroyed, and calling it afterwards has to do
    // nothing.
    const auto handler = other->hotKeyHandler(HotkeyAction::area);
    other.reset();
    // Only the handler's lines count: the delegate's start logs that this session has no windows
    // to list.
    log.lines.clear();
    handler();
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
