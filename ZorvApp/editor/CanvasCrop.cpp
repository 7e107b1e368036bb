// Crop mode and padding of the canvas.
#include "ZorvApp/editor/CanvasView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// In view points, like every on-screen affordance.
constexpr double kCropHandleReach = 9;
// Side length, in view points, of each square handle drawn on the crop box.
constexpr double kCropHandleSize = 10;
// The smallest side CropGeometry::resize may leave when a handle is dragged.
constexpr double kMinCropPixels = 8;

} // namespace

// Any open text entry is made into a mark and the selection is cleared before cropping. The crop
// box starts as the current effective canvas, padding included, with no aspect lock.
void CanvasView::beginCrop()
{
    commitText();
    setSelectedIDs({});
    cropAspect_.reset();
    cropRect_ = effectiveCanvas();
    cropDrag_.reset();
    if (onCropStateChange)
        onCropStateChange(true);
}

void CanvasView::endCrop()
{
    cropRect_.reset();
    cropDrag_.reset();
    if (onCropStateChange)
        onCropStateChange(false);
}

void CanvasView::setCropRect(const std::optional<Rect>& rect)
{
    cropRect_ = rect;
    update();
}

// Rounds the box outward to whole pixels. For example, x 10.4 and width 20.2 become x 10 and right
// edge ceil(30.6) = 31, so width 21. The document is written only when the rounded box differs
// from the current canvas. A box equal to the full image is stored as no canvas at all. In every
// case the crop state ends and the tool returns to select.
void CanvasView::applyCrop()
{
    if (!cropRect_)
        return;
    const Rect r = *cropRect_;
    const double x = std::floor(r.x);
    const double y = std::floor(r.y);
    const Rect rounded { x, y, std::ceil(r.x + r.width) - x, std::ceil(r.y + r.height) - y };
    cropRect_.reset();
    cropDrag_.reset();
    if (rounded != effectiveCanvas()) {
        const Rect image { 0, 0, static_cast<double>(base_.image.width()), static_cast<double>(base_.image.height()) };
        document_->setCanvas(rounded == image ? std::nullopt : std::optional<Rect>(rounded));
        changed();
    }
    if (onCropStateChange)
        onCropStateChange(false);
    setTool(Tool::select);
}

// Does nothing unless a crop box exists. It leaves the canvas as it was.
void CanvasView::cancelCrop()
{
    if (!cropRect_)
        return;
    endCrop();
    setTool(Tool::select);
}

// Hit-tests each handle against a square of ±kCropHandleReach view points around it. The first
// handle in kAllCropHandles order wins, which matters when a small box brings handles close
// together.
std::optional<CropHandle> CanvasView::cropHandle(QPointF view) const
{
    if (!cropRect_)
        return std::nullopt;
    for (CropHandle handle : kAllCropHandles) {
        const QPointF at = viewPoint(CropGeometry::handlePoint(handle, *cropRect_));
        if (std::abs(at.x() - view.x()) <= kCropHandleReach && std::abs(at.y() - view.y()) <= kCropHandleReach)
            return handle;
    }
    return std::nullopt;
}

Point CanvasView::clampedToViewport(Point p) const
{
    // Each coordinate is clamped into viewport() on its own. This keeps new and dragged boxes from
    // starting or reaching outside it.
    const Rect v = viewport();
    return { std::clamp(p.x, v.x, v.maxX()), std::clamp(p.y, v.y, v.maxY()) };
}

// A double click inside the box applies it. Otherwise a handle takes priority over the inside, so
// a press near an edge resizes rather than moves. A press inside moves the box, and a press
// outside starts a new box from the clamped point.
void CanvasView::pressInCrop(QPointF view, Point at, bool doubleClick)
{
    if (!cropRect_)
        return;
    const bool inside = viewRect(*cropRect_).contains(view);
    if (doubleClick && inside) {
        applyCrop();
        return;
    }
    if (const std::optional<CropHandle> handle = cropHandle(view))
        cropDrag_ = ResizeBox { *cropRect_, *handle };
    else if (inside)
        cropDrag_ = MoveBox { *cropRect_, at };
    else
        cropDrag_ = NewBox { clampedToViewport(at) };
}

