#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace zorv {

// The grey checkerboard that shows transparency. Its 8-point squares sit on the grid of the
// scrolled document (or of the window), so the pattern stays fixed to the content while scrolling.
struct CheckerPattern {
    static constexpr double kSquare = 8;

    struct Greys {
        QColor base;
        QColor square;
    };
    static Greys greys(bool dark);

    // Draws into `rect`, given in `view`'s coordinates, with `painter` (already on `view`).
    static void fill(QPainter& painter, const QRectF& rect, const QWidget* view);
};

} // namespace zorv
