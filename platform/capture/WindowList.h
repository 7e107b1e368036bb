#pragma once

#include "core/capture/ScreenWindow.h"
#include "core/capture/WindowBackground.h"
#include "core/capture/WindowCaptureGeometry.h"
#include "core/geometry/Color.h"
#include "platform/capture/DisplayCapture.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The session's top-level windows as the window manager keeps them. Each call gives its answer
// or one failure with the reason. Windows come and go at any moment: a window that closes while
// it is asked about is left out of lists and fails single-window calls, never more. An instance
// may be used from any one thread at a time.
class WindowList {
public:
    virtual ~WindowList() = default;

    // What answers here ("xcb", "null", …), for the log.
    virtual std::string_view backendName() const = 0;
    // Every managed top-level window, front-most first, ours included, with what the window
    // manager says of each (kind, visibility, owner).
    virtual Expected<std::vector<ScreenWindow>, CaptureFailure> windows() = 0;
    // The window the window manager calls active; nothing when none is.
    virtual Expected<std::optional<std::uint32_t>, CaptureFailure> activeWindow() = 0;
    // One window as it is now; fails when it is gone.
    virtual Expected<ScreenWindow, CaptureFailure> window(std::uint32_t id) = 0;
    // Restores the window if minimised, raises it above the others and waits, at most `patience`,
    // until it is shown on top; gives the window as it then is (it may have moved). Fails when the
    // window is gone or couldn't be shown.
    virtual Expected<ScreenWindow, CaptureFailure> bringToFront(std::uint32_t id, std::chrono::milliseconds patience)
        = 0;
};

// The window list of the running session, chosen as the display capture is (ZORV_CAPTURE_BACKEND,
// else the X11 session). A backend that can't reach its server is the null one with the reason.
std::unique_ptr<WindowList> makeWindowList();

// Answers every call with a failure that gives `reason`.
std::unique_ptr<WindowList> makeNullWindowList(std::string reason);

// A finished still of one window.
struct WindowShot {
    RgbaImage image;
    double scale = 1; // pixels per point of the screen the window is on
    ScreenWindow window; // the window as it was grabbed
};

// Window captures over a window list and a display capture.
namespace WindowGrab {

// The windows a user may capture, front-most first (see WindowCandidates::select); ours and
// those of another copy of this application are left out. `screens` give each window's scale.
Expected<std::vector<ScreenWindow>, CaptureFailure> candidates(
    WindowList& list, const std::vector<ScreenScale>& screens);

// The window the active-window capture takes; nothing when there are no candidates.
Expected<std::optional<ScreenWindow>, CaptureFailure> activeWindow(
    WindowList& list, const std::vector<ScreenScale>& screens);

// Takes `window` from its own picture where the display capture composes windows (raising it only
// when it is minimised or hidden), else brings it to the front and grabs its rectangle from the
// screen once it is drawn (then nothing may cover it: hide our own windows first). Finishes it
// with `background` (and `solid` for the solid treatment), with our shadow on the margin except
// for trimShadow. Fails with "noDisplay"
// when the window lies on no display, and with a reason when it closes before or during the grab.
// Blocks for up to about a second: call it off the main thread.
Expected<WindowShot, CaptureFailure> capture(WindowList& list, DisplayCapture& display, const ScreenWindow& window,
    WindowBackground background, const RGBA& solid, const std::vector<ScreenScale>& screens);

// The class name our own windows carry (WM_CLASS), left out of every list.
inline constexpr std::string_view kOwnWindowClass = "zorvik";

} // namespace WindowGrab
} // namespace zorv
