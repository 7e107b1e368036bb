#include "platform/capture/WindowList.h"

#include "core/capture/WindowCandidates.h"
#include "core/capture/WindowShadow.h"
#include "core/image/ImageCrop.h"
#include "core/util/Log.h"
#include "platform/x11/XcbWindowList.h"

#include <unistd.h>

#include <thread>

namespace zorv {

namespace {

class NullWindowList final : public WindowList {
public:
    explicit NullWindowList(std::string reason)
        : reason_(std::move(reason))
    {
    }

    std::string_view backendName() const override { return "null"; }
    Expected<std::vector<ScreenWindow>, CaptureFailure> windows() override { return fail(); }
    Expected<std::optional<std::uint32_t>, CaptureFailure> activeWindow() override { return fail(); }
    Expected<ScreenWindow, CaptureFailure> window(std::uint32_t) override { return fail(); }
    Expected<ScreenWindow, CaptureFailure> bringToFront(std::uint32_t, std::chrono::milliseconds) override
    {
        return fail();
    }

private:
    Unexpected<CaptureFailure> fail() const { return Unexpected(CaptureFailure { reason_ }); }
    std::string reason_;
};

constexpr const char* kWindowsNeedX11 = "window capture needs an X11 session";

// How long a raised window gets to come up, and to finish drawing once it is up.
constexpr std::chrono::milliseconds kRaisePatience { 1000 };
constexpr std::chrono::milliseconds kRedrawStep { 25 };
constexpr int kRedrawChecks = 12;

} // namespace

std::unique_ptr<WindowList> makeWindowList()
{
    const CaptureBackendChoice choice = chooseCaptureBackendForSession();
    if (choice.backend == CaptureBackend::xcb) {
        std::string failure;
        if (auto xcb = XcbWindowList::connect(&failure))
            return xcb;
        logText("window list unavailable: " + failure);
        return makeNullWindowList(kWindowsNeedX11 + (": " + failure));
    }
    logText("window list unavailable: " + choice.why);
    return makeNullWindowList(kWindowsNeedX11);
}

std::unique_ptr<WindowList> makeNullWindowList(std::string reason)
{
    return std::make_unique<NullWindowList>(std::move(reason));
}

namespace WindowGrab {

Expected<std::vector<ScreenWindow>, CaptureFailure> candidates(
    WindowList& list, const std::vector<ScreenScale>& screens)
{
    auto all = list.windows();
    if (!all)
        return Unexpected(all.error());
    return WindowCandidates::select(*all, static_cast<std::int64_t>(getpid()), kOwnWindowClass, screens);
}

Expected<std::optional<ScreenWindow>, CaptureFailure> activeWindow(
    WindowList& list, const std::vector<ScreenScale>& screens)
{
    auto all = list.windows();
    if (!all)
        return Unexpected(all.error());
    auto active = list.activeWindow();
    if (!active)
        return Unexpected(active.error());
    std::optional<std::int64_t> activePid;
    for (const ScreenWindow& window : *all)
        if (*active && window.id == **active)
            activePid = window.pid;
    const auto kept = WindowCandidates::select(*all, static_cast<std::int64_t>(getpid()), kOwnWindowClass, screens);
    return WindowCandidates::active(kept, *active, activePid);
}

namespace {

Expected<WindowShot, CaptureFailure> captureOnce(WindowList& list, DisplayCapture& display, std::uint32_t id,
    WindowBackground background, const RGBA& solid, const std::vector<ScreenScale>& screens, bool& moved)
{
    // Composed from the window's own picture, a shown window needs no raising: nothing that
    // covers it gets into the picture. A plain screen grab needs it on top.
    const bool composed = display.filtersWindows();
    auto shown = composed ? list.window(id) : list.bringToFront(id, kRaisePatience);
    if (shown && !shown->visible)
        shown = list.bringToFront(id, kRaisePatience);
    if (!shown)
        return Unexpected(shown.error());
    auto displays = display.displays();
    if (!displays)
        return Unexpected(displays.error());
    std::vector<PixelRect> bounds;
    for (const DisplayInfo& info : *displays)
        bounds.push_back(info.bounds);
    const auto index = WindowCaptureGeometry::displayIndex(shown->frame, bounds);
    if (!index)
        return Unexpected(CaptureFailure { std::string(rawValue(WindowCaptureError::noDisplay)) });
    const DisplayInfo& on = (*displays)[*index];
    const double scale = WindowCaptureGeometry::scaleFor(on.name, on.bounds, screens);
    const PixelRect area = WindowCaptureGeometry::captureRect(shown->frame, background, on.bounds, scale);

    // A window that has just come up may still be painting: grab until two grabs agree.
    auto grabbed = display.grabWindowAlone(id, shown->frame, area);
    for (int check = 0; grabbed && check < kRedrawChecks; ++check) {
        std::this_thread::sleep_for(kRedrawStep);
        auto again = display.grabWindowAlone(id, shown->frame, area);
        if (!again || again->pixels == grabbed->pixels)
            break;
        grabbed = std::move(again);
    }
    if (!grabbed)
        return Unexpected(grabbed.error());

    // What was grabbed is only the window's if it is still there, where it was.
    auto after = list.window(id);
    if (!after)
        return Unexpected(CaptureFailure { "the window closed during the capture" });
    if (!after->visible || after->frame != shown->frame) {
        moved = true;
        return Unexpected(CaptureFailure { "the window moved or was hidden during the capture" });
    }

    // No shadow comes from the server without a compositing manager, and none is in the
    // window's own picture with one: ours goes on the margin.
    RgbaImage canvas
        = background == WindowBackground::trimShadow ? std::move(*grabbed) : WindowShadow::under(*grabbed, scale);
    return WindowShot { WindowCaptureGeometry::finished(std::move(canvas), background, solid), scale, *after };
}

} // namespace

Expected<WindowShot, CaptureFailure> capture(WindowList& list, DisplayCapture& display, const ScreenWindow& window,
    WindowBackground background, const RGBA& solid, const std::vector<ScreenScale>& screens)
{
    // The caller's window may live in a list the calls below change: keep its id.
    const std::uint32_t id = window.id;
    // A window the window manager still places as it comes up gets a second try.
    std::optional<CaptureFailure> failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool moved = false;
        auto shot = captureOnce(list, display, id, background, solid, screens, moved);
        if (shot || !moved)
            return shot;
        failure = shot.error();
    }
    return Unexpected(*failure);
}

} // namespace WindowGrab
} // namespace zorv
