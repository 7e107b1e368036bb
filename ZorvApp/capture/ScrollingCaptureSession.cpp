/*
 * Runs a scrolling capture of a selected rect. The constructor turns the rect into device pixels
 * on its screen. run shows the HUD clear of the region, hides our windows over it, takes Esc, and
 * starts work on a capture worker with a Job copied from the session. work grabs a first frame and
 * drives ScrollCaptureLoop with wheel notches, waits and grabs until the loop says finish, then
 * composes the tall image and posts an Outcome. finished runs on the main thread, undoes what run
 * set up, shows a toast where needed and calls done. Shared is the only state both threads touch:
 * destroying the session abandons it, which wakes the worker's waits and makes its posts vanish.
 */
#include "ZorvApp/capture/ScrollingCaptureSession.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/kit/Toast.h"
#include "core/capture/PixelGeometry.h"
#include "platform/hotkeys/GlobalHotKeys.h"
#include "platform/input/ScrollInput.h"
#include "platform/x11/X11ApplicationSync.h"

#include <QApplication>
#include <QLocale>
#include <QScreen>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zorv {

// What the worker and the main thread share. The worker stops at its next wait once the session
// is gone, and nothing it posts reaches a session that no longer exists.
struct ScrollingCaptureSession::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    // Set once by abandon and never cleared.
    bool abandoned = false; // guarded by mutex
    QObject* context = nullptr; // guarded by mutex
    // Read by the worker without the mutex; set on the main thread by Done or Esc.
    std::atomic<bool> finish { false };

    // Sleeps `ms`; false once the session is gone.
    bool wait(int ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate ends the sleep early on abandon; a negative ms is clamped to zero.
        wake.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return abandoned; });
        return !abandoned;
    }

    // Runs `task` on the main thread with the session, if it still exists then.
    void post(std::function<void(ScrollingCaptureSession&)> task)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // After abandon the context is null, so later posts are dropped.
        if (!context)
            return;
        QObject* target = context;
        // Events queued for an object die with it, so the cast below only runs on a live session.
        QMetaObject::invokeMethod(
            target, [target, task = std::move(task)] { task(*static_cast<ScrollingCaptureSession*>(target)); },
            Qt::QueuedConnection);
    }

    void abandon()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            abandoned = true;
            context = nullptr;
        }
        // Notified after the lock is released, so woken waiters do not block on it at once.
        wake.notify_all();
    }
};

struct ScrollingCaptureSession::Job {
    PixelRect region;
    PixelPoint centre;
    ScrollCaptureSettings settings;
    ScreenCaptureService::AreaGrab grab;
    // Shared because it is moved out of tools_ into the job and used on the worker.
    std::shared_ptr<ScrollInput> input;
    Compose compose;
};

struct ScrollingCaptureSession::Outcome {
    std::optional<RgbaImage> image;
    ScrollEnd end = ScrollEnd::running;
    std::optional<std::string> failure; // nothing is delivered
    std::optional<std::string> composition; // the first frame stands in for the tall image
    std::int64_t stopHeight = 0; // the height that ended it, for the maximum height and size limit
};

ScrollingCaptureSession::Tools ScrollingCaptureSession::Tools::system()
{
    Tools tools;
    tools.input = makeScrollInput();
    tools.escapeKey = makeGlobalHotKeys();
    return tools;
}

QString ScrollingCaptureSession::automaticMessage()
{
    return QStringLiteral("Scrolling capture \u2014 press Esc or Done to finish");
}

QString ScrollingCaptureSession::manualMessage()
{
    return QStringLiteral(
        "Scroll the content yourself, then press Done  (automatic scrolling needs the XTest extension)");
}

QString ScrollingCaptureSession::stoppedEarlyMessage()
{
    return QStringLiteral("Stopped early: the content moved too far to line up");
}

QString ScrollingCaptureSession::failedMessage()
{
    return QStringLiteral("Scrolling capture failed");
}

QString ScrollingCaptureSession::keptFirstFrameMessage()
{
    return QStringLiteral("Couldn't stitch the scrolling capture \u2014 kept its first frame");
}

QString ScrollingCaptureSession::stoppedMessage(ScrollEnd end, std::int64_t height)
{
    // Formatted for the user's locale, for example 12000 as "12,000" in English.
    const QString pixels = QLocale().toString(static_cast<qlonglong>(height));
    switch (end) {
    case ScrollEnd::maxHeight:
        return QStringLiteral("Stopped at the maximum height of %1 px, set in Preferences \u203a Capture").arg(pixels);
    case ScrollEnd::sizeLimit:
        return QStringLiteral("Stopped at %1 px, the tallest image that can be held").arg(pixels);
    case ScrollEnd::misaligned:
        return stoppedEarlyMessage();
    case ScrollEnd::running:
    case ScrollEnd::requested:
    // These ends have no toast of their own, so the empty string tells finished to show none.
    case ScrollEnd::endOfContent:
        break;
    }
    return {};
}

