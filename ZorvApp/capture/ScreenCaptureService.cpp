/*
 * Whole screens are captured on a capture worker through one backend, and every backend call is
 * serialised on the shared grabLock_. captureDisplay takes one of three paths. If the backend
 * filters windows, it grabs at once and leaves our transient windows out by id. If no transient
 * window is visible, it also grabs at once. Otherwise it first pictures the areas those windows
 * cover, then hides them on the main thread, and the grab waits until those areas are drawn again.
 * grab posts its result back through context_, where the hidden windows are shown, the release
 * timer restarts and done runs. The pixel memory of each picture returns to spare_ when the image
 * is freed, and the next grab writes over it until releaseMemory lets it go.
 */
#include "ZorvApp/capture/ScreenCaptureService.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/ScreenPixels.h"
#include "ZorvApp/base/Settings.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/base/WorkerPools.h"
#include "platform/x11/X11ApplicationSync.h"

#include <QApplication>
#include <QObject>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace zorv {

QString CaptureError::text() const
{
    if (kind == Kind::noDisplay)
        return QStringLiteral("noDisplay");
    return QString::fromStdString(reason);
}

ScreenCaptureService& ScreenCaptureService::shared()
{
    // A function-local static: built on the first call and kept until the program exits.
    static ScreenCaptureService service(makeDisplayCapture());
    return service;
}

ScreenCaptureService::ScreenCaptureService(std::unique_ptr<DisplayCapture> backend)
    : backend_(std::move(backend))
    , grabLock_(std::make_shared<std::mutex>())
    , spare_(std::make_shared<Spare>())
    , context_(std::make_unique<QObject>())
    , release_(std::make_unique<QTimer>())
{
    release_->setSingleShot(true);
    // The timer's slot is tied to context_, which the service owns, so the captured this is only
    // used while the service exists.
    QObject::connect(release_.get(), &QTimer::timeout, context_.get(), [this] { releaseMemory(); });
}

ScreenCaptureService::~ScreenCaptureService() = default;

ScreenCaptureService::AreaGrab ScreenCaptureService::areaGrabber() const
{
    // Every window of ours stays out of the frames, wherever it is.
    WindowFilter filter;
    filter.leaveOutOwnWindows = true;
    // The closure holds its own references to the backend and the lock, so its grabs take turns
    // with the service's captures on the same mutex.
    return [backend = backend_, lock = grabLock_, filter](const PixelRect& area) {
        const std::lock_guard<std::mutex> hold(*lock);
        return backend->grabFiltered(area, filter);
    };
}

QRect ScreenCaptureService::pixelGeometry(const QScreen* screen)
{
    return screenPixelGeometry(screen);
}

