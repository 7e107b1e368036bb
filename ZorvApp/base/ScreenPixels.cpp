#include "ZorvApp/base/ScreenPixels.h"

#include <QScreen>

#include <cmath>

namespace zorv {

QRect screenPixelGeometry(const QScreen* screen)
{
    const QRect points = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    return { static_cast<int>(std::lround(points.x() * ratio)), static_cast<int>(std::lround(points.y() * ratio)),
        static_cast<int>(points.width() * ratio), static_cast<int>(points.height() * ratio) };
}

} // namespace zorv
