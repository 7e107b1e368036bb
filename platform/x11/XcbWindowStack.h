#pragma once

#include "core/image/RgbaImage.h"
#include "platform/capture/WindowFilter.h"

#include <cstdint>
#include <vector>

struct xcb_connection_t;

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
};

// The server's top-level windows as a filter sees them. Reads through the caller's connection;
// requests are batched, so a call costs a few round trips whatever the number of windows.
class XcbWindowStack {
public:
    XcbWindowStack(xcb_connection_t* connection, std::uint32_t root);

    // The viewable top-level windows, bottom first, with `leftOut` set by `filter`.
    std::vector<StackedWindow> read(const WindowFilter& filter);
    // The child of the root window that holds `window` (itself when it is one); 0 when it is gone.
    std::uint32_t topLevelOf(std::uint32_t window);
    // The wallpaper pixmap desktops publish on the root window; 0 when none is.
    std::uint32_t wallpaper();

private:
    void findClients(std::vector<StackedWindow>& windows);
    void applyRules(std::vector<StackedWindow>& windows, const WindowFilter& filter);

    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::uint32_t wmState_ = 0;
    std::uint32_t windowType_ = 0;
    std::uint32_t typeNotification_ = 0;
    std::uint32_t typeDesktop_ = 0;
    std::uint32_t ownKind_ = 0;
    std::uint32_t rootPixmap_ = 0;
    std::uint32_t setRootPixmap_ = 0;
};

} // namespace zorv
