#pragma once

namespace zorv {

// Stand-in for the history window.
class HistoryWindowController {
public:
    static HistoryWindowController& shared();
    void show();
};

} // namespace zorv
