#include "ZorvApp/history/PinWindowController.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

void PinWindowController::pin(const Capture&)
{
    logNotAvailable("pinning");
}

void PinWindowController::closeAll()
{
    logNotAvailable("closing pins");
}

const std::vector<PinWindowController*>& PinWindowController::pins()
{
    static const std::vector<PinWindowController*> none;
    return none;
}

void PinWindowController::setIgnoresMouseEvents(bool) {}

} // namespace zorv
