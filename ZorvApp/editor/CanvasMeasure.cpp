// Edge measuring and the hover colour of the canvas.
#include "ZorvApp/editor/CanvasView.h"

#include "ZorvApp/editor/EditorSettings.h"
#include "ZorvApp/kit/Toast.h"
#include "core/image/EdgeMeasure.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>
#include <utility>
#include <vector>

namespace zorv {

namespace {

// Handed unchanged to EdgeMeasure::extent for both axes, so horizontal and vertical runs are found
// with the same tolerance.
constexpr int kMeasureTolerance = 18;
// Colour of the live measuring lines, end ticks and label backgrounds drawn over the canvas.
const QColor kGuide = QColor::fromRgbF(1, 0.231F, 0.188F, 1);

// Shared by the live overlay and the stamped annotation, so both show the same text; for example
// 42 becomes "42px".
QString measureLabel(int points)
{
    return QString::number(points) + QStringLiteral("px");
}

} // namespace

// The point is floored to the pixel it lies in, so (10.7, 3.2) samples pixel (10, 3) and (5, -0.2)
// floors to y = -1 and gives nullopt. Only that one pixel is copied and converted to RGBA8888
// premultiplied, so the bytes are always in R, G, B order whatever the source format.
std::optional<RGBA> CanvasView::pixelColor(Point image) const
{
    if (!std::isfinite(image.x) || !std::isfinite(image.y))
        return std::nullopt;
    const double x = std::floor(image.x);
    const double y = std::floor(image.y);
    if (x < 0 || y < 0 || x >= base_.image.width() || y >= base_.image.height())
        return std::nullopt;
    const QImage one = base_.image.copy(static_cast<int>(x), static_cast<int>(y), 1, 1)
                           .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (one.isNull())
        return std::nullopt;
    const uchar* px = one.constBits();
    // The reported colour is always opaque; the stored channel bytes are scaled from 0–255 to 0–1.
    return RGBA { px[0] / 255.0, px[1] / 255.0, px[2] / 255.0, 1 };
}

// The colour listener is told on every move, including nullopt when the point is off the image. A
// repaint is asked for only while measuring, because the measurement overlay is drawn from the
// hover point.
void CanvasView::hover(QPointF view)
{
    hoverPoint_ = imagePoint(view);
    // hoverPoint_ was just assigned, so dereferencing it is valid here.
    hoverColor_ = pixelColor(*hoverPoint_);
    if (onHoverColor)
        onHoverColor(hoverColor_);
    if (!measureAxes_.empty())
        update();
}

// Clearing both makes copyHoverColor do nothing and makes measurement return nullopt, so the
// overlay disappears until the pointer comes back.
void CanvasView::leaveEvent(QEvent* event)
{
    hoverPoint_.reset();
    hoverColor_.reset();
    if (onHoverColor)
        onHoverColor(std::nullopt);
    if (!measureAxes_.empty())
        update();
    QWidget::leaveEvent(event);
}

// Does nothing without a hovered colour. Otherwise the colour is formatted in the format chosen in
// EditorSettings, put on the clipboard and confirmed in a toast.
void CanvasView::copyHoverColor()
{
    if (!hoverColor_)
        return;
    const QString text = QString::fromStdString(hoverColor_->formatted(EditorSettings::colorFormat()));
    QGuiApplication::clipboard()->setText(text);
    Toast::show(QStringLiteral("Copied ") + text);
}

// Finds the run of similar pixels through the hovered pixel along one axis. Returns a segment in
// image pixels plus its length in points, or nullopt when nothing is hovered, the point is off the
// image or no run is found.
std::optional<CanvasView::Measurement> CanvasView::measurement(Axis axis)
{
    if (!hoverPoint_ || !std::isfinite(hoverPoint_->x) || !std::isfinite(hoverPoint_->y))
        return std::nullopt;
    const double fx = std::floor(hoverPoint_->x);
    const double fy = std::floor(hoverPoint_->y);
    const int width = base_.image.width();
    const int height = base_.image.height();
    if (fx < 0 || fy < 0 || fx >= width || fy >= height)
        return std::nullopt;
    // The whole image is converted once and kept in pixels_, so later hovers read bytes directly
    // at 4 bytes per pixel with red at offset 0.
    if (pixels_.isNull())
        pixels_ = base_.image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels_.isNull())
        return std::nullopt;
    const int x = static_cast<int>(fx);
    const int y = static_cast<int>(fy);
    // Alpha is ignored; only R, G and B are compared by EdgeMeasure.
    const auto sample = [this](int px, int py) {
        const uchar* p = pixels_.constScanLine(py) + 4 * px;
        return EdgeMeasure::Sample { p[0], p[1], p[2] };
    };
    Measurement out;
    std::optional<EdgeMeasure::Extent> run;
    if (axis == Axis::horizontal) {
        run = EdgeMeasure::extent(width, x, kMeasureTolerance, [&](int i) { return sample(i, y); });
        if (run) {
            // The segment runs from the left edge of the first pixel to the right edge of the
            // last, through the middle of the hovered row.
            out.from = { static_cast<double>(run->start), y + 0.5 };
            out.to = { run->end + 1.0, y + 0.5 };
        }
    } else {
        run = EdgeMeasure::extent(height, y, kMeasureTolerance, [&](int i) { return sample(x, i); });
        if (run) {
            out.from = { x + 0.5, static_cast<double>(run->start) };
            out.to = { x + 0.5, run->end + 1.0 };
        }
    }
    if (!run)
        return std::nullopt;
    // The pixel count becomes points: a run from 100 to 199 is 100 pixels, and at scale 2 that is
    // 50, labelled "50px".
    out.points = static_cast<int>(std::lround((run->end - run->start + 1) / base_.scale));
    return out;
}

