#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace zorv {

// Qt's raster engine hands any blended fill or image draw taller than a few dozen rows to its
// thread pool. For the small and thin shapes a pointer move repaints, waking the pool costs a
// hundred times the work (a screen-tall hairline: a third of a millisecond instead of a few
// microseconds). These draw in bands short enough to stay on the calling thread.
namespace OverlayPainting {

inline constexpr int bandRows = 48;

void fill(QPainter& painter, const QRectF& rect, const QColor& colour);
// `source` in the image's pixels, `target` in the painter's coordinates; no scaling between
// the two beyond the image's device pixel ratio.
void drawImage(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source);
void drawImage(QPainter& painter, QPointF origin, const QImage& image);

} // namespace OverlayPainting
} // namespace zorv
