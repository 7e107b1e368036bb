#pragma once

namespace zorv {

// Stand-in for the preferences window.
class PreferencesWindowController {
public:
    static PreferencesWindowController& shared();
    // Centres the window on its screen (also when already open) and shows it.
    void showCentred();
};

} // namespace zorv