// Each axis in measureAxes_ is measured afresh; lines and ticks go first, then the labels, then a
// hint pill when at least one measurement is shown. The painter is saved and restored, so none of
// these settings leak into the rest of paintEvent.
void CanvasView::drawMeasurements(QPainter& painter)
{
    if (measureAxes_.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    std::vector<std::pair<Axis, Measurement>> shown;
    for (Axis axis : measureAxes_)
        if (const std::optional<Measurement> m = measurement(axis))
            shown.emplace_back(axis, *m);
    const bool any = !shown.empty();
    // Lines first, so that no line crosses a label.
    painter.setPen(QPen(kGuide, 1.5));
    for (const auto& [axis, m] : shown) {
        const QPointF from = viewPoint(m.from);
        const QPointF to = viewPoint(m.to);
        painter.drawLine(from, to);
        // Ticks are perpendicular to their line and reach 5 view pixels to each side of each end.
        const QPointF tick = axis == Axis::horizontal ? QPointF(0, 5) : QPointF(5, 0);
        painter.drawLine(from - tick, from + tick);
        painter.drawLine(to - tick, to + tick);
    }
    std::optional<QRectF> acrossLabel;
    for (const auto& [axis, m] : shown) {
        const QPointF from = viewPoint(m.from);
        const QPointF to = viewPoint(m.to);
        const QString label = measureLabel(m.points);
        const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
        // A vertical line's label sits 10 px right of the line at its top end; a horizontal line's
        // label sits above its left end, clear of the line by 14 px. The box adds 12 px of width
        // and 6 px of height around the text.
        QRectF box(axis == Axis::vertical ? QPointF(from.x() + 10, std::min(from.y(), to.y()))
                                          : QPointF(std::min(from.x(), to.x()), from.y() - text.height() - 14),
            QSizeF(text.width() + 12, text.height() + 6));
        // Both labels near the top-left corner would cover each other: the vertical one then
        // goes to the bottom of its line.
        if (axis == Axis::vertical && acrossLabel && box.intersects(*acrossLabel))
            box.moveBottom(std::max(from.y(), to.y()));
        // The overlap check above only applies when the horizontal axis comes before the vertical
        // one in measureAxes_; in the other order acrossLabel is still empty.
        if (axis == Axis::horizontal)
            acrossLabel = box;
        painter.setPen(Qt::NoPen);
        painter.setBrush(kGuide);
        painter.drawRoundedRect(box, 3, 3);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(box.topLeft() + QPointF(6, 3), text), Qt::AlignLeft | Qt::AlignTop, label);
    }
    // Centred horizontally, with its bottom edge 12 px above the widget's bottom.
    if (any) {
        QFont hintFont = this->font();
        hintFont.setPixelSize(11);
        hintFont.setWeight(QFont::Medium);
        const QString hint = QStringLiteral("Click to stamp on image");
        const QFontMetricsF hintMetrics(hintFont);
        const QSizeF text(hintMetrics.horizontalAdvance(hint), hintMetrics.height());
        const QSizeF size(text.width() + 16, text.height() + 8);
        const QRectF box(QPointF((width() - size.width()) / 2, height() - text.height() - 20), size);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.7F));
        painter.drawRoundedRect(box, 6, 6);
        painter.setFont(hintFont);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(box.topLeft() + QPointF(8, 4), text), Qt::AlignLeft | Qt::AlignTop, hint);
    }
    painter.restore();
}

// Turns every current measurement into a measure annotation in one document_->add call, so nothing
// is added when the pointer is off the image. Line width and text size are given in points and
// multiplied by the scale to get image pixels: at scale 2 they become 3 and 24.
void CanvasView::stampMeasurements()
{
    std::vector<Annotation> stamps;
    const double s = base_.scale;
    for (Axis axis : measureAxes_)
        if (const std::optional<Measurement> m = measurement(axis))
            stamps.push_back(Annotation::make(Uuid::generate(), AnnotationKind::measure, m->from, m->to, RGBA::red,
                1.5 * s, 12 * s, measureLabel(m->points).toStdString(), 0));
    if (stamps.empty())
        return;
    document_->add(stamps);
    changed();
    update();
}

} // namespace zorv
