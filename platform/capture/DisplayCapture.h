#pragma once

#include "core/image/RgbaImage.h"
#include "core/util/Expected.h"
#include "platform/capture/WindowFilter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// One monitor of the session, in the desktop's pixels (the root window's coordinates).
struct DisplayInfo {
    std::uint32_t id = 0; // stable while the monitor stays connected
    std::string name; // the output's name, such as "HDMI-1"
    PixelRect bounds;
    bool primary = false;

    bool operator==(const DisplayInfo&) const = default;
};

// Why a picture could not be taken, in words for the log and the failure alert.
struct CaptureFailure {
    std::string reason;

    bool operator==(const CaptureFailure&) const = default;
};

// Still pictures of the session's displays. Each call gives its answer or one failure with the
// reason; nothing is retried. An instance may be used from any one thread at a time.
class DisplayCapture {
public:
    virtual ~DisplayCapture() = default;

    // What answers here ("xcb", "null", …), for the log.
    virtual std::string_view backendName() const = 0;
    // The connected monitors, in the server's order.
    virtual Expected<std::vector<DisplayInfo>, CaptureFailure> displays() = 0;
    // The pixels of `area` as they are on screen now, opaque, without the pointer. An area that
    // reaches past the desktop is cut to it; one that misses it entirely fails.
    virtual Expected<RgbaImage, CaptureFailure> grab(const PixelRect& area) = 0;

    // Whether the pictures below are composed from the windows' own contents. Where they
    // aren't, they are plain grabs of the screen: leave-out windows must be hidden first, and a
    // window is only complete when nothing covers it.
    virtual bool filtersWindows() const { return false; }
    // The pixels of `area` as the screen would show them without the windows `filter` leaves
    // out. Exactly `grab` where the filter leaves nothing out.
    virtual Expected<RgbaImage, CaptureFailure> grabFiltered(const PixelRect& area, const WindowFilter& filter)
    {
        (void)filter;
        return grab(area);
    }
    // The same, written over the memory of `reuse` where the backend can (see RgbaImage::reusing).
    virtual Expected<RgbaImage, CaptureFailure> grabFiltered(
        const PixelRect& area, const WindowFilter& filter, RgbaImage reuse)
    {
        (void)reuse;
        return grabFiltered(area, filter);
    }
    // `area` showing only the top-level window of client `window` (its frame and what it draws),
    // transparent elsewhere, whatever covers it. Where windows aren't composed, the screen's pixels
    // of the part of `area` within `windowFrame`.
    virtual Expected<RgbaImage, CaptureFailure> grabWindowAlone(
        std::uint32_t window, const PixelRect& windowFrame, const PixelRect& area);
    // Lets go of the memory kept between grabs to spare the next one its making where making it
    // again costs the next grab little; the next grab makes it again.
    virtual void releaseMemory() { }
};

enum class CaptureBackend { xcb, null };

struct CaptureBackendChoice {
    CaptureBackend backend = CaptureBackend::null;
    std::string why;

    bool operator==(const CaptureBackendChoice&) const = default;
};

// The backend for an override text (the environment variable ZORV_CAPTURE_BACKEND: "xcb" or
// "null"; anything else is ignored) and whether an X11 display is set.
CaptureBackendChoice chooseCaptureBackend(std::optional<std::string_view> override, bool hasX11Display);

// The choice above for this process: ZORV_CAPTURE_BACKEND and $DISPLAY. Window capture follows
// the same choice.
CaptureBackendChoice chooseCaptureBackendForSession();

// Capture of the running session, chosen as above from the process environment. A backend that
// can't reach its server is replaced by the null one carrying the reason.
std::unique_ptr<DisplayCapture> makeDisplayCapture();

// Answers every call with a failure that gives `reason`: capture is not available here.
std::unique_ptr<DisplayCapture> makeNullDisplayCapture(std::string reason);

} // namespace zorv
