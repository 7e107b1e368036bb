#include "ZorvApp/editor/AnnotationRenderer.h"

#include "ZorvApp/base/QtBridge.h"
#include "core/annotation/CanvasLimits.h"
#include "core/image/Redaction.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

QFont systemFont(double pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
    return { box.width(), std::max(box.height(), metrics.height()) };
}

void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour, QPointF topLeft)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QRectF(topLeft, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// The white rim round badges and bubbles: every shape stroked wide in white first, then filled.
void drawOutlined(QPainter& painter, const std::vector<QPainterPath>& shapes, const QColor& fill, double fontSize)
{
    const double rim = std::max(0.12 * fontSize, 2.0);
    QPen outline(Qt::white, 2 * rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath& shape : shapes)
        painter.strokePath(shape, outline);
    for (const QPainterPath& shape : shapes)
        painter.fillPath(shape, fill);
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.addPolygon(QPolygonF({ a, b, c }));
    path.closeSubpath();
    return path;
}

QPainterPath disc(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath pill(const QRectF& box, double radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return path;
}

void drawArrow(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double dx = a.end.x - a.start.x;
    const double dy = a.end.y - a.start.y;
    const double length = std::hypot(dx, dy);
    if (length <= 0.5)
        return;
    const double angle = std::atan2(dy, dx);
    const double head = std::min(a.lineWidth * 3.5 + 10, length);
    const QPointF tip = toQt(a.end);
    const QPointF wing1 = tip - head * QPointF(std::cos(angle - 0.5), std::sin(angle - 0.5));
    const QPointF wing2 = tip - head * QPointF(std::cos(angle + 0.5), std::sin(angle + 0.5));
    painter.drawLine(toQt(a.start), tip - 0.6 * head * QPointF(std::cos(angle), std::sin(angle)));
    QPainterPath path = triangle(tip, wing1, wing2);
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, colour);
}

void drawMarker(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double fs = a.fontSize;
    const QPointF centre = toQt(a.start);
    const double r = 0.75 * fs;
    std::vector<QPainterPath> shapes { disc(centre, r) };
    const double d = std::hypot(a.end.x - a.start.x, a.end.y - a.start.y);
    if (a.hasPointer() && r < d) {
        const QPointF n = QPointF(-(a.end.y - a.start.y), a.end.x - a.start.x) / std::max(d, 0.001) * (0.55 * r);
        shapes.push_back(triangle(centre + n, toQt(a.end), centre - n));
    }
    drawOutlined(painter, shapes, colour, fs);

    const QColor label = toQColor(AnnotationRenderer::labelColor(a.color));
    const QFont bold = systemFont(fs, QFont::Bold);
    const QString number = QString::number(a.number);
    const QSizeF numberSize = textSize(bold, number);
    drawText(painter, number, bold, label, centre - QPointF(numberSize.width() / 2, numberSize.height() / 2));

    if (a.text.empty())
        return;
    const QFont semibold = systemFont(fs, QFont::DemiBold);
    const QString note = QString::fromStdString(a.text);
    const QSizeF size = textSize(semibold, note);
    const double width = fs + size.width();
    const double height = 0.4 * fs + size.height();
    const double x = a.markerNoteOnLeft() ? centre.x() - r - 0.3 * fs - width : centre.x() + r + 0.3 * fs;
    const QRectF box(x, centre.y() - height / 2, width, height);
    drawOutlined(painter, { pill(box, height / 2) }, colour, fs);
    drawText(painter, note, semibold, label, box.topLeft() + QPointF(0.5 * fs, 0.2 * fs));
}

void drawCallout(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double fs = a.fontSize;
    const QFont semibold = systemFont(fs, QFont::DemiBold);
    const QString text = QString::fromStdString(a.text);
    const QSizeF size = textSize(semibold, text.isEmpty() ? QStringLiteral(" ") : text);
    const QRectF bubble(toQt(a.end), QSizeF(fs + size.width(), 0.4 * fs + size.height()));
    std::vector<QPainterPath> shapes { pill(bubble, bubble.height() / 2) };
    const QPointF m = bubble.center();
    const QPointF tip = toQt(a.start);
    const double distance = std::hypot(tip.x() - m.x(), tip.y() - m.y());
    if (!bubble.contains(tip) && distance >= 1) {
        const double t = std::min(0.4 * bubble.height(), 0.75 * fs * 0.55);
        const QPointF n = QPointF(-(tip.y() - m.y()), tip.x() - m.x()) / std::max(distance, 0.001) * t;
        shapes.push_back(triangle(m + n, tip, m - n));
    }
    drawOutlined(painter, shapes, colour, fs);
    drawText(painter, text, semibold, toQColor(AnnotationRenderer::labelColor(a.color)),
        bubble.topLeft() + QPointF(0.5 * fs, 0.2 * fs));
}

void drawMeasure(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double fs = a.fontSize;
    const double k = 0.45 * fs;
    const QPointF s = toQt(a.start);
    const QPointF e = toQt(a.end);
    const bool horizontal = std::abs(e.y() - s.y()) < std::abs(e.x() - s.x());
    QPainterPath path(s);
    path.lineTo(e);
    const QPointF tick = horizontal ? QPointF(0, k) : QPointF(k, 0);
    for (QPointF end : { s, e }) {
        path.moveTo(end - tick);
        path.lineTo(end + tick);
    }
    painter.strokePath(path, painter.pen());

    const QFont semibold = systemFont(fs, QFont::DemiBold);
    const QString label = QString::fromStdString(a.text);
    const QSizeF size = textSize(semibold, label);
    const double width = fs + size.width();
    const double height = 0.4 * fs + size.height();
    const QPointF origin = horizontal ? QPointF(std::min(s.x(), e.x()), s.y() - height - k - 0.3 * fs)
                                      : QPointF(s.x() + k + 0.4 * fs, std::min(s.y(), e.y()));
    const QRectF box(origin, QSizeF(width, height));
    painter.fillPath(pill(box, fs * 4 / 12), colour);
    drawText(painter, label, semibold, Qt::white, origin + QPointF(0.5 * fs, 0.2 * fs));
}

// Every spotlight at once: one dimming over the canvas with all the holes cut out of it.
void drawSpotlights(QPainter& painter, const std::vector<Annotation>& spots, const Rect& canvas)
{
    if (spots.empty())
        return;
    QPainterPath holes;
    holes.setFillRule(Qt::WindingFill);
    for (const Annotation& spot : spots) {
        const QRectF box = toQt(Rect::spanning(spot.start, spot.end));
        const double radius = std::min({ box.width() / 2, box.height() / 2, spot.fontSize / 3 });
        holes.addRoundedRect(box, radius, radius);
    }
    QPainterPath dimmed;
    dimmed.addRect(toQt(canvas));
    painter.save();
    painter.fillPath(dimmed.subtracted(holes.simplified()), QColor::fromRgbF(0, 0, 0, 0.55F));
    painter.restore();
}

} // namespace

