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
    if (view_) {
        view_->onFinish = nullptr;
        view_->onPick = nullptr;
        close();
        delete view_.data();
    }
}

void SelectionOverlay::prepare(QScreen* screen)
{
    if (view_ || !screen)
        return;
    // A blank frame of the screen's size: the window and its buffers exist before the first press.
    const QSize pixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
    QImage blank(pixels, QImage::Format_RGBX8888);
    blank.fill(Qt::black);
    SelectionView* view = viewFor(Capture { blank, screen->devicePixelRatio(), std::nullopt }, false);
    view->setGeometry(screen->geometry());
    view->winId();
}

SelectionView* SelectionOverlay::viewFor(const Capture& capture, bool pickOnly)
{
    if (view_) {
        view_->reset(capture, pickOnly);
        return view_;
    }
    auto* view = new SelectionView(capture, pickOnly);
    view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                         | Qt::WindowStaysOnTopHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setWindowTitle(QStringLiteral("Zorvik selection"));
    view_ = view;
    return view;
}

void SelectionOverlay::present(const Capture& capture, QScreen* screen, AreaCompletion completion)
{
    endShowing();
    SelectionView* view = viewFor(capture, false);
    QPointer<SelectionOverlay> self(this);
    view->onPick = nullptr;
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
    endShowing();
    SelectionView* view = viewFor(capture, true);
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

void SelectionOverlay::endShowing()
{
    // An earlier showing still on screen would hold the grabs for ever: end it as a cancel so
    // its caller hears back too.
    if (shown_ && view_)
        view_->cancel();
}

void SelectionOverlay::show(SelectionView* view, QScreen* screen)
{
    focus_.emplace();
    const QRect frame = screen ? screen->geometry() : QRect(QPoint(0, 0), view->size());
    view->setGeometry(frame);
    shown_ = true;
    view->show();
    if (!offscreen())
        view->raise();
    view->setPointer(view->mapFromGlobal(QCursor::pos().toPointF()));
    grabInput(kGrabAttempts);
}

void SelectionOverlay::grabInput(int attemptsLeft)
{
    if (!shown_ || !view_ || offscreen())
        return;
    view_->grabKeyboard();
    view_->grabMouse();
    // A grab fails while another client holds one (a menu closing, a key still down elsewhere);
    // those end within moments, so try again for a while.
    QWindow* handle = view_->windowHandle();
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
    if (!shown_)
        return;
    shown_ = false;
    if (SelectionView* view = view_) {
        view->releaseKeyboard();
        view->releaseMouse();
        // Kept for the next showing; hidden, it holds no grabs.
        view->hide();
    }
    if (focus_)
        focus_->restore();
    focus_.reset();
}

} // namespace zorv
