#include "ZorvApp/history/QuickAccessThumbnail.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace zorv {
namespace {

constexpr double kCornerRadius = 12;
// Long enough for any drop target to fetch what was dropped.
constexpr int kKeepDragMs = 60000;

} // namespace

QuickAccessThumbnail::QuickAccessThumbnail(QImage image, QWidget* parent)
    : QWidget(parent)
    , image_(std::move(image))
{
    setCursor(Qt::OpenHandCursor);
    runDrag = [](QDrag* drag) { return drag->exec(Qt::CopyAction, Qt::CopyAction); };
}

void QuickAccessThumbnail::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    if (image_.isNull())
        return;
    // Proportionally, up or down, centred.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, image_);
}

void QuickAccessThumbnail::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    didDrag_ = false;
    pressed_ = true;
    pressAt_ = event->position();
}

void QuickAccessThumbnail::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || dragging_ || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    beginDrag();
}

void QuickAccessThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    if (!didDrag_ && onClick)
        onClick();
}

bool QuickAccessThumbnail::beginDrag()
{
    if (dragging_)
        return false;
    if (fileURL.isEmpty() && makeFile) {
        if (const std::optional<QString> made = makeFile())
            fileURL = *made;
    }
    if (fileURL.isEmpty())
        return false;
    didDrag_ = true;
    // Whatever follows the drag belongs to it, not to a click.
    pressed_ = false;
    dragging_ = true;

    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(fileURL) });
    drag->setMimeData(data);
    if (!image_.isNull()) {
        const QImage preview = image_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        drag->setPixmap(QPixmap::fromImage(preview));
        drag->setHotSpot(QPoint(preview.width() / 2, preview.height() / 2));
    }
    if (onDragStarted)
        onDragStarted();
    // The drag runs its own event loop; this widget may be asked to go away meanwhile, so
    // everything after it checks that it still exists.
    QPointer<QuickAccessThumbnail> self(this);
    QPointer<QDrag> running(drag);
    runDrag(drag);
    // The drop target asks for the data only after the drop, when the drag's own loop is over:
    // the drag (with its data) must outlive this widget and the moment, so the application
    // keeps it a while.
    if (running) {
        running->setParent(QCoreApplication::instance());
        QTimer::singleShot(kKeepDragMs, running.data(), &QObject::deleteLater);
    }
    if (!self)
        return true;
    dragging_ = false;
    if (onDragEnded)
        onDragEnded();
    return true;
}

} // namespace zorv
