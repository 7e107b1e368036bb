#include "ZorvApp/preferences/PreferencesWindowController.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

PreferencesWindowController& PreferencesWindowController::shared()
{
    static PreferencesWindowController controller;
    return controller;
}

void PreferencesWindowController::showCentred()
{
    logNotAvailable("the preferences window");
}

} // namespace zorv
