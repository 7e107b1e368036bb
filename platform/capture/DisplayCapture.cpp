/*
 * Chooses and builds the screen-capture backend for the session, and gives the default
 * window-alone grab. The choice reads ZORV_CAPTURE_BACKEND first and DISPLAY second; when the X11
 * backend can't connect, or no X11 session is found, a null backend answers every call with a
 * failure carrying the reason, so callers always get a usable object. The default grabWindowAlone
 * is a plain screen grab of the window's part of the area, placed on a transparent canvas the size
 * of the area.
 */
#include "platform/capture/DisplayCapture.h"
#include "core/util/Log.h"

#include "core/capture/WindowCaptureGeometry.h"
#include "core/image/ImageCrop.h"
#include "platform/x11/XcbDisplayCapture.h"

#include <cstdio>
#include <cstdlib>

namespace zorv {

namespace {

class NullDisplayCapture final : public DisplayCapture {
public:
    explicit NullDisplayCapture(std::string reason)
        : reason_(std::move(reason))
    {
    }

    std::string_view backendName() const override { return "null"; }
    Expected<std::vector<DisplayInfo>, CaptureFailure> displays() override
    {
        return Unexpected(CaptureFailure { reason_ });
    }
    Expected<RgbaImage, CaptureFailure> grab(const PixelRect&) override
    {
        return Unexpected(CaptureFailure { reason_ });
    }

private:
    std::string reason_;
};

constexpr const char* kCaptureNeedsX11 = "screen capture needs an X11 session";

} // namespace

Expected<RgbaImage, CaptureFailure> DisplayCapture::grabWindowAlone(
    std::uint32_t, const PixelRect& windowFrame, const PixelRect& area)
{
    // Only the part of the window inside the area is grabbed, e.g. frame (80,80,50,50) and area
    // (0,0,100,100) give (80,80,20,20).
    const PixelRect windowArea = intersection(windowFrame, area);
    if (windowArea.isEmpty())
        return Unexpected(CaptureFailure { "the window lies outside the area" });
    auto grabbed = grab(windowArea);
    if (!grabbed)
        return grabbed;
    // The grabbed size is used rather than windowArea's, since grab may cut an area reaching past
    // the desktop.
    RgbaImage canvas = WindowCaptureGeometry::onTransparentCanvas(
        *grabbed, { windowArea.x, windowArea.y, grabbed->width, grabbed->height }, area);
    if (canvas.isEmpty())
        return Unexpected(CaptureFailure { "the window's pixels couldn't be placed" });
    return canvas;
}

CaptureBackendChoice chooseCaptureBackend(std::optional<std::string_view> override, bool hasX11Display)
{
    // A missing override compares unequal to both names, and any other text is ignored, so both
    // fall through to the display check.
    if (override == "null")
        return { CaptureBackend::null, "chosen by ZORV_CAPTURE_BACKEND" };
    if (override == "xcb")
        return { CaptureBackend::xcb, "chosen by ZORV_CAPTURE_BACKEND" };
    if (hasX11Display)
        return { CaptureBackend::xcb, "X11 display found" };
    return { CaptureBackend::null, kCaptureNeedsX11 };
}

CaptureBackendChoice chooseCaptureBackendForSession()
{
    const char* override = std::getenv("ZORV_CAPTURE_BACKEND");
    const char* display = std::getenv("DISPLAY");
    return chooseCaptureBackend(
        override && *override ? std::optional<std::string_view>(override) : std::nullopt, display && *display);
}

std::unique_ptr<DisplayCapture> makeDisplayCapture()
{
    const CaptureBackendChoice choice = chooseCaptureBackendForSession();
    if (choice.backend == CaptureBackend::xcb) {
        std::string failure;
        if (auto xcb = XcbDisplayCapture::connect(&failure))
            return xcb;
        logText("screen capture unavailable: " + failure);
        // The reason keeps the connection failure after the general message, e.g. "screen capture
        // needs an X11 session: " followed by the failure.
        return makeNullDisplayCapture(kCaptureNeedsX11 + (": " + failure));
    }
    logText("screen capture unavailable: " + choice.why);
    // Reached when the null backend was chosen, by the override or for want of a display; the
    // failure reason is the general message, while the log line gives why.
    return makeNullDisplayCapture(kCaptureNeedsX11);
}

std::unique_ptr<DisplayCapture> makeNullDisplayCapture(std::string reason)
{
    return std::make_unique<NullDisplayCapture>(std::move(reason));
}

} // namespace zorv
