/*
 * Keeps costly background pictures keyed by content and pixel size. draw paints cheap fills
 * directly, paints a kept image, or paints a placeholder and calls request. request records the
 * waiting views in pending_ and starts one render per key on the pool. The worker posts its result
 * through the shared Link to finished on the main thread: a success goes into the byte-bounded
 * cache and repaints the waiting views, while a failure is recorded and becomes due again after a
 * doubling delay.
 */
#include "ZorvApp/present/TilePictures.h"

#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/PresentationRenderer.h"

#include <QPaintDevice>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zorv {

// What a render on a worker reaches its set through: cut when the set goes, so a late picture
// is dropped instead of landing on a deleted object.
struct TilePictures::Link {
    // Held by a worker while it posts and by the destructor while it clears pictures, so a post
    // never overlaps the deletion.
    std::mutex mutex;
    TilePictures* pictures = nullptr;
};

namespace {

QString imageKey(const BackgroundImage& image)
{
    // An abstract image is keyed by its index alone, and no file stamp is read for it.
    if (const auto* abstract = std::get_if<BackgroundImage::Abstract>(&image.value))
        return QStringLiteral("abstract:") + QString::number(abstract->index);
    // The desktop picture changes under the same case, a file may be replaced under its name:
    // the file as it is now is part of the key.
    const QString stamp = BackgroundImages::sourceStamp(image).value_or(QString());
    if (const auto* file = std::get_if<BackgroundImage::File>(&image.value))
        return QStringLiteral("file:") + QString::fromStdString(file->name) + QLatin1Char('|') + stamp;
    // Any other image is the desktop picture, keyed by its stamp only; a missing stamp counts as
    // empty.
    return QStringLiteral("wallpaper:") + stamp;
}

// The picture, or a null image when it couldn't be made (an image that can't be read now may
// be readable later; a stand-in drawn instead would be kept for the whole session).
QImage render(const BackgroundFill& fill, const BackgroundImageOptions& options, QSize pixels)
{
    // Images go through BackgroundImages, and an empty result becomes a null image that finished
    // treats as a failure.
    if (const auto* image = std::get_if<BackgroundImage>(&fill.value))
        return BackgroundImages::render(*image, pixels.width(), pixels.height(), options).value_or(QImage());
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    // A failed allocation gives a null image, which is passed on as a failure.
    if (picture.isNull())
        return picture;
    // Cleared first because a new QImage's pixels are uninitialised.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    PresentationRenderer::drawBackground(fill, options, QRectF(0, 0, pixels.width(), pixels.height()), painter);
    return picture;
}

} // namespace

TilePictures::TilePictures(QThreadPool* pool, QObject* parent, std::chrono::milliseconds retryDelay)
    : QObject(parent)
    , pool_(pool)
    , link_(std::make_shared<Link>())
    , retryDelay_(retryDelay)
    , cache_(kCacheBytes)
{
    link_->pictures = this;
}

TilePictures::~TilePictures()
{
    // Locking makes a worker that is posting finish first. A post already queued targets this
    // object as its context, so Qt drops it once the object is gone.
    const std::lock_guard lock(link_->mutex);
    link_->pictures = nullptr;
}

TilePictures& TilePictures::shared()
{
    // Created on first use and never deleted, so it outlives every sidebar widget.
    static TilePictures* pictures = new TilePictures;
    return *pictures;
}

QThreadPool& TilePictures::pool()
{
    // With no pool given, the application's thumbnail pool is looked up on each call.
    return pool_ ? *pool_ : WorkerPools::current().thumbnails();
}

bool TilePictures::isCostly(const BackgroundFill& fill)
{
    // Among gradients only mesh ones need a worker; images and shaders always do, and any other
    // fill is drawn at once.
    if (const auto* gradient = std::get_if<GradientFill>(&fill.value))
        return gradient->kind == GradientFill::Kind::mesh;
    return fill.isImage() || std::holds_alternative<ShaderBackground>(fill.value);
}

QSize TilePictures::pixelSize(const QRectF& rect, double devicePixelRatio)
{
    // A ratio that is not positive or not finite counts as 1. Each side is rounded and clamped to
    // 1–4096, so 100.3 points at ratio 2 gives 201 pixels.
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
    const auto side = [ratio](double points) {
        const double pixels = std::isfinite(points) ? std::round(points * ratio) : 1;
        return static_cast<int>(std::clamp(pixels, 1.0, 4096.0));
    };
    return { side(rect.width()), side(rect.height()) };
}

