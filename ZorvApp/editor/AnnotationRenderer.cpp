/*
 * Paints annotation marks through a QPainter in canvas coordinates. drawItems keeps the marks
 * CanvasLimits accepts and draws them in three passes: pixelate and blur, then one combined
 * spotlight dimming, then every other mark in list order. Each mark goes through draw, which picks
 * a helper by kind. Markers, callouts and measures share the pill, outline and text helpers, and
 * textPlacement reuses the same box computations so typed text lines up with drawn text. Pixelate
 * and blur patches come from a supplied lookup or are made from the base image and cached by key.
 * flatten and markerBadge create an image and paint into it through drawItems.
 */
#include "ZorvApp/editor/AnnotationRenderer.h"

#include "ZorvApp/base/QtBridge.h"
#include "core/annotation/CanvasLimits.h"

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
    // Rounded to whole pixels and never below 1, so a size of 0.3 still gives a 1-pixel font
    // instead of an invalid one.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

QSizeF textSize(const QFont& font, const QString& text)
{
    const QFontMetricsF metrics(font);
    // The huge box keeps the measurement from being limited by the box; the height is at least one
    // line, so empty text still measures one line tall.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop, text);
    return { box.width(), std::max(box.height(), metrics.height()) };
}

void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& colour, QPointF topLeft)
{
    painter.setFont(font);
    painter.setPen(colour);
    // Drawn in a huge, unclipped box from the top-left corner, matching how textSize measures, so
    // placement math and drawing agree.
    painter.drawText(QRectF(topLeft, QSizeF(1e6, 1e6)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

// The white rim round badges and bubbles: every shape stroked wide in white first, then filled.
void drawOutlined(QPainter& painter, const std::vector<QPainterPath>& shapes, const QColor& fill, double fontSize)
{
    // For example, font size 20 gives a 2.4 rim and font size 10 gives 2; the pen is twice the rim
    // because a stroke straddles the outline, and all strokes precede all fills so a rim never
    // cuts across a neighbouring shape.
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
    // Below half a unit the direction is meaningless, so nothing is drawn.
    if (length <= 0.5)
        return;
    const double angle = std::atan2(dy, dx);
    // A line width of 4 gives a 24-long head; the cap at the arrow's length keeps the head from
    // reaching past the start.
    const double head = std::min(a.lineWidth * 3.5 + 10, length);
    const QPointF tip = toQt(a.end);
    // Each wing lies head-length back from the tip, 0.5 radians to either side of the shaft.
    const QPointF wing1 = tip - head * QPointF(std::cos(angle - 0.5), std::sin(angle - 0.5));
    const QPointF wing2 = tip - head * QPointF(std::cos(angle + 0.5), std::sin(angle + 0.5));
    // The shaft stops inside the head, at 0.6 of its length, so its round cap is hidden under the
    // triangle and does not blunt the tip.
    painter.drawLine(toQt(a.start), tip - 0.6 * head * QPointF(std::cos(angle), std::sin(angle)));
    QPainterPath path = triangle(tip, wing1, wing2);
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, colour);
}

// The pill a marker's note sits in, beside its badge; as wide as an empty note when there is none.
QRectF markerNoteBox(const Annotation& a, const QFont& font)
{
    const double fs = a.fontSize;
    const QPointF centre = toQt(a.start);
    const double r = 0.75 * fs;
    const QSizeF size = textSize(font, QString::fromStdString(a.text));
    // The extra font size of width and 0.4 of height leave 0.5 and 0.2 font size of padding on
    // each side, which insideBox uses.
    const double width = fs + size.width();
    const double height = 0.4 * fs + size.height();
    // The badge radius is 0.75 font size and the pill starts 0.3 font size beyond it; at font size
    // 20 a right-side pill begins 21 past the centre.
    const double x = a.markerNoteOnLeft() ? centre.x() - r - 0.3 * fs - width : centre.x() + r + 0.3 * fs;
    return { x, centre.y() - height / 2, width, height };
}

QRectF calloutBubble(const Annotation& a, const QFont& font)
{
    const double fs = a.fontSize;
    const QString text = QString::fromStdString(a.text);
    // Only a callout being typed is empty: its bubble holds the entry's hint, which would not
    // show on a light picture in the label colour without it.
    const QSizeF size = textSize(font, text.isEmpty() ? AnnotationRenderer::calloutHint() : text);
    // The bubble's top-left corner is the end point; the start is where its tail points.
    return { toQt(a.end), QSizeF(fs + size.width(), 0.4 * fs + size.height()) };
}

// Where words start inside a note's pill or a callout's bubble.
QPointF insideBox(const QRectF& box, double fontSize)
{
    // Half of the extra width and height the boxes add, so the words sit evenly padded.
    return box.topLeft() + QPointF(0.5 * fontSize, 0.2 * fontSize);
}

void drawMarker(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double fs = a.fontSize;
    const QPointF centre = toQt(a.start);
    const double r = 0.75 * fs;
    std::vector<QPainterPath> shapes { disc(centre, r) };
    const double d = std::hypot(a.end.x - a.start.x, a.end.y - a.start.y);
    // A pointer is drawn only when the end lies outside the badge disc.
    if (a.hasPointer() && r < d) {
        // n is perpendicular to the start-to-end direction, 0.55 r long, so the tail's base spans
        // 1.1 r across the badge centre.
        const QPointF n = QPointF(-(a.end.y - a.start.y), a.end.x - a.start.x) / std::max(d, 0.001) * (0.55 * r);
        shapes.push_back(triangle(centre + n, toQt(a.end), centre - n));
    }
    drawOutlined(painter, shapes, colour, fs);

    const QColor label = toQColor(AnnotationRenderer::labelColor(a.color));
    const QFont bold = systemFont(fs, QFont::Bold);
    const QString number = QString::number(a.number);
    const QSizeF numberSize = textSize(bold, number);
    // Offset by half its measured size to centre the number on the badge.
    drawText(painter, number, bold, label, centre - QPointF(numberSize.width() / 2, numberSize.height() / 2));

    if (a.text.empty())
        return;
    const QFont semibold = systemFont(fs, QFont::DemiBold);
    const QRectF box = markerNoteBox(a, semibold);
    // A corner radius of half the height gives fully round ends.
    drawOutlined(painter, { pill(box, box.height() / 2) }, colour, fs);
    drawText(painter, QString::fromStdString(a.text), semibold, label, insideBox(box, fs));
}

void drawCallout(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double fs = a.fontSize;
    const QFont semibold = systemFont(fs, QFont::DemiBold);
    const QRectF bubble = calloutBubble(a, semibold);
    std::vector<QPainterPath> shapes { pill(bubble, bubble.height() / 2) };
    const QPointF m = bubble.center();
    const QPointF tip = toQt(a.start);
    const double distance = std::hypot(tip.x() - m.x(), tip.y() - m.y());
    // A tail is drawn only when the start lies outside the bubble and at least a point from its
    // centre.
    if (!bubble.contains(tip) && distance >= 1) {
        // The tail's half-width is the smaller of 0.4 of the bubble height and the badge tail's
        // 0.4125 font size; at font size 20 that cap is 8.25.
        const double t = std::min(0.4 * bubble.height(), 0.75 * fs * 0.55);
        const QPointF n = QPointF(-(tip.y() - m.y()), tip.x() - m.x()) / std::max(distance, 0.001) * t;
        shapes.push_back(triangle(m + n, tip, m - n));
    }
    drawOutlined(painter, shapes, colour, fs);
    drawText(painter, QString::fromStdString(a.text), semibold, toQColor(AnnotationRenderer::labelColor(a.color)),
        insideBox(bubble, fs));
}

void drawMeasure(QPainter& painter, const Annotation& a, const QColor& colour)
{
    const double fs = a.fontSize;
    const double k = 0.45 * fs;
    const QPointF s = toQt(a.start);
    const QPointF e = toQt(a.end);
    // Ties, including equal ends, count as vertical.
    const bool horizontal = std::abs(e.y() - s.y()) < std::abs(e.x() - s.x());
    QPainterPath path(s);
    path.lineTo(e);
    // Ticks cross the line's main direction, 0.45 font size to each side; at font size 20 each
    // tick is 18 long.
    const QPointF tick = horizontal ? QPointF(0, k) : QPointF(k, 0);
    for (QPointF end : { s, e }) {
        path.moveTo(end - tick);
        path.lineTo(end + tick);
    }
    // Stroked with the pen draw set, so the line and ticks share the mark's colour and width.
    painter.strokePath(path, painter.pen());

    const QFont semibold = systemFont(fs, QFont::DemiBold);
    const QString label = QString::fromStdString(a.text);
    const QSizeF size = textSize(semibold, label);
    const double width = fs + size.width();
    const double height = 0.4 * fs + size.height();
    // A horizontal label sits above the left end, clear of the ticks by 0.3 font size; a vertical
    // one sits right of the line, level with its upper end.
    const QPointF origin = horizontal ? QPointF(std::min(s.x(), e.x()), s.y() - height - k - 0.3 * fs)
                                      : QPointF(s.x() + k + 0.4 * fs, std::min(s.y(), e.y()));
    const QRectF box(origin, QSizeF(width, height));
    // Unlike marker notes, the label is always white on the mark's colour, and the pill has no
    // rim.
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
        // The corner radius is capped at half of each side so a small hole stays a valid rounded
        // rectangle.
        const double radius = std::min({ box.width() / 2, box.height() / 2, spot.fontSize / 3 });
        holes.addRoundedRect(box, radius, radius);
    }
    QPainterPath dimmed;
    dimmed.addRect(toQt(canvas));
    painter.save();
    // Simplifying merges overlapping holes into one outline, so two overlapping spotlights leave
    // one hole instead of re-dimming their shared part.
    painter.fillPath(dimmed.subtracted(holes.simplified()), QColor::fromRgbF(0, 0, 0, 0.55F));
    painter.restore();
}

} // namespace

