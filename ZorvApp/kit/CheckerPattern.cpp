#include "ZorvApp/kit/CheckerPattern.h"

#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QWidget>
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
        return {QColor::fromRgbF(0.16F, 0.16F, 0.16F), QColor::fromRgbF(0.2F, 0.2F, 0.2F)};
    return {QColor::fromRgbF(0.93F, 0.93F, 0.93F), QColor::fromRgbF(0.88F, 0.88F, 0.88F)};
}

void CheckerPattern::fill(QPainter& painter, const QRectF& rect, const QWidget* view)
{
    const Greys colours = greys(isDark(view));
    painter.fillRect(rect, colours.base);

    const QWidget* space = gridSpace(view);
    const QPointF offset = space == view ? QPointF() : QPointF(view->mapTo(space, QPoint(0, 0)));
    const QRectF inGrid = rect.translated(offset);
    QPainterPath squares;
    for (long i = static_cast<long>(std::floor(inGrid.top() / kSquare)); i * kSquare < inGrid.bottom(); ++i) {
        for (long j = static_cast<long>(std::floor(inGrid.left() / kSquare)); j * kSquare < inGrid.right(); ++j) {
            if ((i + j) % 2 == 0)
                squares.addRect(QRectF(j * kSquare, i * kSquare, kSquare, kSquare).translated(-offset));
        }
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillPath(squares, colours.square);
    painter.restore();
}

} // namespace zorv
