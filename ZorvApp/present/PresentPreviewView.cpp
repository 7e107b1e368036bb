/*
 * Shows Present-mode renders made on a thread pool, deciding per change between a full render and
 * a fast half-size one. present() builds a request; submit() starts it at once or, while a render
 * runs, parks it in `waiting_`, where a newer request replaces an older one. start() renders on
 * the pool and posts the picture back through the shared Link; finished() shows it and starts
 * whatever waits. When fast renders are used, the full request stays in `latest_` and the
 * `settle_` timer submits it once changes pause.
 */
#include "ZorvApp/present/PresentPreviewView.h"

#include "ZorvApp/kit/CheckerPattern.h"
#include "ZorvApp/present/PresentationRenderer.h"

#include <QColorSpace>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zorv {

// What a render on a worker reaches the view through: cut when the view goes, so a late result
// is dropped instead of landing on a deleted widget.
struct PresentPreviewView::Link {
    // The worker holds this lock while posting its result, and the destructor takes it to clear
    // `view`, so no post begins after the view has started to go.
    std::mutex mutex;
    PresentPreviewView* view = nullptr;
};

PresentPreviewView::PresentPreviewView(QThreadPool& pool, QWidget* parent)
    : QWidget(parent)
    , pool_(pool)
    , link_(std::make_shared<Link>())
{
    link_->view = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    settle_.setSingleShot(true);
    settle_.setInterval(kPauseMs);
    // Fires `kPauseMs` after the last fast change and renders the full look that was kept for it.
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (latest_)
            submit(*latest_);
    });
}

PresentPreviewView::~PresentPreviewView()
{
    const std::lock_guard lock(link_->mutex);
    link_->view = nullptr;
}

void PresentPreviewView::setImage(const QImage& image)
{
    image_ = image;
    update();
    if (onZoomChange)
        onZoomChange();
}

void PresentPreviewView::present(Capture capture, Presentation presentation)
{
    Request request { std::move(capture), std::move(presentation) };
    // A change counts as part of a movement only if work is still running or owed and the previous
    // change came under 150 ms ago; changes at 0, 60 and 120 ms during a render are one movement,
    // and the first change after a rest never is.
    const bool moving = (running_ || settle_.isActive()) && sinceChange_.isValid() && sinceChange_.elapsed() < kPauseMs;
    sinceChange_.start();
    // With the last full render at 30 ms (≤ 40), every change renders in full; `lastFullMs_`
    // starts at 0, so the first renders are always full.
    if (!moving || lastFullMs_ <= fastAfterMs) {
        settle_.stop();
        latest_.reset();
        submit(std::move(request));
        return;
    }
    // The full request is kept before its capture is swapped, and each change restarts the timer,
    // so the full picture comes 150 ms after the last change.
    latest_ = request;
    settle_.start();
    request.capture = fastCopy(request.capture);
    request.fast = true;
    submit(std::move(request));
}

const Capture& PresentPreviewView::fastCopy(const Capture& capture)
{
    // The copy is remade only when the capture's cache key changes; a 3000×2000 capture gets a
    // longest side of 1500, giving a 1500×1000 copy.
    if (fastSource_ != capture.image.cacheKey() || fastCopy_.image.isNull()) {
        const int longer = std::max(capture.image.width(), capture.image.height());
        fastCopy_ = downscaled(capture, std::max(longer / 2, 1));
        fastSource_ = capture.image.cacheKey();
    }
    return fastCopy_;
}

void PresentPreviewView::submit(Request request)
{
    if (running_) {
        waiting_ = std::move(request);
        return;
    }
    start(std::move(request));
}

