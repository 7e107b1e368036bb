/*
 * Filters the window manager's front-to-back window list down to capturable windows, then picks
 * the one the active-window capture takes. Both functions keep the input order, so "first" always
 * means front-most.
 */
#include "core/capture/WindowCandidates.h"

namespace zorv {

namespace {

bool offered(WindowKind kind)
{
    return kind == WindowKind::normal || kind == WindowKind::dialog || kind == WindowKind::utility;
}

} // namespace

std::vector<ScreenWindow> WindowCandidates::select(const std::vector<ScreenWindow>& frontToBack,
    std::optional<std::int64_t> ownPid, std::string_view ownClass, const std::vector<ScreenScale>& screens)
{
    std::vector<ScreenWindow> kept;
    for (const ScreenWindow& window : frontToBack) {
        if (!window.visible || !offered(window.kind))
            continue;
        // The minimum side grows with the density of the screen holding most of the window: at
        // scale 2 a window needs 80 pixels on each side.
        const double minSide = minSidePoints * WindowCaptureGeometry::scaleAt(window.frame, screens);
        if (window.frame.width < minSide || window.frame.height < minSide)
            continue;
        if (ownPid && window.pid == ownPid)
            continue;
        if (!ownClass.empty() && (window.instanceName == ownClass || window.applicationName == ownClass))
            continue;
        kept.push_back(window);
    }
    return kept;
}

std::optional<ScreenWindow> WindowCandidates::active(const std::vector<ScreenWindow>& candidates,
    std::optional<std::uint32_t> activeId, std::optional<std::int64_t> activePid)
{
    if (candidates.empty())
        return std::nullopt;
    // An exact id match beats a pid match, since one process may own several candidates.
    if (activeId)
        for (const ScreenWindow& window : candidates)
            if (window.id == *activeId)
                return window;
    if (activePid)
        for (const ScreenWindow& window : candidates)
            if (window.pid == activePid)
                return window;
    // With no id or pid match, the front-most remaining candidate stands in.
    return candidates.front();
}

} // namespace zorv
