#pragma once

#include <QPointer>
#include <QWindow>

namespace zorv {

// The window that had the keyboard when a full-screen chooser opened, given it back when the
// chooser closes. The X11 choosers are override-redirect windows that take the keyboard by a
// grab and never the input focus, so another program's window keeps its focus all along and
// the window manager sees no change; what can be lost is focus inside this program (platforms
// that activate every shown window), and that is what this restores.
class FocusReturn {
public:
    FocusReturn();

    QWindow* window() const { return window_; }
    // Re-activates the remembered window when it still exists and is shown; else nothing.
    void restore() const;

private:
    QPointer<QWindow> window_;
};

} // namespace zorv