std::optional<AnnotationRenderer::TextPlacement> AnnotationRenderer::textPlacement(const Annotation& mark)
{
    switch (mark.kind) {
    case AnnotationKind::text:
        // Plain text starts at the mark's start point.
        return TextPlacement { systemFont(mark.fontSize, QFont::Bold), toQt(mark.start) };
    case AnnotationKind::callout: {
        const QFont font = systemFont(mark.fontSize, QFont::DemiBold);
        return TextPlacement { font, insideBox(calloutBubble(mark, font), mark.fontSize) };
    }
    case AnnotationKind::marker: {
        const QFont font = systemFont(mark.fontSize, QFont::DemiBold);
        return TextPlacement { font, insideBox(markerNoteBox(mark, font), mark.fontSize) };
    }
    default:
        return std::nullopt;
    }
}

RGBA AnnotationRenderer::labelColor(const RGBA& markColor)
{
    // Dark grey on colours that prefer dark text, white otherwise.
    return markColor.prefersDarkText() ? RGBA { 0.11, 0.11, 0.118, 1 } : RGBA { 1, 1, 1, 1 };
}

QImage AnnotationRenderer::markerBadge(MarkerType type, std::int64_t number, int side, double devicePixelRatio)
{
    // In device pixels, at least 1; 24 points at ratio 2 give a 48-pixel square.
    const int pixels = std::max(1, static_cast<int>(std::lround(side * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // The badge's radius is 0.75 of its font size, and its white rim adds 0.12 of it, at least 2;
    // half a point more holds the rim's soft edge.
    const double room = side / 2.0 - 0.5;
    // The size satisfies both 0.75 f + 2 ≤ room and 0.87 f ≤ room. For side 32, room is 15.5,
    // giving min(18, 17.82) = 17.82; its radius of 13.36 plus a rim of 2.14 fills 15.5 exactly.
    const double fontSize = std::max(1.0, std::min((room - 2) / 0.75, room / 0.87));
    const Point centre { side / 2.0, side / 2.0 };
    const Annotation badge = Annotation::make(
        Uuid::generate(), AnnotationKind::marker, centre, std::nullopt, color(type), 0, fontSize, {}, number, type);
    QPainter painter(&image);
    // A temporary renderer and an empty base suffice, because a marker is not a redaction.
    AnnotationRenderer().drawItems(painter, { badge }, QImage(), Rect { 0, 0, double(side), double(side) });
    return image;
}

std::optional<RedactionPatch> AnnotationRenderer::patch(const Annotation& mark, const QImage& base)
{
    const std::optional<RedactionJob> job = RedactionJob::of(mark, base.size());
    // Marks with no redaction job draw nothing.
    if (!job)
        return std::nullopt;
    // The key includes the image's cache key, so a different or modified base misses the cache.
    const std::string key = job->key(base.cacheKey());
    if (const auto found = patches_.find(key); found != patches_.end())
        return found->second;
    std::optional<RedactionPatch> made = makeRedactionPatch(base, *job);
    // Failed patches are not cached and are tried again on the next pass.
    if (made)
        patches_.insert_or_assign(key, *made);
    return made;
}

void AnnotationRenderer::draw(
    QPainter& painter, const Annotation& mark, const QImage& base, const RedactionLookup& redactions)
{
    const QColor colour = toQColor(mark.color);
    painter.save();
    // Every stroked kind uses the mark's colour and width with round caps and joins.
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
    case AnnotationKind::text: {
        // Text kinds always get a placement, so dereferencing is sound here.
        const TextPlacement at = *textPlacement(mark);
        drawText(painter, QString::fromStdString(mark.text), at.font, colour, at.topLeft);
        break;
    }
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
        // A supplied lookup replaces this renderer's own patches and cache; the clip is
        // intersected so a patch cannot spill past its area.
        if (const std::optional<RedactionPatch> made = redactions ? redactions(mark) : patch(mark, base)) {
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
        // Spotlights are drawn together by drawItems, so a single mark draws nothing here.
        break;
    }
    painter.restore();
}

void AnnotationRenderer::drawItems(QPainter& painter, const std::vector<Annotation>& items, const QImage& base,
    const Rect& canvas, const RedactionLookup& redactions)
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
    // Redactions come first so that the spotlight dimming and later marks lie on top of them.
    for (const Annotation& mark : marks)
        if (isRedaction(mark.kind))
            draw(painter, mark, base, redactions);
    std::vector<Annotation> spots;
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(spots),
        [](const Annotation& mark) { return mark.kind == AnnotationKind::spotlight; });
    drawSpotlights(painter, spots, canvas);
    for (const Annotation& mark : marks)
        if (!isRedaction(mark.kind) && mark.kind != AnnotationKind::spotlight)
            draw(painter, mark, base, redactions);
    painter.restore();

    // The cache is cleared whole after the pass rather than trimmed, so 33 patches empty it.
    if (patches_.size() > maxCachedPatches)
        patches_.clear();
}

std::optional<QImage> AnnotationRenderer::flatten(
    const QImage& base, const std::vector<Annotation>& items, const Rect& canvas, const std::optional<RGBA>& background)
{
    // Only the origin is checked here; the size is rounded and tested against CanvasLimits below.
    if (!std::isfinite(canvas.x) || !std::isfinite(canvas.y))
        return std::nullopt;
    // For example, 800.4 × 0.2 becomes 800 × 1.
    const double width = std::max(1.0, std::round(canvas.width));
    const double height = std::max(1.0, std::round(canvas.height));
    if (!CanvasLimits::allows(width, height))
        return std::nullopt;
    QImage out(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    // A failed allocation gives a null image, reported as nothing.
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Shifts the canvas's top-left corner to pixel (0, 0), so a canvas that extends left or above
    // the base keeps that margin.
    painter.translate(-canvas.x, -canvas.y);
    if (background)
        painter.fillRect(toQt(canvas), toQColor(*background));
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The base sits at the canvas-space origin, at its own pixel size, beneath the
    // background-filled canvas.
    painter.drawImage(QRectF(0, 0, base.width(), base.height()), base);
    painter.restore();
    drawItems(painter, items, base, canvas);
    // Painting is ended before the image is returned.
    painter.end();
    return out;
}

} // namespace zorv