RGBA AnnotationRenderer::labelColor(const RGBA& markColor)
{
    return markColor.prefersDarkText() ? RGBA { 0.11, 0.11, 0.118, 1 } : RGBA { 1, 1, 1, 1 };
}

const QImage& AnnotationRenderer::rgbaSource(const QImage& base)
{
    // RGBX rows carry an alpha byte of 255 by definition, so both read as straight RGBA.
    if (base.format() == QImage::Format_RGBA8888 || base.format() == QImage::Format_RGBX8888)
        return base;
    if (source_.isNull() || sourceKey_ != base.cacheKey()) {
        source_ = base.convertToFormat(QImage::Format_RGBA8888);
        sourceKey_ = base.cacheKey();
    }
    return source_;
}

const AnnotationRenderer::Patch* AnnotationRenderer::patch(const Annotation& mark, const QImage& base)
{
    const Rect b = mark.bounds();
    const double left = std::max(b.x, 0.0);
    const double top = std::max(b.y, 0.0);
    const double right = std::min(b.maxX(), static_cast<double>(base.width()));
    const double bottom = std::min(b.maxY(), static_cast<double>(base.height()));
    if (!(right > left) || !(bottom > top))
        return nullptr;
    const int x = static_cast<int>(std::floor(left));
    const int y = static_cast<int>(std::floor(top));
    const int width = static_cast<int>(std::ceil(right)) - x;
    const int height = static_cast<int>(std::ceil(bottom)) - y;
    if (width < 1 || height < 1)
        return nullptr;

    const bool blur = mark.kind == AnnotationKind::blur;
    const std::string key = mark.id.text() + (blur ? "-true-" : "-false-") + std::to_string(x) + "," + std::to_string(y)
        + "," + std::to_string(width) + "," + std::to_string(height);
    if (const auto found = patches_.find(key); found != patches_.end())
        return &found->second;

    const QImage& source = rgbaSource(base);
    if (source.isNull())
        return nullptr;
    const auto stride = static_cast<std::size_t>(source.bytesPerLine());
    const std::uint8_t* corner
        = source.constBits() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
    const double shorter = std::min(width, height);
    const QRectF clip(x, y, width, height);
    Patch made;
    if (blur) {
        const double sigma = std::min(std::max(shorter / 5, 16.0), 60.0);
        Redaction::Blurred blurred = Redaction::blurRegion(corner, stride, width, height, sigma);
        made = { wrapImage(std::move(blurred.pixels), false), clip, clip, true };
    } else {
        Redaction::Blocks blocks = Redaction::pixelate(corner, stride, width, height, std::max(shorter / 3, 24.0));
        const QRectF target(x + blocks.originX, y + blocks.originY, blocks.pixels.width * blocks.block,
            blocks.pixels.height * blocks.block);
        made = { wrapImage(std::move(blocks.pixels), false), target, clip, false };
    }
    if (made.image.isNull())
        return nullptr;
    return &patches_.emplace(key, std::move(made)).first->second;
}

