/*
 * Draws the gradient's stops on an inset bar and edits them through the owner's fill and selection
 * pointers. xOf and locationAt convert between stop locations 0…1 and x positions on the bar. A
 * press either catches a handle through handleAt, selecting and moving its stop, or adds a stop on
 * the bar; moves keep moving the caught handle until release. Each edit goes through changed,
 * which repaints and calls onChange.
 */
#include "ZorvApp/gradients/StopsBar.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/present/BackgroundDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace zorv {

StopsBar::StopsBar(GradientFill* fill, int* selected, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , selected_(selected)
{
    setFixedHeight(kHeight);
    setMinimumWidth(120);
    setAccessibleName(QStringLiteral("Gradient stops"));
}

void StopsBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(kInset, 0, barWidth(), kBarHeight);
    QPainterPath shape;
    shape.addRoundedRect(bar, 5, 5);
    // The bar is the same gradient laid left to right.
    GradientFill along;
    along.kind = GradientFill::Kind::linear;
    along.angle = 0;
    along.stops = fill_->stops;
    painter.save();
    painter.setClipPath(shape);
    BackgroundDrawing::drawGradient(along, bar, painter, true);
    painter.restore();
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.15);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);

    const QColor accent = palette().color(QPalette::Highlight);
    QColor plain = palette().color(QPalette::WindowText);
    plain.setAlphaF(0.3);
    for (std::size_t i = 0; i < fill_->stops.size(); ++i) {
        const auto& stop = fill_->stops[i];
        // The selection is the owner's index, compared with each stop's stored position.
        const bool selected = static_cast<int>(i) == *selected_;
        const double cx = xOf(stop.location);
        // Each handle is a square centred at its stop's x and at kHandleY, below the bar.
        const QRectF square(cx - kHandleSize / 2.0, kHandleY - kHandleSize / 2.0, kHandleSize, kHandleSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 38));
        painter.drawRoundedRect(square.translated(0, 1), 4, 4);
        painter.setBrush(toQColor(stop.color));
        painter.drawRoundedRect(square, 4, 4);
        const double line = selected ? 2.5 : 1;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(selected ? accent : plain, line));
        painter.drawRoundedRect(square.adjusted(line / 2, line / 2, -line / 2, -line / 2), 4, 4);
    }
}

int StopsBar::handleAt(QPointF location) const
{
    // A handle takes hits within 12 points of its centre (8 for half the handle plus 4 slop),
    // checked vertically first.
    const double reach = kHandleSize / 2.0 + kHandleSlop;
    if (std::abs(location.y() - kHandleY) > reach)
        return -1;
    int best = -1;
    // Starts above reach so the first handle in range always wins against it.
    double bestDistance = reach + 1;
    for (std::size_t i = 0; i < fill_->stops.size(); ++i) {
        const double distance = std::abs(location.x() - xOf(fill_->stops[i].location));
        // Later handles are drawn on top, so they win a tie.
        if (distance <= reach && distance <= bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void StopsBar::mousePressEvent(QMouseEvent* event)
{
    // A bar no wider than zero, i.e. a widget 16 or fewer points wide, takes no presses.
    if (event->button() != Qt::LeftButton || barWidth() <= 0)
        return;
    const QPointF at = event->position();
    dragged_ = handleAt(at);
    if (dragged_ >= 0) {
        *selected_ = dragged_;
        // The caught stop jumps to the press point at once, then follows moves.
        fill_->stops[dragged_].location = locationAt(at.x());
        changed();
        return;
    }
    // Only a press inside the bar's rectangle adds a stop.
    if (at.y() < 0 || at.y() > kBarHeight || at.x() < kInset || at.x() > kInset + barWidth())
        return;
    const double t = locationAt(at.x());
    const RGBA color = fill_->color(t);
    // The new stop is appended, not sorted in, and becomes the selection.
    fill_->stops.push_back({ color, t });
    *selected_ = static_cast<int>(fill_->stops.size()) - 1;
    changed();
}

void StopsBar::mouseMoveEvent(QMouseEvent* event)
{
    // Ignores moves with no caught handle, with an index the stops no longer reach, or without the
    // left button held.
    if (dragged_ < 0 || dragged_ >= static_cast<int>(fill_->stops.size()) || !(event->buttons() & Qt::LeftButton))
        return;
    *selected_ = dragged_;
    fill_->stops[dragged_].location = locationAt(event->position().x());
    changed();
}

void StopsBar::mouseReleaseEvent(QMouseEvent*)
{
    dragged_ = -1;
}

double StopsBar::barWidth() const
{
    return width() - 2 * kInset;
}

double StopsBar::xOf(double location) const
{
    return kInset + std::clamp(location, 0.0, 1.0) * barWidth();
}

double StopsBar::locationAt(double x) const
{
    // With width 216 the bar is 200 wide, and x 108 gives location 0.5; a zero-width bar maps
    // everything to 0.
    return barWidth() > 0 ? std::clamp((x - kInset) / barWidth(), 0.0, 1.0) : 0.0;
}

void StopsBar::changed()
{
    update();
    if (onChange)
        onChange();
}

} // namespace zorv
