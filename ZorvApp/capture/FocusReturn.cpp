/*
 * Remembers the focused window at construction and later re-activates it when it is still visible
 * and not already focused.
 */
#include "ZorvApp/capture/FocusReturn.h"

#include <QGuiApplication>

namespace zorv {

FocusReturn::FocusReturn()
    : window_(QGuiApplication::focusWindow())
{
}

void FocusReturn::restore() const
{
    if (!window_ || !window_->isVisible() || QGuiApplication::focusWindow() == window_)
        return;
    window_->requestActivate();
}

} // namespace zorv
