/*
 * Puts content on a translucent rounded panel drawn in the palette's window colour with a faint
 * edge. Glass::surface moves the padding from the content's box layout to an inner container, so
 * the padding sits inside the panel. With no radius given, the radius is half the padded height:
 * margins of 6 and a height of 20 give 16.
 */
#include "ZorvApp/shell/Glass.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace zorv {

GlassSurface::GlassSurface(double cornerRadius, bool clear, QWidget* parent)
    : QWidget(parent), cornerRadius_(cornerRadius), clear_(clear)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the one-pixel pen inside the widget, and the radius is capped at
    // half the height.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(cornerRadius_, bounds.height() / 2);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(clear_ ? 0.55F : 0.9F);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.14F);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);
}

GlassSurface* Glass::surface(QWidget* content, std::optional<double> cornerRadius, bool clear)
{
    QMargins insets;
    if (auto* stack = qobject_cast<QBoxLayout*>(content->layout())) {
        insets = stack->contentsMargins();
        stack->setContentsMargins(0, 0, 0, 0);
    }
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
