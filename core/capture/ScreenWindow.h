#pragma once

#include "core/image/RgbaImage.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zorv {

// What the window manager says a top-level window is for. Only ordinary windows, dialogs and
// utility windows are offered for capture; docks, desktops, menus and the like never are.
enum class WindowKind { normal, dialog, utility, toolbar, dock, desktop, menu, notification, splash, other };

// One top-level window as the window system reports it, in the desktop's pixels (the root
// window's coordinates, origin at the top-left).
struct ScreenWindow {
    std::uint32_t id = 0; // the client window
    std::string title;
    std::string applicationName; // as a person knows it (desktop file, else WM_CLASS); may be empty
    std::string instanceName; // the instance of WM_CLASS
    std::optional<std::int64_t> pid; // the owning process, when it says
    PixelRect frame; // decorations included
    PixelRect content; // the client's own area, all a recording of the window holds; empty when unknown
    WindowKind kind = WindowKind::normal;
    bool visible = true; // mapped and neither minimised nor hidden

    bool operator==(const ScreenWindow&) const = default;
};

} // namespace zorv
