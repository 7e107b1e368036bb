// The status item, its menu, and the item's look while a recording runs.
#include "ZorvApp/shell/AppDelegate.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/kit/Symbols.h"
#include "ZorvApp/shell/StatusItem.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace zorv {
namespace {

// These are symbol names for Symbols::icon and StatusItem. kIdleSymbol is also put back by
// showRecordingState when a recording ends.
constexpr const char* kIdleSymbol = "camera.viewfinder";
// Each item keeps its symbol and its bare title as properties. menuNeedsUpdate rebuilds the
// visible text from the stored title, because setText replaces the text with one that includes the
// shortcut.
constexpr const char* kSymbolProperty = "symbol";
constexpr const char* kTitleProperty = "title";

// The static flag limits the warning to one log line per process, however often the status menu is
// set up.
void logMissingTrayOnce()
{
    static bool logged = false;
    if (logged)
        return;
    logged = true;
    logLine(QStringLiteral("no system tray found; Zorvik keeps running and answers its hot keys. Start it "
                           "again to open the newest capture; the status item appears once a tray does."));
}

} // namespace

// Items built with a null action get their connection from the caller, as the delayed-screenshot
// and quit items do. An empty symbol leaves the item without an icon.
QAction* AppDelegate::addItem(QMenu* menu, const QString& title, void (AppDelegate::*action)(), const QString& symbol)
{
    QAction* item = menu->addAction(title);
    item->setProperty(kSymbolProperty, symbol);
    item->setProperty(kTitleProperty, title);
    if (!symbol.isEmpty())
        item->setIcon(Symbols::icon(symbol));
    // Menus only show key equivalents: the hot keys themselves are global grabs.
    item->setShortcutContext(Qt::WidgetShortcut);
    if (action)
        connect(item, &QAction::triggered, this, action);
    return item;
}

// A submenu stores its symbol on its menuAction but no title property, and it is never put in
// shortcutItems_, so menuNeedsUpdate leaves its text alone.
QMenu* AppDelegate::submenu(const QString& title, const QString& symbol, QMenu* parent)
{
    QMenu* menu = parent->addMenu(title);
    menu->menuAction()->setProperty(kSymbolProperty, symbol);
    menu->setIcon(Symbols::icon(symbol));
    return menu;
}

