/*
 * Draws a live picture of a gradient fill with handles on it and turns mouse drags into edits of
 * that fill. The widget holds pointers to its owner's fill and selected-point index, writes
 * through them, and then calls onChange so the owner can refresh. The picture is rendered at
 * double resolution, clipped to a rounded rectangle inside a kMargin border, and overlaid by kind:
 * an angle line with a knob for linear, a centre knob for radial, and one knob per mesh point. A
 * press catches a mesh knob or sets the angle or centre at once, moves continue the edit, and a
 * release lets go of the caught knob.
 */
#include "ZorvApp/gradients/GradientPreview.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/present/BackgroundDrawing.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <optional>

namespace zorv {

namespace {

// A coloured knob gets a shadow disc under it; a hollow knob only gets a shadow ring. Both get a
// rim, white normally and in the accent colour, one pixel thicker, when selected.
void drawKnob(QPainter& painter, QPointF center, std::optional<RGBA> color, bool selected, const QColor& accent)
{
    const double radius = GradientPreview::kKnobSize / 2;
    // A hollow knob lets the gradient show through, so its shadow is only a ring.
    if (color) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 89));
        painter.drawEllipse(center + QPointF(0, 1), radius + 0.5, radius + 0.5);
        painter.setBrush(toQColor(*color));
        painter.drawEllipse(center, radius, radius);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 89), 3));
        painter.drawEllipse(center + QPointF(0, 1), radius - 1, radius - 1);
    }
    // The rim is inset by half its width, so its outer edge stays at the knob's radius.
    const double line = selected ? 3 : 2;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected ? accent : QColor(Qt::white), line));
    painter.drawEllipse(center, radius - line / 2, radius - line / 2);
}

} // namespace

GradientPreview::GradientPreview(GradientFill* fill, int* selectedPoint, QSize size, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , selectedPoint_(selectedPoint)
    , pictureSize_(size)
{
    // The widget is the picture plus kMargin on each side.
    setFixedSize(size.grownBy(QMargins(kMargin, kMargin, kMargin, kMargin)));
    setAccessibleName(QStringLiteral("Gradient preview"));
}

QImage GradientPreview::render(const GradientFill& fill, QSize size)
{
    if (size.isEmpty())
        return {};
    // Rendered at twice the pixel size and tagged with a device pixel ratio of 2, so it keeps the
    // logical size while drawing sharply on high-density screens.
    QImage image(size.width() * 2, size.height() * 2, QImage::Format_ARGB32_Premultiplied);
    // If allocation fails, the null image is treated like an empty size.
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        // Scoped so the painter finishes before the ratio is set and the image is returned.
        QPainter painter(&image);
        BackgroundDrawing::drawGradient(fill, QRectF(0, 0, image.width(), image.height()), painter, true);
    }
    image.setDevicePixelRatio(2);
    return image;
}

void GradientPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // All overlay coordinates below are in picture space; the margin lies outside it.
    painter.translate(kMargin, kMargin);
    const QRectF bounds(QPointF(0, 0), QSizeF(pictureSize_));
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    // Rendered anew on every paint. A null image leaves only the border.
    const QImage picture = render(*fill_, pictureSize_);
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        painter.drawImage(bounds, picture);
        painter.restore();
    }
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.15);
    painter.setPen(QPen(border, 1));
    // Inset by half a pixel so the 1-pixel border falls on whole pixels.
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const double w = pictureSize_.width();
    const double h = pictureSize_.height();
    const QColor accent = palette().color(QPalette::Highlight);
    switch (fill_->kind) {
    case GradientFill::Kind::linear: {
        const QPointF c(w / 2, h / 2);
        // The handle is 38% of the shorter side, about 106 for a 280-high picture. Because y
        // points down, 90° points straight down.
        const double r = std::min(w, h) * 0.38;
        // An angle written by another program may be anything; draw such a one as 0.
        const double theta = std::isfinite(fill_->angle) ? fill_->angle * std::numbers::pi / 180 : 0;
        const QPointF e(c.x() + std::cos(theta) * r, c.y() + std::sin(theta) * r);
        painter.setPen(QPen(QColor(0, 0, 0, 102), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c, e);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(c, e);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(c, 3, 3);
        drawKnob(painter, e, std::nullopt, false, accent);
        break;
    }
    case GradientFill::Kind::radial:
        // The centre is stored as 0–1 fractions of the picture, so (0.5, 0.5) lands at (220, 140)
        // in a 440×280 picture.
        drawKnob(painter, QPointF(fill_->center.x * w, fill_->center.y * h), std::nullopt, false, accent);
        break;
    case GradientFill::Kind::mesh:
        if (fill_->mesh) {
            const GradientMesh& mesh = *fill_->mesh;
            for (std::size_t i = 0; i < mesh.points.size(); ++i) {
                // A mesh short of colours (written elsewhere) shows hollow knobs for the rest.
                const std::optional<RGBA> color
                    = i < mesh.colors.size() ? std::optional<RGBA>(mesh.colors[i]) : std::nullopt;
                drawKnob(painter, QPointF(mesh.points[i].x * w, mesh.points[i].y * h), color,
                    static_cast<int>(i) == *selectedPoint_, accent);
            }
        }
        break;
    }
}

