#include "platform/x11/X11ApplicationSync.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace zorv {

bool syncApplicationDisplay()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return false;
    // Any request with a reply makes a round trip: its answer comes after all earlier requests.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return true;
}

} // namespace zorv
