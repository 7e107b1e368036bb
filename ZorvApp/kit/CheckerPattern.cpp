#include "ZorvApp/kit/CheckerPattern.h"

#include <QPainter>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace zorv {
namespace {

bool isDark(const QWidget* view)
{
    return view->palette().color(QPalette::Window).lightness() < 128;
}

// The widget whose coordinates hold the grid: the document of the enclosing scroll area, else
// the window.
const QWidget* gridSpace(const QWidget* view)
{
    for (const QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<const QScrollArea*>(w)) {
            const QWidget* document = scroll->widget();
            if (document && (document == view || document->isAncestorOf(view)))
                return document;
        }
    }
    return view->window();
}

} // namespace

CheckerPattern::Greys CheckerPattern::greys(bool dark)
{
    if (dark)
        return { QColor::fromRgbF(0.16F, 0.16F, 0.16F), QColor::fromRgbF(0.2F, 0.2F, 0.2F) };
    return { QColor::fromRgbF(0.93F, 0.93F, 0.93F), QColor::fromRgbF(0.88F, 0.88F, 0.88F) };
}

void CheckerPattern::fill(QPainter& painter, const QRectF& rect, const QWidget* view)
{
    const Greys colours = greys(isDark(view));
    // One tile of two squares repeated by the brush: a path of every square costs a large
    // view tens of milliseconds a redraw.
    const double ratio = std::max(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    const int side = static_cast<int>(std::ceil(2 * kSquare * ratio));
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(ratio);
    tile.fill(colours.base);
    {
        QPainter tilePainter(&tile);
        tilePainter.fillRect(QRectF(0, 0, kSquare, kSquare), colours.square);
        tilePainter.fillRect(QRectF(kSquare, kSquare, kSquare, kSquare), colours.square);
    }

    const QWidget* space = gridSpace(view);
    const QPointF offset = space == view ? QPointF() : QPointF(view->mapTo(space, QPoint(0, 0)));
    painter.save();
    painter.setBrushOrigin(-offset);
    painter.fillRect(rect, QBrush(tile));
    painter.restore();
}

} // namespace zorv
