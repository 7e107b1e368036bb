#pragma once

#include "platform/input/ScrollInput.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct xcb_connection_t;

namespace zorv {

// Wheel notches and pointer moves through the X server's XTest extension: button 5 presses for
// notches down, button 4 for up, absolute motion for moves. Holds its own connection, so it may
// run off the main thread. Calls are serialised.
class XTestScrollInput final : public ScrollInput {
public:
    // Connects to $DISPLAY; nothing, with the reason in `failure`, when that can't be done or the
    // server lacks XTest.
    static std::unique_ptr<XTestScrollInput> connect(std::string* failure);
    ~XTestScrollInput() override;

    std::string_view backendName() const override { return "xtest"; }
    Expected<PixelPoint, InputFailure> movePointer(PixelPoint to) override;
    Expected<int, InputFailure> scrollWheel(PixelPoint at, int notches) override;

private:
    XTestScrollInput(xcb_connection_t* connection, std::uint32_t root);
    // Fails unless `point` lies on the root window (moves there would be clamped silently).
    std::optional<InputFailure> checkOnScreen(PixelPoint point);
    void fakeMotion(PixelPoint to);
    // Waits until the server has handled every request sent so far; false when the connection broke.
    bool sync();

    std::mutex mutex_;
    xcb_connection_t* connection_;
    std::uint32_t root_;
};

} // namespace zorv
