#pragma once

#include "core/capture/ScreenWindow.h"
#include "core/capture/WindowCaptureGeometry.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zorv {

// Which of the session's windows the user may capture, and which one the active-window capture
// takes.
struct WindowCandidates {
    // A window narrower or lower than this many points is never offered.
    static constexpr double minSidePoints = 40;

    // Keeps the windows worth capturing from `frontToBack` (the window manager's stacking, front
    // first), in that order: visible ordinary windows, dialogs and utility windows at least
    // `minSidePoints` on each side (at the scale of the screen each is on, 1 off every screen),
    // that belong neither to this
    // process (`ownPid`) nor to another copy of this application (`ownClass`, compared with the
    // WM_CLASS instance and class; empty matches nothing).
    static std::vector<ScreenWindow> select(const std::vector<ScreenWindow>& frontToBack,
        std::optional<std::int64_t> ownPid, std::string_view ownClass, const std::vector<ScreenScale>& screens = {});

    // The window the active-window capture takes: the candidate the window manager calls active,
    // else the front-most candidate of the same process, else the front-most candidate (so while
    // one of our own windows is active, the front-most window of any other application).
    // Nothing when there are no candidates.
    static std::optional<ScreenWindow> active(const std::vector<ScreenWindow>& candidates,
        std::optional<std::uint32_t> activeId, std::optional<std::int64_t> activePid);
};

} // namespace zorv
