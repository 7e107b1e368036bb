/*
 * Hosts a canvas in a scroll area over a checkerboard document, sizing the document and placing
 * the canvas from ZoomLadder's layout for the current scale. The mode is either Fit, whose scale
 * is recomputed from the viewport size, or a fixed Factor. Zoom buttons, Ctrl+wheel and native
 * pinch gestures all end in setMode, which keeps the point at the middle of the view in the middle
 * across the change. onZoomChange is called after each scale change.
 */
#include "ZorvApp/editor/ZoomView.h"

#include "ZorvApp/editor/CanvasView.h"
#include "ZorvApp/kit/CheckerPattern.h"
#include "core/editor/ZoomLadder.h"

#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace zorv {

namespace {

// The checkerboard around the canvas, and behind its transparent pixels.
class DocumentView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // Paints only the dirty rectangle of the checkerboard.
        CheckerPattern::fill(painter, event->rect(), this);
    }
};

// One notch of a mouse wheel with Ctrl held zooms like a pinch of this much.
constexpr double kWheelNotchMagnification = 0.1;

} // namespace

ZoomView::ZoomView(CanvasView* canvas, QSizeF viewportPoints, QWidget* parent)
    : QScrollArea(parent)
    , canvas_(canvas)
    , document_(new DocumentView)
    , viewportPoints_(viewportPoints)
{
    setFrameShape(QFrame::NoFrame);
    // The document keeps the size relayout gives it, which is what makes the scroll bars appear.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The canvas is positioned inside the document, so it scrolls with it.
    canvas_->setParent(document_);
    setWidget(document_);
    relayout();
}

double ZoomView::scale() const
{
    // A Factor gives its own value; Fit depends on the viewport, so it changes as the window
    // resizes.
    if (const auto* factor = std::get_if<Factor>(&mode_))
        return factor->value;
    const QSize visible = viewport()->size();
    return ZoomLadder::fit(visible.width(), visible.height(), viewportPoints_.width(), viewportPoints_.height());
}

void ZoomView::relayout()
{
    const QSize visible = viewport()->size();
    const ZoomLadder::Layout layout = ZoomLadder::layout(
        scale(), visible.width(), visible.height(), viewportPoints_.width(), viewportPoints_.height());
    const QSize documentSize(static_cast<int>(layout.documentWidth), static_cast<int>(layout.documentHeight));
    // Resized only on a real change, to avoid a needless resize and layout pass.
    if (document_->size() != documentSize)
        document_->resize(documentSize);
    canvas_->setGeometry(static_cast<int>(layout.canvasX), static_cast<int>(layout.canvasY),
        static_cast<int>(layout.canvasWidth), static_cast<int>(layout.canvasHeight));
}

void ZoomView::setMode(const Mode& mode)
{
    const QSize visible = viewport()->size();
    const QSize before = document_->size();
    // Position of the view's middle as a fraction of the document. Example: scroll 100, view 400
    // wide, document 1000 wide gives (100 + 200) / 1000 = 0.3. An empty document takes 0.5.
    const double cx
        = before.width() > 0 ? (horizontalScrollBar()->value() + visible.width() / 2.0) / before.width() : 0.5;
    const double cy
        = before.height() > 0 ? (verticalScrollBar()->value() + visible.height() / 2.0) / before.height() : 0.5;
    mode_ = mode;
    // Must come before reading `after`; the new document size decides the scroll that re-centres
    // that fraction.
    relayout();
    const QSize after = document_->size();
    const auto scroll
        = ZoomLadder::centredScroll(cx, cy, after.width(), after.height(), visible.width(), visible.height());
    horizontalScrollBar()->setValue(static_cast<int>(std::lround(scroll[0])));
    verticalScrollBar()->setValue(static_cast<int>(std::lround(scroll[1])));
    if (onZoomChange)
        onZoomChange();
}

void ZoomView::zoomIn()
{
    setMode(Factor { ZoomLadder::stepIn(scale()) });
}

void ZoomView::zoomOut()
{
    setMode(Factor { ZoomLadder::stepOut(scale()) });
}

void ZoomView::magnify(double magnification)
{
    setMode(Factor { ZoomLadder::pinch(scale(), magnification) });
}

void ZoomView::setViewportPoints(QSizeF points)
{
    if (points == viewportPoints_)
        return;
    viewportPoints_ = points;
    relayout();
    if (onZoomChange)
        onZoomChange();
}

void ZoomView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
    // Only Fit's scale follows the window size, so only then does a resize change the zoom.
    if (std::holds_alternative<Fit>(mode_) && onZoomChange)
        onZoomChange();
}

bool ZoomView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture's value is its change since the previous event, as magnify expects.
            magnify(gesture->value());
            return true;
        }
    }
    return QScrollArea::event(event);
}

void ZoomView::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // A standard wheel notch is 120 units; 240 gives 2 notches and so magnify(0.2).
        const double notches = event->angleDelta().y() / 120.0;
        if (notches != 0)
            magnify(notches * kWheelNotchMagnification);
        // Accepted even with no vertical delta, so a Ctrl+wheel never reaches the scroll area.
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

} // namespace zorv