// Only the items recorded in shortcutItems_ under a HotkeyAction get their captions and key
// equivalents from settings. The pin, file, help and permissions items keep fixed text. The menu
// is attached to the status item only after every entry has been added.
void AppDelegate::setUpStatusMenu()
{
    statusItem_ = std::make_unique<StatusItem>();
    statusItem_->setSymbol(kIdleSymbol, QStringLiteral("Zorvik"));

    statusMenu_ = std::make_unique<QMenu>(QStringLiteral("Zorvik"));
    QMenu* menu = statusMenu_.get();
    // Refreshing on aboutToShow means changed settings, such as the webcam toggle or a new
    // shortcut, appear on the next opening without rebuilding the menu.
    connect(menu, &QMenu::aboutToShow, this, &AppDelegate::menuNeedsUpdate);

    shortcutItems_[HotkeyAction::reopenLast]
        = addItem(menu, "Open Editor", &AppDelegate::reopenLast, "pencil.and.outline");
    menu->addSeparator();
    shortcutItems_[HotkeyAction::area] = addItem(menu, "Capture Area", &AppDelegate::captureArea, "viewfinder");
    shortcutItems_[HotkeyAction::fullscreen]
        = addItem(menu, "Capture Screen", &AppDelegate::captureFullscreen, "display");
    shortcutItems_[HotkeyAction::anyWindow]
        = addItem(menu, "Capture Window", &AppDelegate::captureAnyWindow, "macwindow");
    shortcutItems_[HotkeyAction::scrollingCapture]
        = addItem(menu, "Scrolling Capture", &AppDelegate::scrollingCapture, "chevron.down.2");

    QMenu* record = submenu("Record", "record.circle", menu);
    shortcutItems_[HotkeyAction::recordScreen] = addItem(record, "Screen", &AppDelegate::recordScreen, "display");
    shortcutItems_[HotkeyAction::recordArea] = addItem(record, "Area", &AppDelegate::recordArea, "rectangle.dashed");
    shortcutItems_[HotkeyAction::recordWindow] = addItem(record, "Window", &AppDelegate::recordWindow, "macwindow");
    record->addSeparator();
    webcamItem_ = addItem(record, "Show Webcam", &AppDelegate::toggleWebcam, "person.crop.circle");
    webcamItem_->setCheckable(true);

    QMenu* more = submenu("More", "ellipsis.circle", menu);
    shortcutItems_[HotkeyAction::recognizeText]
        = addItem(more, "Recognize Text", &AppDelegate::recognizeText, "text.viewfinder");
    shortcutItems_[HotkeyAction::pickColor] = addItem(more, "Pick Color", &AppDelegate::pickColor, "eyedropper");
    shortcutItems_[HotkeyAction::repeatArea]
        = addItem(more, "Repeat Area Capture", &AppDelegate::repeatArea, "arrow.counterclockwise");
    QMenu* delayed = submenu("Delayed Screenshot", "timer", more);
    // Each delayed item carries its seconds in data(), and the lambda reads them back, so "In 5
    // Seconds" calls delayedScreenshot(5).
    for (const int seconds : { 3, 5, 10 }) {
        QAction* item = addItem(delayed, QStringLiteral("In %1 Seconds").arg(seconds), nullptr, QString());
        item->setData(seconds); // the item's tag
        connect(item, &QAction::triggered, this, [this, item] { delayedScreenshot(item->data().toInt()); });
    }
    QMenu* pins = submenu("Pins", "pin", more);
    addItem(pins, "Pin Last Capture", &AppDelegate::pinLast, QString());
    addItem(pins, "Make Pins Clickable Again", &AppDelegate::releasePins, QString());
    addItem(pins, "Close All Pins", &AppDelegate::closePins, QString());
    more->addSeparator();
    addItem(more, QStringLiteral("Open File…"), &AppDelegate::openFile, "folder");
    addItem(more, "Open From Clipboard", &AppDelegate::openFromClipboard, "doc.on.clipboard");
    addItem(more, "Open Screenshots Folder", &AppDelegate::openFolder, "folder.badge.gearshape");
    more->addSeparator();
    addItem(more, QStringLiteral("Permissions…"), &AppDelegate::showPermissions, "lock.shield");
    addItem(more, "Help", &AppDelegate::showHelp, "questionmark.circle");

    menu->addSeparator();
    shortcutItems_[HotkeyAction::history]
        = addItem(menu, QStringLiteral("History…"), &AppDelegate::showHistory, "square.grid.2x2");
    menu->addSeparator();
    QAction* preferences = addItem(menu, QStringLiteral("Preferences…"), &AppDelegate::showPreferences, QString());
    // Preferences and Quit get fixed shortcuts set here. Because they are not in shortcutItems_,
    // menuNeedsUpdate never overwrites them.
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QAction* quit = addItem(menu, "Quit Zorvik", nullptr, QString());
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The connection is queued, so quitting starts only after the triggered signal and the menu's
    // own handling have returned.
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    statusItem_->setMenu(menu);
    // A missing tray is only logged: setup goes on and the status item is still shown.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        logMissingTrayOnce();
    statusItem_->show();
}

