#include "ZorvApp/history/HistoryWindowController.h"

#include "ZorvApp/base/Log.h"

namespace zorv {

HistoryWindowController& HistoryWindowController::shared()
{
    static HistoryWindowController controller;
    return controller;
}

void HistoryWindowController::show()
{
    logNotAvailable("the history window");
}

} // namespace zorv
