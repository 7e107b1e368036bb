#include "ZorvApp/capture/ScreenCaptureService.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/base/WorkerPools.h"
#include "platform/x11/X11ApplicationSync.h"

#include <QApplication>
#include <QObject>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace zorv {

QString CaptureError::text() const
{
    if (kind == Kind::noDisplay)
        return QStringLiteral("noDisplay");
    return QString::fromStdString(reason);
}

ScreenCaptureService& ScreenCaptureService::shared()
{
    static ScreenCaptureService service(makeDisplayCapture());
    return service;
}

ScreenCaptureService::ScreenCaptureService(std::unique_ptr<DisplayCapture> backend)
    : backend_(std::move(backend))
    , grabLock_(std::make_shared<std::mutex>())
    , context_(std::make_unique<QObject>())
{
}

ScreenCaptureService::~ScreenCaptureService() = default;

void ScreenCaptureService::setBackend(std::unique_ptr<DisplayCapture> backend)
{
    backend_ = std::move(backend);
}

ScreenCaptureService::AreaGrab ScreenCaptureService::areaGrabber() const
{
    return [backend = backend_, lock = grabLock_](const PixelRect& area) {
        const std::lock_guard<std::mutex> hold(*lock);
        return backend->grab(area);
    };
}

QRect ScreenCaptureService::pixelGeometry(const QScreen* screen)
{
    const QRect points = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    // Sides drop their fraction, as a screen's pixel size does.
    return { static_cast<int>(std::lround(points.x() * ratio)), static_cast<int>(std::lround(points.y() * ratio)),
             static_cast<int>(points.width() * ratio), static_cast<int>(points.height() * ratio) };
}

std::optional<DisplayInfo> ScreenCaptureService::displayFor(const QString& screenName, const QRect& pixelGeometry,
                                                            const std::vector<DisplayInfo>& displays)
{
    const std::string name = screenName.toStdString();
    for (const DisplayInfo& display : displays)
        if (!name.empty() && display.name == name)
            return display;
    for (const DisplayInfo& display : displays)
        if (display.bounds
            == PixelRect { pixelGeometry.x(), pixelGeometry.y(), pixelGeometry.width(), pixelGeometry.height() })
            return display;
    return std::nullopt;
}

QImage ScreenCaptureService::toImage(RgbaImage pixels)
{
    return wrapImage(std::move(pixels), true);
}

void ScreenCaptureService::captureDisplay(QScreen* screen, Completion done)
{
    if (!screen) {
        QTimer::singleShot(0, context_.get(),
                           [done = std::move(done)] { done(Unexpected(CaptureError { CaptureError::Kind::noDisplay, {} })); });
        return;
    }
    std::vector<QPointer<QWidget>> hidden;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isTransient(window)) {
            window->hide();
            hidden.emplace_back(window);
        }
    }
    const QString name = screen->name();
    const QRect geometry = pixelGeometry(screen);
    const double scale = screen->devicePixelRatio();
    if (hidden.empty()) {
        grab(name, geometry, scale, std::move(hidden), std::move(done));
        return;
    }
    syncApplicationDisplay();
    QTimer::singleShot(settleMilliseconds, context_.get(),
                       [this, name, geometry, scale, hidden = std::move(hidden), done = std::move(done)]() mutable {
                           grab(name, geometry, scale, std::move(hidden), std::move(done));
                       });
}

void ScreenCaptureService::grab(const QString& screenName, QRect geometry, double scale,
                                std::vector<QPointer<QWidget>> hidden, Completion done)
{
    QPointer<QObject> context(context_.get());
    std::shared_ptr<DisplayCapture> backend = backend_;
    std::shared_ptr<std::mutex> lock = grabLock_;
    WorkerPools::current().capture().start([=, hidden = std::move(hidden), done = std::move(done)]() mutable {
        std::unique_lock<std::mutex> hold(*lock);
        Expected<Capture, CaptureError> result = Unexpected(CaptureError { CaptureError::Kind::noDisplay, {} });
        auto displays = backend->displays();
        if (!displays) {
            result = Unexpected(CaptureError { CaptureError::Kind::failed, displays.error().reason });
        } else if (const auto display = displayFor(screenName, geometry, *displays)) {
            auto pixels = backend->grab(display->bounds);
            if (pixels)
                result = Capture { toImage(std::move(*pixels)), scale, std::nullopt };
            else
                result = Unexpected(CaptureError { CaptureError::Kind::failed, pixels.error().reason });
        }
        hold.unlock();
        QMetaObject::invokeMethod(
            context.data(),
            [hidden = std::move(hidden), done = std::move(done), result = std::move(result)]() mutable {
                for (const QPointer<QWidget>& window : hidden)
                    if (window)
                        window->show();
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

} // namespace zorv