std::optional<DisplayInfo> ScreenCaptureService::displayFor(
    const QString& screenName, const QRect& pixelGeometry, const std::vector<DisplayInfo>& displays)
{
    const std::string name = screenName.toStdString();
    // A name match wins; an empty screen name is skipped so it cannot match a display that also
    // has no name.
    for (const DisplayInfo& display : displays)
        if (!name.empty() && display.name == name)
            return display;
    // Only exact bounds match: a screen at 1920,0 of 2560×1440 pixels matches a display with
    // bounds {1920, 0, 2560, 1440}, and a partial overlap matches nothing.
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

QImage ScreenCaptureService::toImage(RgbaImage pixels, const std::shared_ptr<Spare>& spare)
{
    // One spare is kept, the largest; the rest is freed.
    return wrapImage(std::move(pixels), true, [weak = std::weak_ptr<Spare>(spare)](RgbaImage freed) {
        if (const std::shared_ptr<Spare> spare = weak.lock()) {
            const std::lock_guard<std::mutex> hold(spare->lock);
            // keeps is false after releaseMemory, so pictures freed after a release are not kept
            // either.
            if (spare->keeps && spare->image.pixels.capacity() < freed.pixels.capacity())
                spare->image = std::move(freed);
        }
    });
}

void ScreenCaptureService::releaseMemory()
{
    // Stopped so a timeout already pending does not release a second time.
    release_->stop();
    RgbaImage spare;
    {
        const std::lock_guard<std::mutex> hold(spare_->lock);
        spare_->keeps = false;
        // The spare is moved out under the lock and freed when the local goes out of scope, after
        // the lock is released.
        spare = std::move(spare_->image);
    }
    // Run under the grab lock on a capture worker, so it waits for any grab under way and never
    // overlaps one.
    WorkerPools::current().capture().start([backend = backend_, lock = grabLock_] {
        const std::lock_guard<std::mutex> hold(*lock);
        backend->releaseMemory();
    });
}

void ScreenCaptureService::captureDisplay(QScreen* screen, Completion done)
{
    if (!screen) {
        // Posted through the event loop even for a null screen, so done always runs after
        // captureDisplay has returned.
        QTimer::singleShot(0, context_.get(), [done = std::move(done)] {
            done(Unexpected(CaptureError { CaptureError::Kind::noDisplay, {} }));
        });
        return;
    }
    const QString name = screen->name();
    const QRect geometry = pixelGeometry(screen);
    const double scale = screen->devicePixelRatio();
    WindowFilter filter;
    // Read on each capture, so a changed setting applies to the next one.
    filter.leaveOutDesktopIcons = Settings::boolValue(SettingsKey::hideDesktopIcons);
    if (backend_->filtersWindows()) {
        // Composed without them: our transient windows stay where they are, and nothing waits.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && isTransient(window))
                filter.leaveOut.push_back(static_cast<std::uint32_t>(window->winId()));
        grab(name, geometry, scale, std::move(filter), {}, {}, {}, std::move(done));
        return;
    }
    std::vector<QPointer<QWidget>> transients;
    std::vector<PixelRect> covered;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && isTransient(window)) {
            transients.emplace_back(window);
            const QRect frame = window->frameGeometry();
            const double ratio = window->devicePixelRatioF();
            // Frame geometry in points is scaled to device pixels, with the origin floored and the
            // size ceiled: x 101 at ratio 1.5 gives 151, and width 201 gives 302.
            covered.push_back({ static_cast<int>(std::floor(frame.x() * ratio)),
                static_cast<int>(std::floor(frame.y() * ratio)), static_cast<int>(std::ceil(frame.width() * ratio)),
                static_cast<int>(std::ceil(frame.height() * ratio)) });
        }
    }
    if (transients.empty()) {
        grab(name, geometry, scale, std::move(filter), {}, {}, {}, std::move(done));
        return;
    }
    // What the windows show now, so the grab can wait until what lay under them is drawn again.
    QPointer<QObject> context(context_.get());
    std::shared_ptr<DisplayCapture> backend = backend_;
    std::shared_ptr<std::mutex> lock = grabLock_;
    WorkerPools::current().capture().start(
        [=, this, transients = std::move(transients), covered = std::move(covered), done = std::move(done)]() mutable {
            std::vector<std::optional<RgbaImage>> before;
            {
                std::unique_lock<std::mutex> hold(*lock);
                before = grabAreas(*backend, covered);
            }
            // Widgets are hidden on the main thread, so the work moves back there before the grab
            // is queued.
            QMetaObject::invokeMethod(
                context.data(),
                [=, this, transients = std::move(transients), covered = std::move(covered), before = std::move(before),
                    done = std::move(done)]() mutable {
                    std::vector<QPointer<QWidget>> hidden;
                    // Only windows that still exist and are still visible are hidden; only those
                    // are recorded, and only those are shown again after the grab.
                    for (const QPointer<QWidget>& window : transients)
                        if (window && window->isVisible()) {
                            window->hide();
                            hidden.push_back(window);
                        }
                    syncApplicationDisplay();
                    grab(name, geometry, scale, filter, std::move(hidden), std::move(covered), std::move(before),
                        std::move(done));
                },
                Qt::QueuedConnection);
        });
}

