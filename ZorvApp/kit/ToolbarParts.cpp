/*
 * Draws the round colour swatch used in toolbars and read-outs, either as a widget or through a
 * static painter for views that draw their own. The widget keeps a fill and an optional radius,
 * repaints when either changes, and its paint event passes both, with the palette's text colour,
 * to that same painter.
 */
#include "ZorvApp/kit/ToolbarParts.h"

#include <QPainter>

#include <algorithm>

namespace zorv {

ColorDot::ColorDot(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    // Clicks and hovers pass through to the widget beneath, so the dot never takes input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ColorDot::setFill(const QColor& fill)
{
    // An equal fill skips the repaint.
    if (fill_ == fill)
        return;
    fill_ = fill;
    update();
}

void ColorDot::setCornerRadius(std::optional<double> radius)
{
    radius_ = radius;
    update();
}

double ColorDot::cornerRadius() const
{
    // With no radius set, it uses half the shorter side: an 18 × 18 dot gets 9, a full circle.
    return radius_.value_or(std::min(width(), height()) / 2.0);
}

QColor ColorDot::outlineColour(const QColor& label)
{
    QColor outline = label;
    outline.setAlphaF(static_cast<float>(kOutlineAlpha));
    return outline;
}

void ColorDot::paint(QPainter& painter, const QRectF& rect, const QColor& fill, double radius, const QColor& label)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
    }
    // The 1-point border sits inside the edge, as a layer border does.
    painter.setPen(QPen(outlineColour(label), 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius shrinks by the same half pixel so the stroke follows the fill's curve, and it
    // never goes below 0.
    const double innerRadius = std::max(0.0, radius - 0.5);
    painter.drawRoundedRect(inner, innerRadius, innerRadius);
    painter.restore();
}

void ColorDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), fill_, cornerRadius(), palette().color(QPalette::WindowText));
}

ColorDot* ToolbarParts::colorDot()
{
    return new ColorDot;
}

} // namespace zorv
