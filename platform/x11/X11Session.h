#pragma once

namespace zorv {

// What the shell needs to know about the X11 session. Kept to these few questions so the rest of
// the application never talks to the X server directly.
namespace X11Session {

// Whether an X server is reachable at $DISPLAY (a short connect and disconnect).
bool displayReachable();

// Whether the application runs on X11 with a working connection, so screens can be captured.
bool canCapture();

// Whether the X server offers the named extension ("XTEST", "XInputExtension"). False when the
// application does not run on X11.
bool hasExtension(const char* name);

// Whether a compositing manager runs on the application's screen (it owns _NET_WM_CM_S<n>),
// so translucent windows blend with what lies beneath. False when not on X11.
bool compositing();

} // namespace X11Session
} // namespace zorv
