#pragma once

namespace zorv {

// The one setting the agent process reads. Read straight from the settings file at every call,
// so a switch flipped in the running application counts at the agent's next tool call; the
// agent process registers no defaults, so a key never written reads as false.
struct AgentSettings {
    static bool agentsManageBackgrounds();
};

} // namespace zorv
