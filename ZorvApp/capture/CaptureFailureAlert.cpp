#include "ZorvApp/capture/CaptureFailureAlert.h"

#include "ZorvApp/base/PermissionProbe.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace zorv {

CaptureFailureAlert::Text CaptureFailureAlert::text(
    bool granted, const QString& errorText, const QString& appPath, const QString& appID)
{
    Text text;
    text.message = granted ? QStringLiteral("Capture failed") : QStringLiteral("Screen Recording permission needed");
    if (!granted)
        text.informative = QStringLiteral("Allow Zorvik under Settings → Privacy & Security → Screen Recording, then "
                                          "quit and reopen the app.\n\n");
    text.informative += QStringLiteral("Details for troubleshooting:\n• Permission reported by Linux: ")
        + (granted ? QStringLiteral("granted") : QStringLiteral("not granted")) + QStringLiteral("\n• Error: ")
        + errorText + QStringLiteral("\n• App: ") + appPath + QStringLiteral("\n• App ID: ")
        + (appID.isEmpty() ? QStringLiteral("none") : appID);
    text.buttons = granted ? QStringList { QStringLiteral("OK") }
                           : QStringList { QStringLiteral("Show Permissions"), QStringLiteral("Cancel") };
    return text;
}

void CaptureFailureAlert::show(const CaptureError& error, const std::function<void()>& showPermissions)
{
    const bool granted = PermissionProbe::system()->screenCaptureGranted();
    const Text words
        = text(granted, error.text(), QCoreApplication::applicationFilePath(), QGuiApplication::desktopFileName());
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    // Window lists and assistive tools name the alert by its message.
    alert.setWindowTitle(words.message);
    alert.setText(words.message);
    alert.setInformativeText(words.informative);
    QPushButton* first = alert.addButton(words.buttons.front(), QMessageBox::AcceptRole);
    for (qsizetype i = 1; i < words.buttons.size(); ++i)
        alert.addButton(words.buttons[i], QMessageBox::RejectRole);
    alert.setDefaultButton(first);
    alert.raise();
    alert.activateWindow();
    alert.exec();
    if (!granted && alert.clickedButton() == first && showPermissions)
        showPermissions();
}

} // namespace zorv
