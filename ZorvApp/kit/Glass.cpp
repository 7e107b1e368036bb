/*
 * Paints a translucent rounded panel and, when that panel fills its top-level window, cuts the
 * window to the same shape. Glass::surface builds the chain surface, container, content, moving
 * the content's box-layout margins onto the container so the panel's fill reaches the edges.
 * shapeWindow runs on every resize and show: it clears the mask when the X11 session composites,
 * and otherwise masks the window to the rounded rectangle.
 */
#include "ZorvApp/kit/Glass.h"

#include "platform/x11/X11Session.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace zorv {

GlassSurface::GlassSurface(double cornerRadius, bool clear, QWidget* parent)
    : QWidget(parent)
    , cornerRadius_(cornerRadius)
    , clear_(clear)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-point inset puts the 1-point edge on pixel centres, so the stroke is not cut off at
    // the widget's bounds.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Caps the radius at half the height, so a 20-point radius on a 30-point panel draws with 15,
    // a capsule.
    const double radius = std::min(cornerRadius_, bounds.height() / 2);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(clear_ ? 0.55F : 0.9F);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.14F);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);
}

void GlassSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    shapeWindow();
}

void GlassSurface::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shapeWindow();
}

void GlassSurface::shapeWindow()
{
    QWidget* top = window();
    // Acts only when the surface exactly covers its window from the origin; a surface placed
    // inside a larger window leaves that window's shape alone.
    if (top == this || mapTo(top, QPoint(0, 0)) != QPoint(0, 0) || size() != top->size())
        return;
    if (X11Session::compositing()) {
        top->clearMask();
        return;
    }
    const double radius = std::min(cornerRadius_, height() / 2.0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    // The mask is a hard-edged polygon, so without compositing the corners are not antialiased.
    top->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

GlassSurface* Glass::surface(QWidget* content, std::optional<double> cornerRadius, bool clear)
{
    QMargins insets;
    if (auto* stack = qobject_cast<QBoxLayout*>(content->layout())) {
        insets = stack->contentsMargins();
        stack->setContentsMargins(0, 0, 0, 0);
    }
    // The default is half the padded height: margins of 6 top and bottom around a 28-point size
    // hint give (6 + 28 + 6) / 2 = 20.
    const double radius = cornerRadius.value_or((insets.top() + content->sizeHint().height() + insets.bottom()) / 2.0);

    auto* surface = new GlassSurface(radius, clear);
    auto* container = new QWidget(surface);
    auto* pin = new QVBoxLayout(container);
    pin->setContentsMargins(insets);
    pin->setSpacing(0);
    pin->addWidget(content);
    auto* outer = new QVBoxLayout(surface);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(container);
    surface->container_ = container;
    return surface;
}

} // namespace zorv