ScrollingCaptureSession::ScrollingCaptureSession(
    QScreen* screen, Rect rect, ScreenCaptureService::AreaGrab grab, Tools tools)
    : screen_(screen)
    , rect_(rect.integral())
    , grab_(std::move(grab))
    , tools_(std::move(tools))
    , shared_(std::make_shared<Shared>())
{
    // An input whose backend reports "null", or no input at all, gives the manual mode and its
    // message.
    automatic_ = tools_.input && tools_.input->backendName() != "null";
    if (screen) {
        scale_ = screen->devicePixelRatio();
        const QRect geometry = ScreenCaptureService::pixelGeometry(screen);
        // cutRect takes the rect in points with the screen's scale and pixel size, and gives a
        // rect on that screen. It is then offset by the screen's pixel origin into desktop pixels.
        // If nothing is cut, region_ stays empty and run reports a failure.
        if (const auto cut = PixelGeometry::cutRect(rect_, scale_, geometry.width(), geometry.height()))
            region_ = PixelRect { geometry.x() + cut->x, geometry.y() + cut->y, cut->width, cut->height };
    }
    // Set last, so posts can only reach a fully built session.
    shared_->context = this;
}

ScrollingCaptureSession::~ScrollingCaptureSession()
{
    // Abandoned first, so the worker stops at its next wait and no post lands during teardown.
    shared_->abandon();
    releaseEscape();
    hud_.close();
    restoreOwnWindows();
}

void ScrollingCaptureSession::requestFinish()
{
    shared_->finish.store(true);
}

void ScrollingCaptureSession::releaseEscape()
{
    if (tools_.escapeKey) {
        // The callback is cleared and the hot keys reset, so a second call, from finished and then
        // the destructor, does nothing.
        tools_.escapeKey->ungrab(kEscapeID);
        tools_.escapeKey->onPressed = nullptr;
        tools_.escapeKey.reset();
    }
}

void ScrollingCaptureSession::hideOwnWindows(const QRect& globalPoints)
{
    // The frames are read off the screen: none of our windows may sit over the region.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The HUD stays up. Only visible windows whose frame meets the region are hidden.
        if (window == hud_.panel() || !window->isVisible() || !window->frameGeometry().intersects(globalPoints))
            continue;
        window->hide();
        hidden_.emplace_back(window);
    }
    // The display is synced only when something was hidden.
    if (!hidden_.empty())
        syncApplicationDisplay();
}

void ScrollingCaptureSession::restoreOwnWindows()
{
    for (const QPointer<QWidget>& window : hidden_)
        if (window)
            window->show();
    hidden_.clear();
}

void ScrollingCaptureSession::run(std::function<void(std::optional<Capture>)> done)
{
    // run works only once; a second call is ignored and its done never runs.
    if (started_)
        return;
    started_ = true;
    done_ = std::move(done);
    if (!region_ || !grab_) {
        Outcome outcome;
        outcome.failure = "the region lies on no screen";
        // Posted rather than called, so done runs after run has returned.
        shared_->post([outcome = std::move(outcome)](
                          ScrollingCaptureSession& session) mutable { session.finished(std::move(outcome)); });
        return;
    }

    // The screen's geometry in points plus the rect's offset, in the same global points that
    // window frames use.
    const QRect globalPoints(
        screen_->geometry().topLeft() + QPoint(static_cast<int>(rect_.x), static_cast<int>(rect_.y)),
        QSize(static_cast<int>(rect_.width), static_cast<int>(rect_.height)));
    hud_.show(
        screen_, automatic_ ? automaticMessage() : manualMessage(), [this] { requestFinish(); }, globalPoints);
    hideOwnWindows(globalPoints);
    if (tools_.escapeKey) {
        tools_.escapeKey->onPressed = [this](std::uint32_t) { requestFinish(); };
        // A failed grab of Esc is only logged; Done still ends the session.
        const int status = tools_.escapeKey->grab(kEscapeID, kEscapeKeyCode, 0);
        if (status != GlobalHotKeys::grabbed)
            logLine(QStringLiteral("scrolling capture can't take Esc (%1); Done still finishes it").arg(status));
    }

    Job job;
    job.region = *region_;
    // The wheel goes to the region's middle: x 100 and width 801 give 500.
    job.centre = { region_->x + region_->width / 2, region_->y + region_->height / 2 };
    // Settings are read once here, so changes made during the capture do not affect it.
    job.settings = { automatic_, CaptureSettings::scrollSpeed(), CaptureSettings::scrollMaxHeight(), std::nullopt };
    job.grab = grab_;
    // The input moves into the job, and the session keeps none afterwards.
    job.input = std::shared_ptr<ScrollInput>(std::move(tools_.input));
    job.compose = tools_.compose;
    if (!job.compose)
        job.compose = [](const ScrollCaptureLoop& loop) { return loop.compose(); };
    // The worker holds Shared itself, so it can still wait and post safely after the session is
    // gone.
    WorkerPools::current().capture().start([job = std::move(job), shared = shared_]() mutable {
        Outcome outcome = work(job, *shared);
        shared->post([outcome = std::move(outcome)](
                         ScrollingCaptureSession& session) mutable { session.finished(std::move(outcome)); });
    });
}

