/*
 * Draws the palette as a row of circles and maps pointer positions back to a swatch index.
 * `swatchRect` places each circle's square from fixed offsets, and `swatchAt` grows those squares
 * by `kHitGrowth` and scans them in order. Painting, clicks and tooltips all go through these two,
 * so changing `diameter` or `gap` moves drawing and hit-testing together. A click stores
 * `selectedIndex` itself before reporting through `onSelect`.
 */
#include "ZorvApp/editor/ColorSwatchRow.h"

#include "ZorvApp/base/QtBridge.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace zorv {
namespace {

// Offset of the first swatch's square from the widget's top-left corner, in points.
constexpr double kLeft = 3;
constexpr double kTop = 4;
// With the default gap of 8, growing each square by 4 makes neighbouring click areas meet exactly
// in the gap's middle. For example, swatch 0 covers x 3–21 and clicks on −1 to 25, and swatch 1
// covers 29–47 and clicks on 25 to 51.
constexpr double kHitGrowth = 4;

// The swatch is filled at full alpha, so a translucent palette colour still shows at full strength
// in the row.
QColor opaque(const RGBA& colour)
{
    QColor result = toQColor(colour);
    result.setAlphaF(1);
    return result;
}

} // namespace

ColorSwatchRow::ColorSwatchRow(QWidget* parent)
    : QWidget(parent)
    , colors(AnnotationPalette::colors())
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

QSize ColorSwatchRow::sizeHint() const
{
    const auto n = static_cast<double>(colors.size());
    // For example, 10 colours at diameter 18 and gap 8 give 180 + 72 + 6 = 258 points wide and 26
    // high. An empty palette still asks for 6 points.
    const double width = n > 0 ? n * diameter + (n - 1) * gap + 6 : 6;
    return { static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(diameter + 8)) };
}

QRectF ColorSwatchRow::swatchRect(int index) const
{
    // Swatch `index` starts at index × (diameter + gap) + kLeft. For example, index 2 starts at 2
    // × 26 + 3 = 55.
    return { index * (diameter + gap) + kLeft, kTop, diameter, diameter };
}

std::optional<int> ColorSwatchRow::swatchAt(QPointF point) const
{
    for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
        const QRectF area = swatchRect(i).adjusted(-kHitGrowth, -kHitGrowth, kHitGrowth, kHitGrowth);
        // Half-open, so neighbouring areas share no point.
        if (point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top()
            && point.y() < area.bottom())
            return i;
    }
    return std::nullopt;
}

void ColorSwatchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.25F);
    const QColor accent = palette().color(QPalette::Highlight);
    for (int i = 0; i < static_cast<int>(colors.size()); ++i) {
        const QRectF square = swatchRect(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(opaque(colors[static_cast<std::size_t>(i)].color));
        painter.drawEllipse(square);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(rim, 1));
        // The rim is inset half a point so the 1-point pen lies inside the filled circle's edge.
        painter.drawEllipse(square.adjusted(0.5, 0.5, -0.5, -0.5));
        if (selectedIndex == i) {
            painter.setPen(QPen(accent, 2));
            // The selection ring sits 3.5 points outside the swatch, leaving a gap between it and
            // the rim.
            painter.drawEllipse(square.adjusted(-3.5, -3.5, 3.5, 3.5));
        }
    }
}

void ColorSwatchRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const std::optional<int> hit = swatchAt(event->position());
    if (!hit)
        return;
    // The index is stored before `onSelect` runs, so a handler reading `selectedIndex` sees the
    // new choice. A press outside every click area changes nothing.
    selectedIndex = *hit;
    update();
    if (onSelect)
        onSelect(*hit);
}

bool ColorSwatchRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<int> hit = swatchAt(help->pos());
        if (hit)
            QToolTip::showText(help->globalPos(), QString::fromStdString(colors[static_cast<std::size_t>(*hit)].name),
                this, swatchRect(*hit).toAlignedRect());
        else
            QToolTip::hideText();
        // The tooltip event is consumed whether or not a swatch is hit. Passing the swatch's
        // rectangle makes the tip go away once the pointer leaves that square.
        return true;
    }
    return QWidget::event(event);
}

} // namespace zorv
