#include "platform/x11/XTestScrollInput.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <string>

namespace zorv {

namespace {

constexpr std::uint8_t kWheelUp = 4;
constexpr std::uint8_t kWheelDown = 5;

} // namespace

std::unique_ptr<XTestScrollInput> XTestScrollInput::connect(std::string* failure)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    const auto fail = [&](const char* reason) {
        xcb_disconnect(connection);
        if (failure)
            *failure = reason;
        return nullptr;
    };
    if (xcb_connection_has_error(connection))
        return fail("can't connect to the X11 display");
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_test_id);
    if (!extension || !extension->present)
        return fail("the X server lacks the XTest extension");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return fail("the X11 display has no screen");
    return std::unique_ptr<XTestScrollInput>(new XTestScrollInput(connection, screens.data->root));
}

XTestScrollInput::XTestScrollInput(xcb_connection_t* connection, std::uint32_t root)
    : connection_(connection)
    , root_(root)
{
}

XTestScrollInput::~XTestScrollInput()
{
    xcb_disconnect(connection_);
}

bool XTestScrollInput::sync()
{
    xcb_get_input_focus_reply_t* reply
        = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    std::free(reply);
    return reply && !xcb_connection_has_error(connection_);
}

std::optional<InputFailure> XTestScrollInput::checkOnScreen(PixelPoint point)
{
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr);
    if (!geometry)
        return InputFailure { "the X11 connection broke" };
    const bool inside = point.x >= 0 && point.y >= 0 && point.x < geometry->width && point.y < geometry->height;
    std::free(geometry);
    if (!inside)
        return InputFailure { "the point " + std::to_string(point.x) + ", " + std::to_string(point.y)
            + " lies outside the screen" };
    return std::nullopt;
}

void XTestScrollInput::fakeMotion(PixelPoint to)
{
    // detail 0: absolute coordinates on `root`
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(to.x),
        static_cast<std::int16_t>(to.y), XCB_NONE);
}

Expected<PixelPoint, InputFailure> XTestScrollInput::movePointer(PixelPoint to)
{
    std::lock_guard lock(mutex_);
    if (auto failure = checkOnScreen(to))
        return Unexpected(std::move(*failure));
    fakeMotion(to);
    xcb_query_pointer_reply_t* pointer
        = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (!pointer)
        return Unexpected(InputFailure { "the X11 connection broke" });
    const PixelPoint now { pointer->root_x, pointer->root_y };
    std::free(pointer);
    return now;
}

Expected<int, InputFailure> XTestScrollInput::scrollWheel(PixelPoint at, int notches)
{
    if (notches < -kMaxNotches || notches > kMaxNotches)
        return Unexpected(InputFailure { std::to_string(notches) + " wheel notches at once is not a scroll" });
    std::lock_guard lock(mutex_);
    if (auto failure = checkOnScreen(at))
        return Unexpected(std::move(*failure));
    fakeMotion(at);
    const std::uint8_t button = notches > 0 ? kWheelDown : kWheelUp;
    for (int i = 0; i < std::abs(notches); ++i) {
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, root_, 0, 0, XCB_NONE);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, root_, 0, 0, XCB_NONE);
    }
    if (!sync())
        return Unexpected(InputFailure { "the X11 connection broke" });
    return notches;
}

} // namespace zorv