// Returns the index of the mesh point within half a knob plus kKnobSlop of the location, or -1
// when there is no mesh or no hit.
int GradientPreview::knobAt(QPointF location) const
{
    if (!fill_->mesh)
        return -1;
    const auto& points = fill_->mesh->points;
    const double reach = kKnobSize / 2 + kKnobSlop;
    // The last knob is drawn on top, so it wins.
    for (int i = static_cast<int>(points.size()) - 1; i >= 0; --i) {
        const QPointF center(points[i].x * pictureSize_.width(), points[i].y * pictureSize_.height());
        if (std::hypot(location.x() - center.x(), location.y() - center.y()) <= reach)
            return i;
    }
    return -1;
}

void GradientPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Only mesh drags need a caught knob. The other kinds act on the press itself, so a single
    // click sets the angle or centre.
    draggedKnob_ = fill_->kind == GradientFill::Kind::mesh ? knobAt(event->position() - QPointF(kMargin, kMargin)) : -1;
    dragged(event->position() - QPointF(kMargin, kMargin), event->modifiers());
}

void GradientPreview::mouseMoveEvent(QMouseEvent* event)
{
    // During a move, buttons() reports the buttons being held, which button() does not.
    if (event->buttons() & Qt::LeftButton)
        dragged(event->position() - QPointF(kMargin, kMargin), event->modifiers());
}

void GradientPreview::mouseReleaseEvent(QMouseEvent*)
{
    // Drops the caught knob, so the next drag has to catch one again.
    draggedKnob_ = -1;
}

void GradientPreview::dragged(QPointF location, Qt::KeyboardModifiers modifiers)
{
    const double w = pictureSize_.width();
    const double h = pictureSize_.height();
    switch (fill_->kind) {
    case GradientFill::Kind::linear: {
        // Angle of the pointer around the picture's centre in degrees, brought into 0–360. A point
        // straight below the centre gives 90; with Shift, 52 snaps to 45.
        double a = std::atan2(location.y() - h * 0.5, location.x() - w * 0.5) * 180 / std::numbers::pi;
        if (a < 0)
            a += 360;
        if (modifiers & Qt::ShiftModifier)
            a = std::round(a / 15) * 15;
        // fmod turns the 360 that rounding can produce, from 359.6 for example, back into 0.
        fill_->angle = std::fmod(std::round(a), 360.0);
        break;
    }
    case GradientFill::Kind::radial:
        // Clamped so the centre stays inside the picture even when the drag leaves it.
        fill_->center = Point { std::clamp(location.x() / w, 0.0, 1.0), std::clamp(location.y() / h, 0.0, 1.0) };
        break;
    case GradientFill::Kind::mesh:
        // Only a caught knob moves; the picture itself ignores drags.
        if (draggedKnob_ < 0)
            return;
        *selectedPoint_ = draggedKnob_;
        // The point goes to GradientMesh::move as picture fractions, unclamped here.
        if (fill_->mesh)
            fill_->mesh->move(draggedKnob_, Point { location.x() / w, location.y() / h });
        break;
    }
    // Repaints itself, then lets the owner refresh its other controls.
    update();
    if (onChange)
        onChange();
}

} // namespace zorv
