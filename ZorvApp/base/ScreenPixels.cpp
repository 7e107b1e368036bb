/*
 * Maps Qt's point geometry of screens into device pixels of the X root window by scaling with each
 * screen's devicePixelRatio.
 */
#include "ZorvApp/base/ScreenPixels.h"

#include <QScreen>

#include <cmath>

namespace zorv {

QRect screenPixelGeometry(const QScreen* screen)
{
    const QRect points = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    // The origin is rounded but the sides are truncated. With x = 1281, width = 1281 and ratio
    // 1.5, x is 1921.5 → 1922 and the width is 1921.5 → 1921.
    return { static_cast<int>(std::lround(points.x() * ratio)), static_cast<int>(std::lround(points.y() * ratio)),
        static_cast<int>(points.width() * ratio), static_cast<int>(points.height() * ratio) };
}

QRect pixelGeometryOn(const QScreen* screen, const QRect& points)
{
    const QRect device = screenPixelGeometry(screen);
    // The offset is taken from the screen's own point origin and scaled by that screen's ratio. It
    // is then added to the screen's device origin, so a screen's scale never affects positions on
    // another.
    const QPoint inScreen = points.topLeft() - screen->geometry().topLeft();
    const double ratio = screen->devicePixelRatio();
    return { device.x() + static_cast<int>(std::lround(inScreen.x() * ratio)),
        device.y() + static_cast<int>(std::lround(inScreen.y() * ratio)),
        static_cast<int>(std::lround(points.width() * ratio)), static_cast<int>(std::lround(points.height() * ratio)) };
}

} // namespace zorv
