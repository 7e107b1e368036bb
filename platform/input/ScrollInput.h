#pragma once

#include "core/capture/PixelGeometry.h"
#include "core/util/Expected.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Why synthetic input could not be sent, in words for the log.
struct InputFailure {
    std::string reason;

    bool operator==(const InputFailure&) const = default;
};

// Synthetic pointer input for automatic scrolling, as if from the hardware. Positions are in the
// desktop's pixels (the root window's coordinates). A wheel notch moves
// the content by whatever the application under the pointer makes of it: callers measure the
// movement, they don't predict it. An instance may be used from any one thread at a time.
class ScrollInput {
public:
    // More notches than this in one call is a caller's mistake, not a scroll.
    static constexpr int kMaxNotches = 1000;

    virtual ~ScrollInput() = default;

    // What answers here ("xtest", "null", …), for the log.
    virtual std::string_view backendName() const = 0;
    // Moves the pointer to `to`; answers where it is now.
    virtual Expected<PixelPoint, InputFailure> movePointer(PixelPoint to) = 0;
    // Moves the pointer to `at` and turns the wheel `notches` notches there: positive towards
    // later content (down), negative back (up). Answers the notches sent. The server has handled
    // the events when this returns.
    virtual Expected<int, InputFailure> scrollWheel(PixelPoint at, int notches) = 0;
};

enum class InputBackend { xtest, null };

struct InputBackendChoice {
    InputBackend backend = InputBackend::null;
    std::string why;

    bool operator==(const InputBackendChoice&) const = default;
};

// The backend for an override text (the environment variable ZORV_INPUT_BACKEND: "xtest" or
// "null"; anything else is ignored) and whether an X11 display is set.
InputBackendChoice chooseInputBackend(std::optional<std::string_view> override, bool hasX11Display);

// Synthetic input for the running session, chosen as above from the process environment. A
// backend that can't reach its server, or a server without XTest, gives the null one with the reason.
std::unique_ptr<ScrollInput> makeScrollInput();

// Answers every call with a failure that gives `reason`: automatic scrolling is not available here.
std::unique_ptr<ScrollInput> makeNullScrollInput(std::string reason);

} // namespace zorv
