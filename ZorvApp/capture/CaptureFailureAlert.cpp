/*
 * Builds and shows the alert for a failed screen capture. text() depends only on its arguments, so
 * it can be checked alone; show() probes the permission, passes the error, executable path and
 * desktop file name to text(), and hands the words to the alert callback.
 */
#include "ZorvApp/capture/CaptureFailureAlert.h"

#include "ZorvApp/base/PermissionProbe.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

#include <QApplication>
#include <QGuiApplication>

namespace zorv {

CaptureFailureAlert::Text CaptureFailureAlert::text(
    bool granted, const QString& errorText, const QString& appPath, const QString& appID)
{
    Text text;
    // Without permission the alert leads with how to grant it; the troubleshooting details follow
    // either way.
    text.message = granted ? QStringLiteral("Capture failed") : QStringLiteral("Screen Recording permission needed");
    if (!granted)
        text.informative = QStringLiteral("Allow Zorvik under Settings → Privacy & Security → Screen Recording, then "
                                          "quit and reopen the app.\n\n");
    text.informative += QStringLiteral("Details for troubleshooting:\n• Permission reported by Linux: ")
        + (granted ? QStringLiteral("granted") : QStringLiteral("not granted")) + QStringLiteral("\n• Error: ")
        + errorText + QStringLiteral("\n• App: ") + appPath + QStringLiteral("\n• App ID: ")
        + (appID.isEmpty() ? QStringLiteral("none") : appID);
    // Order matters: show() takes button index 0 as Show Permissions.
    text.buttons = granted ? QStringList { QStringLiteral("OK") }
                           : QStringList { QStringLiteral("Show Permissions"), QStringLiteral("Cancel") };
    return text;
}

void CaptureFailureAlert::show(
    const CaptureError& error, const std::function<void()>& showPermissions, const Dialogs::Alert& alert)
{
    const bool granted = PermissionProbe::system()->screenCaptureGranted();
    const Text words
        = text(granted, error.text(), QCoreApplication::applicationFilePath(), QGuiApplication::desktopFileName());
    // Without an alert callback the press is -1, so permissions are never opened.
    const int pressed = alert ? alert(words.message, words.informative, words.buttons) : -1;
    if (!granted && pressed == 0 && showPermissions)
        showPermissions();
}

} // namespace zorv
