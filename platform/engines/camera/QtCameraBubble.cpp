/*
 * Shows the default camera's picture in a small frameless, always-on-top round window that can be
 * dragged. show first tears down any earlier session, opens the camera and routes its frames
 * through a capture session into a video sink. It then builds the panel: a BubbleFrame holding a
 * BubbleView inset by kRing, wrapped in the host's glass ring. Each sink frame is turned into an
 * image and painted mirrored inside the circle. hide, also run by the destructor, closes the panel
 * and stops and frees the camera, session and sink.
 */
#include "platform/engines/camera/QtCameraBubble.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// The camera picture, mirrored like a looking glass, filling a circle; dragging it moves its
// window.
class BubbleView : public QWidget {
public:
    explicit BubbleView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        // The paint leaves the corners outside the circle untouched, so Qt must not treat the
        // widget as painting every pixel.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    void setFrame(QImage frame)
    {
        frame_ = std::move(frame);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        painter.setClipPath(circle);
        painter.fillRect(rect(), QColor(28, 28, 30));
        if (frame_.isNull())
            return;
        // Aspect fill: the shorter side of the picture spans the circle.
        const double scale = std::max(width() / double(frame_.width()), height() / double(frame_.height()));
        // Example: a 640×480 picture in a 200×200 view gives scale max(0.3125, 0.4167) = 0.4167,
        // drawn 266.7×200, shifted −33.3 horizontally so the excess is cropped evenly on both
        // sides.
        const QSizeF drawn(frame_.width() * scale, frame_.height() * scale);
        const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
        // Mirrors about the view's vertical centre: translating by the width and then scaling x by
        // −1 maps the centred target onto itself, flipped.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
        painter.drawImage(target, frame_);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Offset of the press from the window's top-left, so a drag keeps the same point of the
        // window under the cursor.
        grab_ = event->globalPosition().toPoint() - window()->pos();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            window()->move(event->globalPosition().toPoint() - grab_);
    }

private:
    QImage frame_;
    QPoint grab_;
};

// The outer view: takes presses on the glass ring too, and forwards drags to the window.
class BubbleFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The same drag as BubbleView's, for presses landing on the margin outside the inner view.
    void mousePressEvent(QMouseEvent* event) override { grab_ = event->globalPosition().toPoint() - window()->pos(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            window()->move(event->globalPosition().toPoint() - grab_);
    }

private:
    QPoint grab_;
};

} // namespace

QtCameraBubble::QtCameraBubble(CameraEngine::Host& host)
    : host_(host)
{
}

QtCameraBubble::~QtCameraBubble()
{
    hide();
}

bool QtCameraBubble::show(const QRect& frame)
{
    // Tears down any earlier camera and panel first, so repeated calls never leave two running.
    hide();
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull())
        return false;
    auto camera = std::make_unique<QCamera>(device);
    // A camera that failed at construction is logged and dropped; nothing else exists yet, so
    // there is nothing to undo.
    if (camera->error() != QCamera::NoError) {
        host_.log("camera unavailable: " + camera->errorString().toStdString());
        return false;
    }
    session_ = std::make_unique<QMediaCaptureSession>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera.get());
    session_->setVideoSink(sink_.get());
    camera_ = std::move(camera);

    auto* panel = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus);
    // Qt deletes the panel, and with it its layout and views, once it is closed; panel_ is a
    // QPointer, so it clears then.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setWindowTitle(QStringLiteral("Webcam"));

    auto* outer = new BubbleFrame;
    auto* stack = new QVBoxLayout(outer);
    stack->setContentsMargins(kRing, kRing, kRing, kRing);
    auto* view = new BubbleView;
    stack->addWidget(view);
    // The glass ring; without a compositor the surface cuts the window to its circle.
    QWidget* surface = host_.glassRing(outer, frame.width() / 2.0);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
    panel->setGeometry(frame);

    // The view dies with the panel, possibly while the sink still delivers frames, so the lambda
    // checks a guarded pointer before painting.
    QPointer<BubbleView> target(view);
    connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [target](const QVideoFrame& picture) {
        if (target)
            target->setFrame(picture.toImage());
    });
    // Errors while running are only logged; the bubble stays up, and isRunning reports whether the
    // camera is still active.
    connect(camera_.get(), &QCamera::errorOccurred, this,
        [this](QCamera::Error, const QString& why) { host_.log("camera stopped: " + why.toStdString()); });
    // Recordings keep the bubble while leaving our other windows out.
    host_.markBubbleWindow(static_cast<std::uint32_t>(panel->winId()));
    panel->show();
    panel->raise();
    panel_ = panel;
    // Starting is asynchronous in the camera backend; the picture appears when frames arrive.
    camera_->start();
    return true;
}

void QtCameraBubble::hide()
{
    // Each step checks or resets its member, so a second call, as the destructor makes after hide,
    // does nothing more.
    if (panel_)
        panel_->close();
    panel_ = nullptr;
    if (camera_)
        camera_->stop();
    if (session_)
        session_->setCamera(nullptr);
    sink_.reset();
    session_.reset();
    camera_.reset();
}

bool QtCameraBubble::isRunning() const
{
    // True only once the asynchronous start has made the camera active; false before show, after
    // hide, or once the camera stops.
    return camera_ && camera_->isActive();
}

} // namespace zorv
