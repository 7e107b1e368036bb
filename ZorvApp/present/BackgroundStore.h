#pragma once

namespace zorv {

// Stand-in for the custom-background store.
class BackgroundStore {
public:
    static BackgroundStore& shared();
    // Follows library changes made by other processes (the agent server).
    void watchOtherProcesses();
};

} // namespace zorv
