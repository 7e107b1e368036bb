#include "ZorvApp/agent/LibraryService.h"

#include "ZorvApp/agent/AgentSettings.h"

namespace zorv {

bool LibraryService::agentsAllowed()
{
    return AgentSettings::agentsManageBackgrounds();
}

} // namespace zorv