QString TilePictures::key(const BackgroundFill& fill, const BackgroundImageOptions& options, QSize pixels)
{
    // Shaders are keyed by their clamped settings, so two shaders that clamp alike share one
    // picture. Image options enter only for images, and any other fill gets the size suffix alone.
    QString what;
    if (const auto* gradient = std::get_if<GradientFill>(&fill.value))
        what = QStringLiteral("gradient:") + QString::fromStdString(gradient->toJson().dump());
    else if (const auto* shader = std::get_if<ShaderBackground>(&fill.value))
        what = QStringLiteral("shader:") + QString::fromStdString(shader->clamped().toJson().dump());
    else if (const auto* image = std::get_if<BackgroundImage>(&fill.value))
        what = imageKey(*image) + QStringLiteral("|") + QString::fromStdString(options.toJson().dump());
    return what + QStringLiteral("|%1x%2").arg(pixels.width()).arg(pixels.height());
}

void TilePictures::draw(const BackgroundFill& fill, const BackgroundImageOptions& options, const QRectF& rect,
    QPainter& painter, QWidget* view)
{
    if (rect.isEmpty())
        return;
    if (!isCostly(fill)) {
        BackgroundDrawing::draw(fill, options, rect, painter);
        return;
    }
    // A painter with no device counts as density 1.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QSize pixels = pixelSize(rect, ratio);
    const QString name = key(fill, options, pixels);
    // A hit is a picture made for this rect's device pixels, scaled into the rect with smooth
    // filtering.
    if (const QImage* picture = cache_.object(name); picture && !picture->isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(rect, *picture);
        painter.restore();
        return;
    }
    // Asks only when nothing is kept under this key and it has never failed or its wait is over.
    // While a render is running, request just adds the view.
    if (!cache_.contains(name)) {
        const auto failed = failures_.constFind(name);
        if (failed == failures_.cend() || failed->due)
            request(name, fill, options, pixels, view);
    }
    // The stand-in: a shader's own fallback gradient looks nearly like it; others a quiet grey.
    if (const auto* shader = std::get_if<ShaderBackground>(&fill.value))
        BackgroundDrawing::drawGradient(shader->fallback(), rect, painter, true);
    else
        painter.fillRect(rect, QColor(128, 128, 128, 40));
}

void TilePictures::request(
    const QString& name, const BackgroundFill& fill, const BackgroundImageOptions& options, QSize pixels, QWidget* view)
{
    auto found = pending_.find(name);
    if (found != pending_.end()) {
        // A view already waiting is not added again, so it gets one update per result.
        if (view
            && std::none_of(found->begin(), found->end(), [view](const QPointer<QWidget>& w) { return w == view; }))
            found->push_back(view);
        return;
    }
    std::vector<QPointer<QWidget>> waiting;
    if (view)
        waiting.push_back(view);
    // The entry exists before the render starts, so every draw made while it runs takes the branch
    // above instead of starting a duplicate.
    pending_.insert(name, std::move(waiting));
    // The worker holds copies of the fill, options and link, never this.
    pool().start([link = link_, name, fill, options, pixels] {
        const QImage picture = render(fill, options, pixels);
        const std::lock_guard lock(link->mutex);
        // Posting under the lock keeps the destructor from running between this check and the
        // post.
        if (TilePictures* pictures = link->pictures)
            QMetaObject::invokeMethod(
                pictures, [pictures, name, picture] { pictures->finished(name, picture); }, Qt::QueuedConnection);
    });
}

void TilePictures::finished(const QString& name, const QImage& image)
{
    // Taking the entry ends the pending state, so a later draw may ask for this key again.
    const std::vector<QPointer<QWidget>> waiting = pending_.take(name);
    if (image.isNull()) {
        // Not kept: asked for again once a wait is over (not on every redraw), the wait
        // doubling with each failure.
        Failure& failure = failures_[name];
        failure.due = false;
        // With the 2 s default the waits are 2, 4, 8, 16 and 32 s, then 64 s for every later
        // failure.
        const int doublings = std::min(failure.attempts++, kMaxRetryDoublings);
        // The timer uses this as its context, so it dies with the set. The lookup matters because
        // a success in the meantime removes the entry.
        QTimer::singleShot(retryDelay_ * (1 << doublings), this, [this, name, waiting] {
            const auto failed = failures_.find(name);
            if (failed == failures_.end())
                return;
            failed->due = true;
            for (const QPointer<QWidget>& view : waiting)
                if (view)
                    view->update();
        });
        emit pictureFailed(name);
        return;
    }
    // A success forgets earlier failures, so a later failure starts again at the shortest wait.
    failures_.remove(name);
    // The cost is the byte size clamped to 1..kCacheBytes, so even a single largest picture fits.
    // The cache owns the copy and evicts least-recently-used pictures past the budget.
    cache_.insert(
        name, new QImage(image), static_cast<int>(std::clamp<qsizetype>(image.sizeInBytes(), 1, kCacheBytes)));
    for (const QPointer<QWidget>& view : waiting)
        if (view)
            view->update();
    emit pictureReady(name);
}

} // namespace zorv
