#include "ZorvApp/capture/SelectionOverlay.h"

#include "ZorvApp/capture/SelectionView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace zorv {
namespace {

constexpr int kGrabAttempts = 50;
constexpr int kGrabRetryMs = 10;

// Tests run without a window system, where there is nothing to grab or raise.
bool offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

SelectionOverlay::~SelectionOverlay()
{
    if (window_) {
        window_->onFinish = nullptr;
        window_->onPick = nullptr;
        close();
    }
}

void SelectionOverlay::present(const Capture& capture, QScreen* screen, AreaCompletion completion)
{
    auto* view = new SelectionView(capture, false);
    QPointer<SelectionOverlay> self(this);
    view->onFinish = [self, completion](std::optional<Capture> cut, std::optional<Rect> rect) {
        if (self)
            self->close();
        if (completion)
            completion(std::move(cut), rect);
    };
    show(view, screen);
}

void SelectionOverlay::pickColor(const Capture& capture, QScreen* screen, PickCompletion completion)
{
    auto* view = new SelectionView(capture, true);
    QPointer<SelectionOverlay> self(this);
    view->onPick = [self, completion](std::optional<RGBA> color) {
        if (self)
            self->close();
        if (completion)
            completion(color);
    };
    view->onFinish = [self, completion](std::optional<Capture>, std::optional<Rect>) {
        if (self)
            self->close();
        if (completion)
            completion(std::nullopt);
    };
    show(view, screen);
}

void SelectionOverlay::show(SelectionView* view, QScreen* screen)
{
    // An earlier showing still on screen would hold the grabs for ever: end it as a cancel so
    // its caller hears back too.
    if (window_)
        window_->cancel();

    focus_.emplace();
    view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                         | Qt::WindowStaysOnTopHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setWindowTitle(QStringLiteral("Zorvik selection"));
    const QRect frame = screen ? screen->geometry() : QRect(QPoint(0, 0), view->size());
    view->setGeometry(frame);
    window_ = view;
    view->show();
    if (!offscreen())
        view->raise();
    view->setPointer(view->mapFromGlobal(QCursor::pos().toPointF()));
    grabInput(kGrabAttempts);
}

void SelectionOverlay::grabInput(int attemptsLeft)
{
    if (!window_ || offscreen())
        return;
    window_->grabKeyboard();
    window_->grabMouse();
    // A grab fails while another client holds one (a menu closing, a key still down elsewhere);
    // those end within moments, so try again for a while.
    QWindow* handle = window_->windowHandle();
    const bool held = !handle || (handle->setKeyboardGrabEnabled(true) && handle->setMouseGrabEnabled(true));
    if (held || attemptsLeft <= 1)
        return;
    QPointer<SelectionOverlay> self(this);
    QTimer::singleShot(kGrabRetryMs, this, [self, attemptsLeft] {
        if (self)
            self->grabInput(attemptsLeft - 1);
    });
}

void SelectionOverlay::close()
{
    if (SelectionView* view = window_) {
        window_ = nullptr;
        view->releaseKeyboard();
        view->releaseMouse();
        view->hide();
        // The view is usually inside its own event handler here.
        view->deleteLater();
    }
    if (focus_)
        focus_->restore();
    focus_.reset();
}

} // namespace zorv
