// The actions of the status menu and the application: thin hand-overs to the services that do
// the work, and the few that carry logic of their own.
#include "ZorvApp/shell/AppDelegate.h"

#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/history/FileOpening.h"
#include "ZorvApp/history/HistoryRows.h"
#include "ZorvApp/history/HistoryStore.h"
#include "ZorvApp/history/HistoryWindowController.h"
#include "ZorvApp/history/ImageImport.h"
#include "ZorvApp/history/PinWindowController.h"
#include "ZorvApp/history/RevealFile.h"
#include "ZorvApp/kit/Toast.h"
#include "ZorvApp/preferences/HelpWindowController.h"
#include "ZorvApp/preferences/PreferencesWindowController.h"
#include "ZorvApp/recording/RecordingController.h"
#include "ZorvApp/shell/PermissionsWindowController.h"
#include "ZorvApp/shell/Services.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QPointer>

namespace zorv {

// The capture, recording and color actions pass straight to coordinator_ with no arguments, so
// what each one targets is decided there and not in this delegate.
void AppDelegate::captureArea()
{
    coordinator_.captureArea();
}
void AppDelegate::captureFullscreen()
{
    coordinator_.captureFullscreen();
}
void AppDelegate::captureAnyWindow()
{
    coordinator_.captureAnyWindow();
}
void AppDelegate::scrollingCapture()
{
    coordinator_.scrollingCapture();
}
void AppDelegate::recordArea()
{
    coordinator_.recordArea();
}
void AppDelegate::recordWindow()
{
    coordinator_.recordWindow();
}
void AppDelegate::recognizeText()
{
    coordinator_.recognizeText();
}
void AppDelegate::pickColor()
{
    coordinator_.pickColor();
}
void AppDelegate::repeatArea()
{
    coordinator_.repeatArea();
}
// This is a static call on PinWindowController that needs no instance from services_, as are
// makeAllClickable in releasePins below.
void AppDelegate::closePins()
{
    PinWindowController::closeAll();
}
void AppDelegate::openFile()
{
    ImageImport::openFile(services_->history());
}
void AppDelegate::showPermissions()
{
    PermissionsWindowController::shared().show();
}
void AppDelegate::showHelp()
{
    HelpWindowController::shared().show();
}
void AppDelegate::showHistory()
{
    services_->historyWindow().show();
}
void AppDelegate::showPreferences()
{
    services_->preferencesWindow().showCentred();
}
void AppDelegate::stopRecording()
{
    services_->recording().stop();
}
void AppDelegate::togglePause()
{
    services_->recording().togglePause();
}

// The display is fixed when the action runs: it is whichever screen screenUnderMouse() reports at
// the moment the menu item or hot key fires.
void AppDelegate::recordScreen()
{
    services_->recording().start(RecordingTarget::display(screenUnderMouse()));
}

// This flips the stored setting. menuNeedsUpdate reads it back to tick the "Show Webcam" item each
// time the menu opens.
void AppDelegate::toggleWebcam()
{
    Settings::setBool(SettingsKey::recordingWebcam, !Settings::boolValue(SettingsKey::recordingWebcam));
}

void AppDelegate::delayedScreenshot(int seconds)
{
    // The delay is at least one second: 0 or -3 becomes 1, giving a 1000 ms wait. The menu's 3, 5
    // and 10 give 3000, 5000 and 10000 ms.
    seconds = std::max(seconds, 1);
    Toast::show(QStringLiteral("Screenshot in %1 seconds…").arg(seconds), ToastKind::notice);
    // QPointer becomes null if the delegate is destroyed before the timer fires, so the lambda
    // then does nothing instead of using a dangling this.
    QPointer<AppDelegate> weak(this);
    // The display is chosen when the time is up, so it is the one under the pointer then.
    schedule(seconds * 1000, [weak] {
        if (weak)
            weak->coordinator_.captureFullscreen();
    });
}

// This pins the first entry HistoryStore::entries() returns, and an empty history only beeps. The
// entry is loaded through FileOpening::openEntry, and the capture and its edits are flattened into
// one image before it is pinned.
void AppDelegate::pinLast()
{
    const std::vector<HistoryEntry> entries = HistoryStore::entries();
    if (entries.empty()) {
        QApplication::beep();
        return;
    }
    // This is the same guard as in delayedScreenshot, because the load calls back later, possibly
    // after the delegate is gone.
    QPointer<AppDelegate> self(this);
    FileOpening::openEntry(
        entries.front().id, HistoryRows::capture(entries.front()).title, [self](LoadedCapture loaded) {
            if (self)
                PinWindowController::pin(
                    self->services_->history().flatten(loaded.capture, loaded.edits), self->services_->history());
        });
}

void AppDelegate::releasePins()
{
    PinWindowController::makeAllClickable();
}

void AppDelegate::openFromClipboard()
{
    // With no clipboard data, no image format, or an image that fails to convert, image stays
    // null, and the isNull check below turns that into a toast.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QImage image;
    if (data && data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull()) {
        Toast::show(QStringLiteral("No image on the clipboard"), true);
        return;
    }
    ImageImport::open(image, services_->history());
}

void AppDelegate::openFolder()
{
    // The folder saving writes to, not the setting's raw text ("~/…" is no path to the desktop).
    const QString folder = OutputSettings::current().folder;
    // mkpath creates the folder and any missing parents, so the file manager is not asked for a
    // folder that doesn't exist yet before anything was saved there.
    QDir().mkpath(folder);
    // Said when nothing opened it, rather than nothing happening.
    openFolderInFileManager(folder, this, [folder](bool opened) {
        if (!opened)
            Toast::show(
                QStringLiteral("Couldn't open the screenshots folder %1: no program on this computer could open it")
                    .arg(QDir::toNativeSeparators(folder)),
                true);
    });
}

} // namespace zorv
