#pragma once

#include <QPoint>
#include <QRect>
#include <vector>

class QScreen;

namespace zorv {

// Index of the first rectangle that holds the point, edges included (the right and bottom edge
// pixels belong to the screen as well), or -1.
int indexOfScreenContaining(const QPoint& point, const std::vector<QRect>& screens);

// The screen under the pointer, else the primary screen, else the first screen; null only when
// the session has no screen at all.
QScreen* screenUnderMouse();

} // namespace zorv