// This returns an empty sequence for no shortcut, for any label that isn't exactly one character,
// and for a character Qt can't parse. A label "s" with command and shift becomes Meta+Shift+S,
// while "F5" has two characters and gets nothing.
QKeySequence AppDelegate::keyEquivalent(const std::optional<Shortcut>& shortcut)
{
    // Only one-character captions fit a menu's key column; longer ones ("F5", "Space") stay off it.
    if (!shortcut || QString::fromStdString(shortcut->label).size() != 1)
        return {};
    const QKeySequence key(QString::fromStdString(shortcut->label).toUpper());
    if (key.isEmpty())
        return {};
    Qt::KeyboardModifiers modifiers;
    // command is Super and option is Alt here.
    if (shortcut->modifiers & Shortcut::command)
        modifiers |= Qt::MetaModifier;
    if (shortcut->modifiers & Shortcut::shift)
        modifiers |= Qt::ShiftModifier;
    if (shortcut->modifiers & Shortcut::option)
        modifiers |= Qt::AltModifier;
    if (shortcut->modifiers & Shortcut::control)
        modifiers |= Qt::ControlModifier;
    // Only the key of the parsed sequence's first combination is kept. Its modifiers are replaced
    // by the ones mapped from the shortcut.
    return QKeySequence(QKeyCombination(modifiers, key[0].key()));
}

void AppDelegate::menuNeedsUpdate()
{
    // webcamItem_ is null until setUpStatusMenu has run, so an early call skips the tick.
    if (webcamItem_)
        webcamItem_->setChecked(Settings::boolValue(SettingsKey::recordingWebcam));
    for (const auto& [action, item] : shortcutItems_) {
        const std::optional<Shortcut> shortcut = Settings::shortcut(action);
        // When keyEquivalent refuses, the empty sequence clears any earlier one, while the caption
        // below still names the shortcut.
        item->setShortcut(keyEquivalent(shortcut));
        // Shown by our formatter, whatever the key: Qt's own text would put Super first.
        item->setText(KeyNames::menuText(item->property(kTitleProperty).toString(), shortcut));
    }
}

// The pause button is shown or hidden before the statusItem_ check, so it follows the recording
// state even without a status item. While recording, the status item has no menu and acts as a
// single stop button.
void AppDelegate::showRecordingState(bool isRecording)
{
    showPauseButton(isRecording);
    if (!statusItem_)
        return;
    if (isRecording) {
        statusItem_->setMenu(nullptr);
        statusItem_->setSquare(false);
        statusItem_->setSymbol("stop.circle.fill", QStringLiteral("Stop Recording"), Symbols::systemRed);
        statusItem_->setToolTip(QStringLiteral("Stop Recording"));
        statusItem_->setAction([this] { stopRecording(); });
    } else {
        // showPauseState dims the item to 0.5 while paused, so stopping a paused recording would
        // leave it dimmed without this reset.
        statusItem_->setAlpha(1);
        statusItem_->setAction(nullptr);
        statusItem_->setTitle(QString());
        statusItem_->setToolTip(QString());
        statusItem_->setSymbol(kIdleSymbol, QStringLiteral("Zorvik"));
        statusItem_->setSquare(true);
        statusItem_->setMenu(statusMenu_.get());
    }
}

void AppDelegate::showPauseButton(bool show)
{
    if (show) {
        // Each start makes a fresh pause item, replacing any earlier one, and reset() destroys it
        // when recording ends.
        pauseItem_ = std::make_unique<StatusItem>();
        pauseItem_->setAction([this] { togglePause(); });
        // A tray icon shown before it has a picture is a warning on standard error.
        showPauseState(false);
        pauseItem_->show();
    } else {
        pauseItem_.reset();
    }
}

// This does nothing without a pause item. It also dims the main status item to half opacity while
// paused.
void AppDelegate::showPauseState(bool isPaused)
{
    if (!pauseItem_)
        return;
    const QString text = isPaused ? QStringLiteral("Resume Recording") : QStringLiteral("Pause Recording");
    pauseItem_->setSymbol(isPaused ? "play.circle" : "pause.circle", text);
    pauseItem_->setToolTip(text);
    if (statusItem_)
        statusItem_->setAlpha(isPaused ? 0.5 : 1.0);
}

} // namespace zorv
