#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// Which windows a picture of the desktop leaves out. Windows are named by their client window
// (the one a program creates, not the window manager's frame around it).
struct WindowFilter {
    // These windows, whatever they are.
    std::vector<std::uint32_t> leaveOut;
    // Every window of this application (and of another copy of it), except those marked with
    // one of `keepOwnKinds` (see markOwnWindowKind).
    bool leaveOutOwnWindows = false;
    std::vector<std::string> keepOwnKinds;
    // The desktop's own window, which draws the icons on it; the wallpaper stays.
    bool leaveOutDesktopIcons = false;
    // Notification banners: windows of the notification type and the popups of the common
    // notification daemons.
    bool leaveOutNotifications = false;

    bool operator==(const WindowFilter&) const = default;
    bool leavesNothingOut() const
    {
        return leaveOut.empty() && !leaveOutOwnWindows && !leaveOutDesktopIcons && !leaveOutNotifications;
    }
};

// Kinds our own windows are marked with, so that filters can keep or leave them out by kind.
namespace OwnWindowKind {
inline constexpr std::string_view keystrokes = "keystrokes";
inline constexpr std::string_view webcam = "webcam";
inline constexpr std::string_view controls = "controls";
} // namespace OwnWindowKind

// The X11 property (a string) that carries the kind.
inline constexpr const char* kOwnWindowKindProperty = "_ZORV_WINDOW_KIND";

// Marks one of our own top-level windows (its X11 id) with a kind, read back by window filters;
// the mark is on the server when this returns. Does nothing where the application isn't on X11.
void markOwnWindowKind(std::uint32_t window, std::string_view kind);

// Whether a window's class (WM_CLASS class or instance) is one of the notification daemons whose
// popups aren't typed as notifications.
bool isNotificationDaemonClass(std::string_view className);

} // namespace zorv