void CanvasView::dragCrop(Point to)
{
    // Clamped first, so every branch below works with a point inside the viewport.
    Point p = clampedToViewport(to);
    // After a release cropDrag_ is empty; a drag then only repaints.
    if (!cropDrag_) {
        update();
        return;
    }
    const Rect v = viewport();
    if (const auto* box = std::get_if<NewBox>(&*cropDrag_)) {
        const Point start = box->start;
        // With an aspect of 2 and the pointer 100 to the right of the start, the height becomes
        // 50. It is placed above or below the start, following the pointer's y.
        if (cropAspect_ && *cropAspect_ > 0) {
            // The width leads; the height follows on the side the pointer is.
            const double height = std::abs(p.x - start.x) / *cropAspect_;
            p.y = p.y < start.y ? start.y - height : start.y + height;
        }
        const double width = std::abs(start.x - p.x);
        const double height = std::abs(start.y - p.y);
        // A drag under one unit on either side keeps the previous box, so a plain click does not
        // wipe it out.
        if (width >= 1 && height >= 1)
            cropRect_ = Rect { std::min(start.x, p.x), std::min(start.y, p.y), width, height };
    } else if (const auto* move = std::get_if<MoveBox>(&*cropDrag_)) {
        const Rect o = move->original;
        // Keeps the moved box inside the viewport. For a viewport 0…100, a width of 30, an
        // original x of 50 and a drag of +40, the result is min(70, 90) = 70. A box wider than the
        // viewport is pinned to its left edge.
        const double x = std::min(std::max(v.x, v.maxX() - o.width), std::max(v.x, o.x + p.x - move->grab.x));
        const double y = std::min(std::max(v.y, v.maxY() - o.height), std::max(v.y, o.y + p.y - move->grab.y));
        cropRect_ = Rect { x, y, o.width, o.height };
    } else if (const auto* resize = std::get_if<ResizeBox>(&*cropDrag_)) {
        cropRect_ = CropGeometry::resize(resize->original, resize->handle, p, kMinCropPixels, cropAspect_);
    }
    update();
}

// Edge handles show a one-way resize cursor and corner handles show a crosshair. Inside the box
// the cursor is an open hand, and anywhere else a crosshair.
void CanvasView::updateCropCursor(QPointF view)
{
    if (const std::optional<CropHandle> handle = cropHandle(view)) {
        switch (*handle) {
        case CropHandle::top:
        case CropHandle::bottom:
            setCursor(Qt::SizeVerCursor);
            return;
        case CropHandle::left:
        case CropHandle::right:
            setCursor(Qt::SizeHorCursor);
            return;
        default:
            setCursor(Qt::CrossCursor);
            return;
        }
    }
    setCursor(cropRect_ && viewRect(*cropRect_).contains(view) ? Qt::OpenHandCursor : Qt::CrossCursor);
}

void CanvasView::drawCropOverlay(QPainter& painter, const Rect& rect)
{
    const QRectF r = viewRect(rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Odd-even filling of the widget rectangle plus the crop rectangle dims only the area outside
    // the crop.
    QPainterPath dim;
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(QWidget::rect()));
    dim.addRect(r);
    painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, 0.5F));

    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.6F), 0.5));
    // Rule-of-thirds guides at one third and two thirds of each side.
    for (int i = 1; i <= 2; ++i) {
        const double x = r.left() + r.width() * i / 3;
        const double y = r.top() + r.height() * i / 3;
        painter.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);

    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6F), 1));
    painter.setBrush(Qt::white);
    for (CropHandle handle : kAllCropHandles) {
        const QPointF centre = viewPoint(CropGeometry::handlePoint(handle, rect));
        const QPointF half(kCropHandleSize / 2, kCropHandleSize / 2);
        painter.drawRoundedRect(QRectF(centre - half, centre + half), 2, 2);
    }

    // The size is shown in image units, rounded, and not in view points.
    const QString label = QStringLiteral("%1 × %2").arg(std::lround(rect.width)).arg(std::lround(rect.height));
    drawLabelAbove(painter, r, label, 5);
    painter.restore();
}

// Points are converted to image units through base_.scale; at scale 2, 10 points add 20 on every
// side and 40 to each dimension. A negative value shrinks the canvas. A non-finite result leaves
// the document untouched.
void CanvasView::addPadding(double points)
{
    const double d = points * base_.scale;
    if (!std::isfinite(d))
        return;
    const Rect c = effectiveCanvas();
    document_->setCanvas(Rect { c.x - d, c.y - d, c.width + 2 * d, c.height + 2 * d });
    changed();
    update();
}

} // namespace zorv
