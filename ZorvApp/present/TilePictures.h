#pragma once

#include "core/background/BackgroundFill.h"
#include "core/background/BackgroundImageOptions.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QPainter;
class QThreadPool;
class QWidget;

namespace zorv {

// Background pictures for the small things of the sidebars: tiles, preset cards, the preview
// card. Gradients and colours cost nothing and are drawn at once; mesh gradients, shader stills
// and images are rendered on a worker pool and kept, and a stand-in is drawn until they are
// ready, so a pane full of them paints and scrolls without waiting. Main thread only.
class TilePictures : public QObject {
    Q_OBJECT
public:
    // No pool: the application's thumbnail pool, looked up at the first render. A picture that
    // couldn't be made is asked for again after `retryDelay`, twice as long each time after.
    explicit TilePictures(QThreadPool* pool = nullptr, QObject* parent = nullptr,
        std::chrono::milliseconds retryDelay = std::chrono::seconds(2));
    ~TilePictures() override;

    // The set every sidebar shares.
    static TilePictures& shared();

    // Draws `fill` over `rect` at the painter's pixel density. A costly picture not rendered yet
    // is asked for, a stand-in is drawn, and `view` is repainted when the picture arrives.
    void draw(const BackgroundFill& fill, const BackgroundImageOptions& options, const QRectF& rect, QPainter& painter,
        QWidget* view);

    // Whether drawing `fill` needs a render off the main thread.
    static bool isCostly(const BackgroundFill& fill);
    // The cache key of a costly picture; an image's key names its file as it is now (path,
    // modification time and size), so a replaced file or another desktop picture is drawn anew.
    static QString key(const BackgroundFill& fill, const BackgroundImageOptions& options, QSize pixels);
    // The picture's size in pixels for `rect` on a device of that density (at least 1 × 1).
    static QSize pixelSize(const QRectF& rect, double devicePixelRatio);

    // Renders still queued or running.
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    bool isCached(const QString& key) const { return cache_.contains(key); }
    // Forgets every kept picture.
    void clear() { cache_.clear(); }

    // Kept pictures, in bytes.
    static constexpr int kCacheBytes = 64 * 1024 * 1024;

    // The longest wait before a failed picture is asked for again.
    static constexpr int kMaxRetryDoublings = 5;

signals:
    // A render finished and its picture is kept.
    void pictureReady(const QString& key);
    // A render failed; it is asked for again later.
    void pictureFailed(const QString& key);

private:
    struct Link;
    void request(const QString& key, const BackgroundFill& fill, const BackgroundImageOptions& options, QSize pixels,
        QWidget* view);
    void finished(const QString& key, const QImage& image);
    QThreadPool& pool();

    struct Failure {
        int attempts = 0;
        bool due = false; // its wait is over: the next draw asks again
    };

    QThreadPool* pool_;
    std::shared_ptr<Link> link_;
    std::chrono::milliseconds retryDelay_;
    QCache<QString, QImage> cache_;
    QHash<QString, std::vector<QPointer<QWidget>>> pending_;
    QHash<QString, Failure> failures_;
};

} // namespace zorv
