#pragma once

#include "platform/input/GlobalInput.h"

#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace zorv {

// Queries through xcb (the pointer, XFixes cursor images, window geometry) on a connection of
// its own, and watches through XInput2 raw events and XFixes cursor notifications on a second
// connection per watch, read by that watch's own thread.
class X11GlobalInput final : public GlobalInput {
public:
    // Nothing, with the reason in `failure`, without a display or without XInput2 2.2 or XFixes.
    static std::unique_ptr<X11GlobalInput> connect(std::string* failure);
    ~X11GlobalInput() override;

    std::string_view backendName() const override { return "x11"; }
    std::optional<Point> pointerPosition() override;
    std::optional<PointerImage> pointerImage() override;
    std::optional<Rect> windowFrame(std::uint32_t window) override;
    Expected<std::unique_ptr<SourceConnection>, std::string> watch(GlobalInputEvents events) override;

private:
    X11GlobalInput(xcb_connection_t* connection, std::uint32_t root);

    xcb_connection_t* connection_;
    std::uint32_t root_;
};

} // namespace zorv