std::vector<std::optional<RgbaImage>> ScreenCaptureService::grabAreas(
    DisplayCapture& backend, const std::vector<PixelRect>& areas)
{
    // A failed grab becomes nullopt, which keeps one entry per area so later comparisons line up
    // by index.
    std::vector<std::optional<RgbaImage>> pictures;
    pictures.reserve(areas.size());
    for (const PixelRect& area : areas) {
        auto picture = backend.grab(area);
        pictures.push_back(picture ? std::optional<RgbaImage>(std::move(*picture)) : std::nullopt);
    }
    return pictures;
}

void ScreenCaptureService::waitUntilRedrawn(DisplayCapture& backend, const std::vector<PixelRect>& areas,
    const std::vector<std::optional<RgbaImage>>& before, int limitMs)
{
    using Clock = std::chrono::steady_clock;
    // A negative limit is clamped to zero, so the loop body never runs and there is no wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    std::vector<std::optional<RgbaImage>> last;
    while (Clock::now() < deadline) {
        std::vector<std::optional<RgbaImage>> now = grabAreas(backend, areas);
        // Gone from the screen, and the program underneath has finished drawing: the area
        // differs from the window and holds still between two looks.
        if (now != before && now == last)
            return;
        last = std::move(now);
        // Looks come 3 ms apart, so the default limit of 120 ms allows about 40 of them.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void ScreenCaptureService::grab(const QString& screenName, QRect geometry, double scale, WindowFilter filter,
    std::vector<QPointer<QWidget>> hidden, std::vector<PixelRect> covered, std::vector<std::optional<RgbaImage>> before,
    Completion done)
{
    QPointer<QObject> context(context_.get());
    std::shared_ptr<DisplayCapture> backend = backend_;
    // Copied when the grab is queued, so a later change to settleMilliseconds affects only later
    // grabs.
    const int settle = settleMilliseconds;
    std::shared_ptr<std::mutex> lock = grabLock_;
    std::shared_ptr<Spare> spare = spare_;
    std::shared_ptr<const ByteBudget> backlog = backlog_;
    WorkerPools::current().capture().start(
        [=, this, filter = std::move(filter), hidden = std::move(hidden), covered = std::move(covered),
            before = std::move(before), done = std::move(done)]() mutable {
            // The wait for backlog room happens before the grab lock is taken, so other backend
            // users are not held up by a full backlog.
            if (backlog)
                backlog->waitForRoom();
            std::unique_lock<std::mutex> hold(*lock);
            // Only the path that hid windows passes covered areas; the other two grab at once.
            if (!covered.empty())
                waitUntilRedrawn(*backend, covered, before, settle);
            // Stays noDisplay when displayFor finds no display for the screen.
            Expected<Capture, CaptureError> result = Unexpected(CaptureError { CaptureError::Kind::noDisplay, {} });
            auto displays = backend->displays();
            if (!displays) {
                result = Unexpected(CaptureError { CaptureError::Kind::failed, displays.error().reason });
            } else if (const auto display = displayFor(screenName, geometry, *displays)) {
                RgbaImage reuse;
                {
                    const std::lock_guard<std::mutex> take(spare->lock);
                    reuse = std::move(spare->image);
                    // keeps is set again here, so this picture's memory can come back to the spare
                    // after a release has turned keeping off.
                    spare->keeps = true;
                }
                // The spare's memory is handed to the backend to write over; an empty RgbaImage is
                // passed when nothing was kept.
                auto pixels = backend->grabFiltered(display->bounds, filter, std::move(reuse));
                if (pixels)
                    result = Capture { toImage(std::move(*pixels), spare), scale, std::nullopt };
                else
                    result = Unexpected(CaptureError { CaptureError::Kind::failed, pixels.error().reason });
            }
            // Unlocked before posting, so the next grab can start while the main thread handles
            // this result.
            hold.unlock();
            QMetaObject::invokeMethod(
                context.data(),
                [this, hidden = std::move(hidden), done = std::move(done), result = std::move(result)]() mutable {
                    // Windows are shown again on failure as well as on success.
                    for (const QPointer<QWidget>& window : hidden)
                        if (window)
                            window->show();
                    // Runs only while the service lives: the context goes with it.
                    release_->start(keepMemoryMilliseconds);
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
}

} // namespace zorv
