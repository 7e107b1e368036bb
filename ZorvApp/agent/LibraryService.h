#pragma once

#include "core/agent/BackgroundService.h"

namespace zorv {

// The agent server's way into the user's backgrounds: the settings for the gate and the
// background store for everything else. Holds no state; every call reaches them afresh.
class LibraryService : public BackgroundService {
public:
    bool agentsAllowed() override;
};

} // namespace zorv