void AnnotationRenderer::draw(QPainter& painter, const Annotation& mark, const QImage& base)
{
    const QColor colour = toQColor(mark.color);
    painter.save();
    painter.setPen(QPen(colour, mark.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const Rect bounds = mark.bounds();
    switch (mark.kind) {
    case AnnotationKind::arrow:
        drawArrow(painter, mark, colour);
        break;
    case AnnotationKind::line:
        if (mark.start == mark.end) {
            // A line has no minimum length: with coincident ends it is its round cap alone.
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(toQt(mark.start), mark.lineWidth / 2, mark.lineWidth / 2);
        } else {
            painter.drawLine(toQt(mark.start), toQt(mark.end));
        }
        break;
    case AnnotationKind::rectangle:
        painter.drawRect(toQt(bounds));
        break;
    case AnnotationKind::ellipse:
        painter.drawEllipse(toQt(bounds));
        break;
    case AnnotationKind::text:
        drawText(painter, QString::fromStdString(mark.text), systemFont(mark.fontSize, QFont::Bold), colour,
            toQt(mark.start));
        break;
    case AnnotationKind::counter: {
        const QPointF centre = toQt(mark.start);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(toQt(bounds));
        const QFont bold = systemFont(mark.fontSize, QFont::Bold);
        const QString number = QString::number(mark.number);
        const QSizeF size = textSize(bold, number);
        drawText(painter, number, bold, toQColor(labelColor(mark.color)),
            centre - QPointF(size.width() / 2, size.height() / 2));
        break;
    }
    case AnnotationKind::pixelate:
    case AnnotationKind::blur:
        if (const Patch* made = patch(mark, base)) {
            painter.setClipRect(made->clip, Qt::IntersectClip);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, made->smooth);
            painter.drawImage(made->target, made->image);
        }
        break;
    case AnnotationKind::marker:
        drawMarker(painter, mark, colour);
        break;
    case AnnotationKind::measure:
        drawMeasure(painter, mark, colour);
        break;
    case AnnotationKind::callout:
        drawCallout(painter, mark, colour);
        break;
    case AnnotationKind::spotlight:
        break;
    }
    painter.restore();
}

void AnnotationRenderer::drawItems(
    QPainter& painter, const std::vector<Annotation>& items, const QImage& base, const Rect& canvas)
{
    std::vector<Annotation> marks;
    marks.reserve(items.size());
    for (const Annotation& item : items)
        if (auto mark = CanvasLimits::drawable(item))
            marks.push_back(std::move(*mark));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Annotation& mark : marks)
        if (isRedaction(mark.kind))
            draw(painter, mark, base);
    std::vector<Annotation> spots;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(spots),
        [](const Annotation& mark) { return mark.kind == AnnotationKind::spotlight; });
    drawSpotlights(painter, spots, canvas);
    for (const Annotation& mark : marks)
        if (!isRedaction(mark.kind) && mark.kind != AnnotationKind::spotlight)
            draw(painter, mark, base);
    painter.restore();

    if (patches_.size() > maxCachedPatches)
        patches_.clear();
}

std::optional<QImage> AnnotationRenderer::flatten(
    const QImage& base, const std::vector<Annotation>& items, const Rect& canvas, const std::optional<RGBA>& background)
{
    if (!std::isfinite(canvas.x) || !std::isfinite(canvas.y))
        return std::nullopt;
    const double width = std::max(1.0, std::round(canvas.width));
    const double height = std::max(1.0, std::round(canvas.height));
    if (!CanvasLimits::allows(width, height))
        return std::nullopt;
    QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.translate(-canvas.x, -canvas.y);
    if (background)
        painter.fillRect(toQt(canvas), toQColor(*background));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, base.width(), base.height()), base);
    painter.restore();
    drawItems(painter, items, base, canvas);
    painter.end();
    return out;
}

} // namespace zorv
