#pragma once

#include "ZorvApp/base/Dialogs.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zorv {

struct CaptureError;

// The alert of a failed still capture: "Capture failed", or "Screen Recording permission
// needed" with its advice when screen capture isn't possible in this session. Both carry the
// details for troubleshooting. Main thread only.
struct CaptureFailureAlert {
    struct Text {
        QString message;
        QString informative;
        QStringList buttons; // in order; the first is the default
    };

    // The words of the alert; `appPath` is the executable, `appID` the application's desktop id
    // (empty: "none").
    static Text text(bool granted, const QString& errorText, const QString& appPath, const QString& appID);

    // Asks the session whether capture is possible, shows the alert through `alert`, and calls
    // `showPermissions` when the user asks for the permissions window.
    static void show(
        const CaptureError& error, const std::function<void()>& showPermissions, const Dialogs::Alert& alert);
};

} // namespace zorv
