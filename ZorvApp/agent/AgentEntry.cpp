#include "ZorvApp/agent/AgentEntry.h"

#include <iostream>
#include <string>

namespace zorv {

int runAgentServer()
{
    // The server is not built yet: drain the input so a client sees a clean end.
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

} // namespace zorv
