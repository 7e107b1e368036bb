#pragma once

#include <QRect>

class QScreen;

namespace zorv {

// A screen's frame in device pixels of the X root window: the point frame times its scale,
// sides dropping their fraction as a screen's pixel size does.
QRect screenPixelGeometry(const QScreen* screen);
// A global rectangle in points on `screen`, in device pixels of the X root window.
QRect pixelGeometryOn(const QScreen* screen, const QRect& points);

} // namespace zorv
