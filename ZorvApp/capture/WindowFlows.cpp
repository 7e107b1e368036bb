// The capture coordinator's window flows: the active window, a window chosen in the picker, and
// the window recording's hand-over.
#include "ZorvApp/capture/CaptureCoordinator.h"

#include "ZorvApp/base/Log.h"
#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/capture/CaptureSettings.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "ZorvApp/kit/Toast.h"
#include "platform/capture/WindowList.h"
#include "platform/x11/X11ApplicationSync.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace zorv {
namespace {

// Describes each screen for the window grab by its name, its pixel geometry from
// ScreenCaptureService and its device pixel ratio; null entries in the list are skipped, so the
// result may be shorter than `screens`.
std::vector<ScreenScale> screenScales(const QList<QScreen*>& screens)
{
    std::vector<ScreenScale> scales;
    for (const QScreen* screen : screens) {
        if (!screen)
            continue;
        const QRect pixels = ScreenCaptureService::pixelGeometry(screen);
        scales.push_back({ screen->name().toStdString(), { pixels.x(), pixels.y(), pixels.width(), pixels.height() },
            screen->devicePixelRatio() });
    }
    return scales;
}

// Only a failure whose reason equals the raw noDisplay code becomes a noDisplay error, and it
// carries no detail; any other reason becomes a plain failure that carries the reason's text for
// the alert.
CaptureError captureError(const CaptureFailure& failure)
{
    if (failure.reason == rawValue(WindowCaptureError::noDisplay))
        return { CaptureError::Kind::noDisplay, {} };
    return { CaptureError::Kind::failed, failure.reason };
}

// Our own visible windows (toasts, the corner thumbnail, editors) would be grabbed with the
// window they cover: they leave the screen for the moment of the grab.
std::vector<QPointer<QWidget>> hideOwnWindows()
{
    // Held as QPointer so that showAgain can skip a window deleted while the grab runs.
    std::vector<QPointer<QWidget>> hidden;
    // Only visible transient windows are hidden; a window already hidden stays out of the list, so
    // showAgain never shows something that wasn't on screen.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && isTransient(window)) {
            window->hide();
            hidden.emplace_back(window);
        }
    // Runs after every hide and before the caller starts the grab.
    syncApplicationDisplay();
    return hidden;
}

void showAgain(const std::vector<QPointer<QWidget>>& hidden)
{
    // A window deleted meanwhile reads as null here and is passed over.
    for (const QPointer<QWidget>& window : hidden)
        if (window)
            window->show();
}

// Runs `work` on a capture worker and `then` with its result on the main thread.
template <typename Result> void offMainThread(std::function<Result()> work, std::function<void(Result)> then)
{
    // The answer is queued to the application object's thread, the main thread; the worker's
    // result sits in a shared pointer so the queued call can carry it without copying it.
    QPointer<QObject> context(qApp);
    WorkerPools::current().capture().start([context, work = std::move(work), then = std::move(then)]() mutable {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            context.data(), [then = std::move(then), result] { then(std::move(*result)); }, Qt::QueuedConnection);
    });
}

} // namespace

void CaptureCoordinator::windowRecordingUnavailable(const ScreenWindow& window)
{
    // Only a coordinator made without the recorder gets here; the composition root hands it one.
    logNotAvailable(QStringLiteral("window recording of window %1 (%2) at %3,%4 %5\u00D7%6 pixels")
                        .arg(window.id)
                        .arg(QString::fromStdString(window.applicationName))
                        .arg(window.frame.x)
                        .arg(window.frame.y)
                        .arg(window.frame.width)
                        .arg(window.frame.height));
}

// The busy flag blocks every other flow until grabWindow's main-thread answer clears it. The
// screen scales are read here, on the main thread, before the worker runs.
void CaptureCoordinator::captureActiveWindow()
{
    if (busy_)
        return;
    busy_ = true;
    const std::vector<ScreenScale> scales = screenScales(backend_.screens());
    grabWindow([scales](WindowList& list) { return WindowGrab::activeWindow(list, scales); },
        QStringLiteral("No window to capture"));
}

// pickWindow sets the busy flag and clears it when the picker answers. This callback sets it again
// before the grab, so no other flow can start between the choice and the shot. The finder ignores
// the list and returns the chosen window as it was picked.
void CaptureCoordinator::captureAnyWindow()
{
    pickWindow(QStringLiteral("No windows to capture"), WindowPickerModel::Measure::frame, [this](ScreenWindow window) {
        busy_ = true;
        grabWindow(
            [window](WindowList&) {
                return Expected<std::optional<ScreenWindow>, CaptureFailure>(std::optional<ScreenWindow>(window));
            },
            QStringLiteral("No window to capture"));
    });
}

// Warms the recorder only when no flow is running; when one is, pickWindow returns at once anyway.
void CaptureCoordinator::recordWindow()
{
    if (!busy_ && backend_.prepareRecording)
        backend_.prepareRecording();
    // The video holds the client's own area, so that is what the picker shows and measures.
    pickWindow(QStringLiteral("No windows to record"), WindowPickerModel::Measure::content,
        [this](ScreenWindow window) { backend_.startWindowRecording(window); });
}

