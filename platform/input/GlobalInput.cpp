/*
 * Picks the desktop-wide pointer and keyboard backend from the environment and builds it.
 * makeGlobalInput turns the variables into a choice and tries an X11 connection when X11 is
 * chosen. On any failure it logs why and returns NullGlobalInput, whose queries answer nothing and
 * whose watch fails with the stored reason.
 */
#include "platform/input/GlobalInput.h"

#include "core/util/Log.h"
#include "platform/x11/X11GlobalInput.h"

#include <cstdlib>

namespace zorv {

namespace {

class NullGlobalInput final : public GlobalInput {
public:
    explicit NullGlobalInput(std::string reason)
        : reason_(std::move(reason))
    {
    }

    std::string_view backendName() const override { return "null"; }
    std::optional<Point> pointerPosition() override { return std::nullopt; }
    std::optional<PointerImage> pointerImage() override { return std::nullopt; }
    std::optional<Rect> windowFrame(std::uint32_t) override { return std::nullopt; }
    Expected<std::unique_ptr<SourceConnection>, std::string> watch(GlobalInputEvents) override
    {
        return Unexpected(reason_);
    }

private:
    std::string reason_;
};

constexpr const char* kInputNeedsX11 = "the pointer log and keystrokes need an X11 session with XInput2 and XFixes";

} // namespace

// An unset or empty override arrives as nullopt, which equals neither text, so it falls to the
// display test, as unknown text does; "x11" is taken even with no DISPLAY, and the connection then
// decides.
GlobalInputChoice chooseGlobalInputBackend(std::optional<std::string_view> override, bool hasX11Display)
{
    if (override == "null")
        return { GlobalInputBackend::null, "chosen by ZORV_GLOBAL_INPUT_BACKEND" };
    if (override == "x11")
        return { GlobalInputBackend::x11, "chosen by ZORV_GLOBAL_INPUT_BACKEND" };
    if (hasX11Display)
        return { GlobalInputBackend::x11, "X11 display found" };
    return { GlobalInputBackend::null, kInputNeedsX11 };
}

std::unique_ptr<GlobalInput> makeGlobalInput()
{
    const char* override = std::getenv("ZORV_GLOBAL_INPUT_BACKEND");
    const char* display = std::getenv("DISPLAY");
    const GlobalInputChoice choice = chooseGlobalInputBackend(
        override && *override ? std::optional<std::string_view>(override) : std::nullopt, display && *display);
    if (choice.backend == GlobalInputBackend::x11) {
        std::string failure;
        if (auto x11 = X11GlobalInput::connect(&failure))
            return x11;
        logText("pointer and key monitoring unavailable: " + failure);
        // The parentheses make the right side a std::string first, since two C strings can't be
        // added.
        return makeNullGlobalInput(kInputNeedsX11 + (": " + failure));
    }
    logText("pointer and key monitoring unavailable: " + choice.why);
    // The log names the choice's reason, while the stored reason is the general requirement.
    return makeNullGlobalInput(kInputNeedsX11);
}

std::unique_ptr<GlobalInput> makeNullGlobalInput(std::string reason)
{
    return std::make_unique<NullGlobalInput>(std::move(reason));
}

} // namespace zorv