void PresentPreviewView::start(Request request)
{
    running_ = true;
    // The lambda holds its own reference to the Link, so the Link outlives the view while a render
    // is still out.
    pool_.start([link = link_, request = std::move(request)] {
        QElapsedTimer timer;
        timer.start();
        QImage picture;
        if (const auto rendered = PresentationRenderer::render(request.capture, request.presentation)) {
            picture = rendered->image;
            // A scale that isn't positive is taken as 1, so the picture's size in points stays
            // defined.
            picture.setDevicePixelRatio(rendered->scale > 0 ? rendered->scale : 1);
        } else {
            picture = request.capture.image;
            picture.setDevicePixelRatio(request.capture.scale > 0 ? request.capture.scale : 1);
        }
        const std::lock_guard lock(link->mutex);
        if (link->view) {
            PresentPreviewView* view = link->view;
            // Queued, so finished() runs on the view's thread, not the worker's.
            QMetaObject::invokeMethod(
                view,
                [view, picture = std::move(picture), fast = request.fast, elapsed = timer.elapsed()] {
                    view->finished(picture, fast, elapsed);
                },
                Qt::QueuedConnection);
        }
    });
}

void PresentPreviewView::finished(QImage image, bool fast, qint64 elapsedMs)
{
    running_ = false;
    // Only full renders are timed, since fast timings would hide how slow the full render is.
    if (!fast)
        lastFullMs_ = elapsedMs;
    setImage(image);
    // The parked request starts only after the finished picture is on screen, so each render's
    // result is shown in turn.
    if (waiting_) {
        Request next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    emit rendered();
}

double PresentPreviewView::fitScale(const QSizeF& size) const
{
    // Written as !(x > 0) so NaN sizes also fall back to 1.
    if (!(size.width() > 0) || !(size.height() > 0))
        return 1;
    const double width = this->width() - 2 * margin;
    const double height = this->height() - 2 * margin;
    if (width <= 0 || height <= 0)
        return 1;
    // Capped at 1, so pictures are never enlarged; in an 864×632 view the margins leave 800×568,
    // and a 1600×1000 picture gets min(0.5, 0.568, 1) = 0.5.
    return std::min({ width / size.width(), height / size.height(), 1.0 });
}

QRect PresentPreviewView::pictureRect() const
{
    if (image_.isNull())
        return {};
    const QSizeF size = image_.deviceIndependentSize();
    const double s = fitScale(size);
    const double w = std::round(s * size.width());
    const double h = std::round(s * size.height());
    const QPointF centre = QRectF(rect()).center();
    return QRect(static_cast<int>(std::round(centre.x() - w / 2)), static_cast<int>(std::round(centre.y() - h / 2)),
        static_cast<int>(w), static_cast<int>(h));
}

void PresentPreviewView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The checkerboard covers the whole exposed area, which is what the opaque-paint attribute set
    // in the constructor relies on.
    CheckerPattern::fill(painter, event->rect(), this);
    if (image_.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(pictureRect()), image_);
}

void PresentPreviewView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
    if (onZoomChange)
        onZoomChange();
}

Capture PresentPreviewView::downscaled(const Capture& capture, int maxPixels)
{
    const QImage& source = capture.image;
    // The floor of 1 keeps the division defined for a null image.
    const double longer = std::max({ source.width(), source.height(), 1 });
    const double factor = maxPixels / longer;
    // Returns the capture unchanged when it already fits or `maxPixels` isn't positive.
    if (factor >= 1 || source.isNull() || !(factor > 0))
        return capture;
    const int width = static_cast<int>(std::max(source.width() * factor, 1.0));
    const int height = static_cast<int>(std::max(source.height() * factor, 1.0));
    // Area averaging: a bilinear shrink of a large capture would alias its text.
    QImage smaller = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (smaller.isNull())
        return capture;
    smaller.setDevicePixelRatio(1);
    if (!smaller.colorSpace().isValid())
        smaller.setColorSpace(QColorSpace::SRgb);
    // The scale shrinks with the pixels: 3000 px at scale 2 is 1500 points, and at factor 0.5 it
    // becomes 1500 px at scale 1, still 1500 points.
    return Capture { std::move(smaller), capture.scale * factor, std::nullopt };
}

} // namespace zorv