// The pointer's screen, the window list and the scales are taken on the main thread, and the
// candidates are listed on a worker. A failure or an empty list clears the busy flag and tells the
// user. Otherwise the busy flag stays set until the picker answers.
void CaptureCoordinator::pickWindow(
    const QString& noWindows, WindowPickerModel::Measure measure, std::function<void(ScreenWindow)> chosen)
{
    if (busy_)
        return;
    busy_ = true;
    QPointer<QScreen> screen(backend_.screenUnderPointer());
    std::shared_ptr<WindowList> list = backend_.windowList;
    const std::vector<ScreenScale> scales = screenScales(backend_.screens());
    std::weak_ptr<CaptureCoordinator*> weak = self_;
    using Candidates = Expected<std::vector<ScreenWindow>, CaptureFailure>;
    offMainThread<Candidates>(
        [list, scales]() -> Candidates {
            if (!list)
                return Unexpected(CaptureFailure { "window capture isn't set up" });
            return WindowGrab::candidates(*list, scales);
        },
        [weak, screen, noWindows, measure, chosen = std::move(chosen)](Candidates candidates) {
            const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
            if (!self)
                return;
            CaptureCoordinator& coordinator = **self;
            if (!candidates) {
                coordinator.busy_ = false;
                coordinator.backend_.showFailureAlert(captureError(candidates.error()));
                return;
            }
            if (candidates->empty()) {
                coordinator.busy_ = false;
                Toast::show(noWindows, true);
                return;
            }
            // The same presenter serves both paths; `frozen` is absent when the desktop is shown
            // live.
            auto present = [weak, windows = std::move(*candidates), measure, chosen](
                               QScreen* on, std::optional<Capture> frozen) {
                const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
                if (!self)
                    return;
                CaptureCoordinator& c = **self;
                // A cancel in the picker answers with no window: the busy flag is cleared and
                // `chosen` is not called.
                c.windowPicker_.present(
                    frozen, windows, on, measure, [weak, chosen](std::optional<ScreenWindow> window) {
                        const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
                        if (!self)
                            return;
                        (**self).busy_ = false;
                        if (window)
                            chosen(*window);
                    });
            };
            // A compositing manager shows the live desktop through the picker; without one the
            // picker shows the screen as it is now, frozen, behind its highlight.
            if (coordinator.backend_.compositing && coordinator.backend_.compositing()) {
                present(screen, std::nullopt);
                return;
            }
            coordinator.run(screen,
                [present = std::move(present)](QScreen* on, Capture frozen) { present(on, std::move(frozen)); });
        });
}

// The caller must already have set the busy flag; only the answer below clears it. An unknown raw
// background setting falls back to transparent.
void CaptureCoordinator::grabWindow(
    std::function<Expected<std::optional<ScreenWindow>, CaptureFailure>(WindowList&)> find, const QString& noWindow)
{
    std::shared_ptr<WindowList> list = backend_.windowList;
    DisplayCapture* display = &backend_.captureService().backend();
    const std::vector<ScreenScale> scales = screenScales(backend_.screens());
    const WindowBackground background
        = fromRaw<WindowBackground>(CaptureSettings::windowBackgroundRaw()).value_or(WindowBackground::transparent);
    const RGBA solid = CaptureSettings::windowSolidColor();
    // A window composed from its own picture can't be covered by ours.
    std::vector<QPointer<QWidget>> hidden;
    // When the display capture can leave our windows out of a grab by itself, nothing is hidden
    // and `hidden` stays empty.
    if (!display->filtersWindows())
        hidden = hideOwnWindows();
    std::weak_ptr<CaptureCoordinator*> weak = self_;

    // Nothing found is an empty shot without a failure.
    using Shot = Expected<std::optional<WindowShot>, CaptureFailure>;
    offMainThread<Shot>(
        [list, display, scales, background, solid, find = std::move(find)]() -> Shot {
            if (!list)
                return Unexpected(CaptureFailure { "window capture isn't set up" });
            // The finder has three outcomes: a failure, which is passed on; no window, which gives
            // an empty shot; or a window, which is captured.
            auto window = find(*list);
            if (!window)
                return Unexpected(window.error());
            if (!*window)
                return std::optional<WindowShot>();
            auto shot = WindowGrab::capture(*list, *display, **window, background, solid, scales);
            if (!shot)
                return Unexpected(shot.error());
            return std::optional<WindowShot>(std::move(*shot));
        },
        [weak, hidden = std::move(hidden), noWindow](Shot shot) {
            // The hidden windows come back before the coordinator is checked, so they return even
            // when the coordinator is gone.
            showAgain(hidden);
            const std::shared_ptr<CaptureCoordinator*> self = weak.lock();
            if (!self)
                return;
            CaptureCoordinator& coordinator = **self;
            coordinator.busy_ = false;
            if (!shot) {
                coordinator.backend_.showFailureAlert(captureError(shot.error()));
                return;
            }
            if (!*shot) {
                Toast::show(noWindow, true);
                return;
            }
            QImage image = wrapImage(std::move((*shot)->image), false);
            // A shot whose pixels wrap to a null image is reported as a failure rather than
            // delivered.
            if (image.isNull()) {
                coordinator.backend_.showFailureAlert({ CaptureError::Kind::failed, "the window's picture was empty" });
                return;
            }
            // Delivered with the shot's own scale and no selection rectangle.
            coordinator.backend_.deliver(Capture { std::move(image), (*shot)->scale, std::nullopt });
        });
}

} // namespace zorv
