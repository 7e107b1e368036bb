#include "platform/x11/X11Session.h"

#include "platform/capture/WindowFilter.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

#include "platform/x11/XcbAtoms.h"
#include "platform/x11/XcbReply.h"

#include <string>

namespace zorv::X11Session {
namespace {

xcb_connection_t* applicationConnection()
{
    auto* app = qGuiApp;
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return nullptr;
    return connection;
}

} // namespace

bool displayReachable()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool ok = connection && !xcb_connection_has_error(connection);
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

bool canCapture()
{
    xcb_connection_t* connection = applicationConnection();
    return connection && xcb_setup_roots_length(xcb_get_setup(connection)) > 0;
}

bool hasExtension(const char* name)
{
    xcb_connection_t* connection = applicationConnection();
    if (!connection)
        return false;
    const auto cookie = xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
    const bool present = reply && reply->present;
    std::free(reply);
    return present;
}

bool compositing()
{
    xcb_connection_t* connection = applicationConnection();
    if (!connection)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const std::string name = "_NET_WM_CM_S" + std::to_string(x11 ? DefaultScreen(x11->display()) : 0);
    // Not created where no manager ever claimed it.
    const xcb_atom_t selection = XcbAtoms(connection, { name }, true)[name];
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace zorv::X11Session

namespace zorv {

void markOwnWindowKind(std::uint32_t window, std::string_view kind)
{
    xcb_connection_t* connection = X11Session::applicationConnection();
    if (!connection || window == 0)
        return;
    const xcb_atom_t property = XcbAtoms(connection, { kOwnWindowKindProperty })[kOwnWindowKindProperty];
    if (property == XCB_ATOM_NONE)
        return;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_STRING, 8,
        static_cast<std::uint32_t>(kind.size()), kind.data());
    // A round trip, so a filter asked right after sees the mark.
    XcbReply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace zorv
