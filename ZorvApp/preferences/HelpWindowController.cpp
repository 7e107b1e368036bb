#include "ZorvApp/preferences/HelpWindowController.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

HelpWindowController& HelpWindowController::shared()
{
    static HelpWindowController controller;
    return controller;
}

void HelpWindowController::show(const std::optional<QString>&)
{
    logNotAvailable("the help window");
}

} // namespace zorv
