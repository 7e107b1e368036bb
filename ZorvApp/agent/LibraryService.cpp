#include "ZorvApp/agent/LibraryService.h"

#include "ZorvApp/shell/Settings.h"

namespace zorv {

bool LibraryService::agentsAllowed()
{
    // Re-read at every call: the switch lives in the running application's settings file.
    return Settings::freshBool(SettingsKey::agentsManageBackgrounds);
}

} // namespace zorv
