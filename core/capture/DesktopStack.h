#pragma once

#include "core/image/RgbaImage.h"

#include <cstdint>
#include <vector>

namespace zorv {

// One shown top-level window of the X server: a child of the root window (the window manager's
// frame, or an unmanaged popup) and the program's window inside it.
struct StackedWindow {
    std::uint32_t top = 0;
    std::uint32_t client = 0; // 0 when the frame holds no program's window
    PixelRect rect; // the top window's outer rectangle (border included), in root coordinates
    int depth = 24; // 32: the contents carry premultiplied alpha
    bool overrideRedirect = false;
    bool leftOut = false;
    // Where a shaped window shows, in root coordinates, inside `rect`; empty: all of `rect`.
    // Outside its shape a window's own picture holds whatever lay beneath when it was mapped.
    std::vector<PixelRect> shape;
    int border = 0; // the border's width, around the window's own area

    bool operator==(const StackedWindow&) const = default;
};

// The wallpaper pixmap desktops publish on the root window, which tiles it from its origin.
struct Wallpaper {
    std::uint32_t pixmap = 0; // 0 when none is published (or it isn't 24-bit or deeper)
    int width = 0;
    int height = 0;

    bool operator==(const Wallpaper&) const = default;
};

// What a filtered picture is composed of.
struct DesktopStack {
    std::vector<StackedWindow> windows; // the viewable top-level windows, bottom first
    Wallpaper wallpaper;

    bool operator==(const DesktopStack&) const = default;
};

} // namespace zorv
