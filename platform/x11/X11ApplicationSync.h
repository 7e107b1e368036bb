#pragma once

namespace zorv {

// Sends everything the application has asked of the X server on Qt's own connection and waits
// until the server has done it, so that a window just hidden is gone from the screen before
// another connection reads the screen. False when the application doesn't run on X11.
// Main thread only.
bool syncApplicationDisplay();

} // namespace zorv
