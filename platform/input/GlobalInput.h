#pragma once

#include "core/geometry/Geometry.h"
#include "core/recording/PointerShape.h"
#include "core/util/Expected.h"
#include "platform/recording/MediaSource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// A key going down anywhere on the desktop: its unshifted keysym and the X modifier bits held
// with it (see keytable).
struct RawKeyPress {
    std::uint32_t keysym = 0;
    std::uint16_t xState = 0;

    bool operator==(const RawKeyPress&) const = default;
};

// What a watch reports, each on the backend's own event thread. Any of them may be left empty.
struct GlobalInputEvents {
    // 1 left, 2 middle, 3 right; wheel turns are not presses.
    std::function<void(int button)> buttonPressed;
    std::function<void(const RawKeyPress&)> keyPressed;
    // The pointer's picture changed; read it with `pointerImage()`.
    std::function<void()> pointerChanged;
};

// The pointer and the keyboard as every application sees them, including presses aimed at other
// applications' windows. Positions are desktop points with a top-left origin. The queries may be
// called from any thread.
class GlobalInput {
public:
    virtual ~GlobalInput() = default;

    // What answers here ("x11", "null", …), for the log.
    virtual std::string_view backendName() const = 0;
    virtual std::optional<Point> pointerPosition() = 0;
    virtual std::optional<PointerImage> pointerImage() = 0;
    // A top-level window's current bounds on the desktop; nothing once it has gone.
    virtual std::optional<Rect> windowFrame(std::uint32_t window) = 0;
    // Starts reporting; dropping the connection hands over what was already sent, then stops and
    // waits until no callback runs. The callbacks run on a thread of the watch's, or on the dropper's.
    virtual Expected<std::unique_ptr<SourceConnection>, std::string> watch(GlobalInputEvents events) = 0;
};

enum class GlobalInputBackend { x11, null };

struct GlobalInputChoice {
    GlobalInputBackend backend = GlobalInputBackend::null;
    std::string why;

    bool operator==(const GlobalInputChoice&) const = default;
};

// The backend for an override text (ZORV_GLOBAL_INPUT_BACKEND: "x11" or "null"; anything else is
// ignored) and whether an X11 display is set.
GlobalInputChoice chooseGlobalInputBackend(std::optional<std::string_view> override, bool hasX11Display);

// Chosen as above from the process environment; an X server that can't be reached or lacks
// XInput2 or XFixes gives the null backend with the reason.
std::unique_ptr<GlobalInput> makeGlobalInput();

// Knows nothing and watches nothing: the pointer log and the keystroke overlay are unavailable.
std::unique_ptr<GlobalInput> makeNullGlobalInput(std::string reason);

} // namespace zorv
