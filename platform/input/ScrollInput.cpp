/*
 * Picks the synthetic scrolling backend from the environment and builds it. makeScrollInput turns
 * ZORV_INPUT_BACKEND and DISPLAY into a choice and tries an XTest connection when XTest is chosen.
 * On any failure it logs why and returns NullScrollInput, whose pointer moves and wheel turns each
 * fail with the stored reason.
 */
#include "platform/input/ScrollInput.h"

#include "core/util/Log.h"
#include "platform/x11/XTestScrollInput.h"

#include <cstdlib>

namespace zorv {

namespace {

class NullScrollInput final : public ScrollInput {
public:
    explicit NullScrollInput(std::string reason)
        : reason_(std::move(reason))
    {
    }

    std::string_view backendName() const override { return "null"; }
    Expected<PixelPoint, InputFailure> movePointer(PixelPoint) override { return Unexpected(InputFailure { reason_ }); }
    Expected<int, InputFailure> scrollWheel(PixelPoint, int) override { return Unexpected(InputFailure { reason_ }); }

private:
    std::string reason_;
};

constexpr const char* kNeedsXTest = "automatic scrolling needs an X11 session with the XTest extension";

} // namespace

// The override text here is "xtest", not "x11"; unset, empty or unknown text falls to the display
// test, and an explicit "xtest" is taken even without DISPLAY.
InputBackendChoice chooseInputBackend(std::optional<std::string_view> override, bool hasX11Display)
{
    if (override == "null")
        return { InputBackend::null, "chosen by ZORV_INPUT_BACKEND" };
    if (override == "xtest")
        return { InputBackend::xtest, "chosen by ZORV_INPUT_BACKEND" };
    if (hasX11Display)
        return { InputBackend::xtest, "X11 display found" };
    return { InputBackend::null, kNeedsXTest };
}

std::unique_ptr<ScrollInput> makeScrollInput()
{
    const char* override = std::getenv("ZORV_INPUT_BACKEND");
    const char* display = std::getenv("DISPLAY");
    const InputBackendChoice choice = chooseInputBackend(
        override && *override ? std::optional<std::string_view>(override) : std::nullopt, display && *display);
    if (choice.backend == InputBackend::xtest) {
        std::string failure;
        if (auto xtest = XTestScrollInput::connect(&failure))
            return xtest;
        logText("automatic scrolling unavailable: " + failure);
        return makeNullScrollInput(kNeedsXTest + (": " + failure));
    }
    logText("automatic scrolling unavailable: " + choice.why);
    // Only the log names the choice's reason; calls then fail with the general requirement.
    return makeNullScrollInput(kNeedsXTest);
}

std::unique_ptr<ScrollInput> makeNullScrollInput(std::string reason)
{
    return std::make_unique<NullScrollInput>(std::move(reason));
}

} // namespace zorv
