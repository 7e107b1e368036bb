#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <xcb/xcb.h>

namespace zorv {

// An xcb reply, freed as xcb asks (with free) when it goes out of scope.
template <class T> struct FreeXcbReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeXcbReply<T>>;

// Asks for a window property of up to `words` 32-bit units; the reply is read later.
inline xcb_get_property_cookie_t askProperty(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::uint32_t words = 1024)
{
    return xcb_get_property(connection, 0, window, property, type, 0, words);
}

// Why a call fails once the connection broke (the server went away).
inline constexpr const char* kXcbConnectionLost = "the connection to the X11 display was lost";

// A connection of our own to $DISPLAY and the screen it names.
struct XcbDisplayConnection {
    xcb_connection_t* connection = nullptr;
    const xcb_screen_t* screen = nullptr;
};

// Connects; on failure nothing is left open and `failure` says why.
inline std::optional<XcbDisplayConnection> connectToDisplay(std::string* failure)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        if (failure)
            *failure = "can't connect to the X11 display";
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        if (failure)
            *failure = "the X11 display has no such screen";
        return std::nullopt;
    }
    return XcbDisplayConnection { connection, screens.data };
}

} // namespace zorv