ScrollingCaptureSession::Outcome ScrollingCaptureSession::work(Job& job, Shared& shared)
{
    Outcome outcome;
    // On abandon the empty outcome is returned, and its post is dropped because the context is
    // gone.
    if (!shared.wait(kStartDelayMs)) // the selection overlay and hidden windows leave the screen
        return outcome;
    auto first = job.grab(job.region);
    if (!first) {
        outcome.failure = first.error().reason;
        return outcome;
    }
    // Kept aside: if stacking fails, the user still gets what the region showed.
    RgbaImage firstFrame = *first;
    ScrollCaptureLoop loop(job.settings, std::move(*first));
    const auto checkFinish = [&] {
        if (shared.finish.load())
            loop.requestFinish();
    };
    // The pointer is moved to the centre once, and its result is not checked.
    if (job.settings.autoScroll && job.input)
        (void)job.input->movePointer(job.centre);

    checkFinish();
    std::int64_t shownHeight = loop.totalHeight();
    auto scrolledAt = std::chrono::steady_clock::now();
    // Each step sends its notches, waits step.waitMs, grabs a frame and hands it to the loop,
    // which gives the next step.
    for (ScrollStep step = loop.start(); !step.finish;) {
        for (int i = 0; i < step.notches; ++i) {
            checkFinish();
            // Once finish is asked for, no more notches are sent, but the wait and one more grab
            // still happen.
            if (loop.finishRequested())
                break;
            const auto sent = job.input->scrollWheel(job.centre, 1);
            if (!sent) {
                outcome.failure = sent.error().reason;
                return outcome;
            }
            scrolledAt = std::chrono::steady_clock::now();
            if (!shared.wait(ScrollCaptureLoop::kNotchIntervalMs))
                return outcome;
        }
        if (!shared.wait(step.waitMs))
            return outcome;
        checkFinish();
        // Taken before the grab: a notch at t and a grab started at t+150 pass 150 ms to the loop.
        const auto grabbedAt = std::chrono::steady_clock::now();
        auto grab = job.grab(job.region);
        if (!grab) {
            outcome.failure = grab.error().reason;
            return outcome;
        }
        step = loop.frame(
            std::move(*grab), std::chrono::duration_cast<std::chrono::milliseconds>(grabbedAt - scrolledAt).count());
        // The HUD is posted to only when the height changes, not on every frame.
        if (loop.totalHeight() != shownHeight) {
            shownHeight = loop.totalHeight();
            const QString label = QString::fromStdString(ScrollCaptureLoop::capturedLabel(shownHeight));
            shared.post([label](ScrollingCaptureSession& session) { session.hud_.setMessage(label); });
        }
    }
    outcome.end = loop.end();
    // For maxHeight the configured limit is reported rather than the height reached.
    outcome.stopHeight = outcome.end == ScrollEnd::maxHeight ? job.settings.maxHeight : loop.totalHeight();
    auto composed = job.compose(loop);
    if (composed) {
        outcome.image = std::move(*composed);
    } else {
        outcome.composition = composed.error().reason;
        outcome.image = std::move(firstFrame);
    }
    return outcome;
}

void ScrollingCaptureSession::finished(Outcome outcome)
{
    // What run set up is undone before done runs, on every path.
    releaseEscape();
    hud_.close();
    restoreOwnWindows();
    // done_ is moved out and cleared, so it runs at most once.
    auto done = std::move(done_);
    done_ = nullptr;

    // A failure, or an outcome with no picture, shows a warning toast and calls done with nullopt.
    if (outcome.failure || !outcome.image) {
        logLine(QStringLiteral("scrolling capture failed: ")
            + QString::fromStdString(outcome.failure.value_or("no picture was taken")));
        Toast::show(failedMessage(), true);
        if (done)
            done(std::nullopt);
        return;
    }
    if (outcome.composition) {
        logLine(
            QStringLiteral("couldn't stitch the scrolling capture: ") + QString::fromStdString(*outcome.composition));
        Toast::show(keptFirstFrameMessage(), true);
    } else if (const QString stopped = stoppedMessage(outcome.end, outcome.stopHeight); !stopped.isEmpty()) {
        // Only a frame that couldn't be lined up is a fault; the limits are told, not warned of.
        Toast::show(stopped, outcome.end == ScrollEnd::misaligned);
    }
    if (done)
        done(Capture { ScreenCaptureService::toImage(std::move(*outcome.image)), scale_, std::nullopt });
}

} // namespace zorv
