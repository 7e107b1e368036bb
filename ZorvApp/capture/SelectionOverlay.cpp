#include "ZorvApp/capture/SelectionOverlay.h"

#include "ZorvApp/capture/ChooserInput.h"
#include "ZorvApp/capture/SelectionView.h"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <limits>

namespace zorv {

SelectionOverlay::SelectionOverlay() = default;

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
    // A blank frame of the screen's size, painted once off screen: the window, its back buffer,
    // fonts and shapes exist before the first press. The buffer stays in memory between showings
    // (most presses come after a quiet spell, and fresh pages cost a press more than its paint);
    // grabs read through a small segment to leave room for it.
    const QSize pixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
    QImage blank(pixels, QImage::Format_RGBX8888);
    blank.fill(Qt::black);
    SelectionView* view = viewFor(Capture { std::move(blank), screen->devicePixelRatio(), std::nullopt }, false);
    view->setGeometry(screen->geometry());
    view->prepareToShow();
    view->releaseCapture();
    showOutOfSight(view, screen->virtualGeometry());
}

void SelectionOverlay::showOutOfSight(SelectionView* view, const QRect& desktop)
{
    // The X server reads a buffer it shares with us page by page the first time it draws from it,
    // which some machines make slow (about 20 ms for a screen): it draws the prepared window once
    // now, beside every screen, rather than at the first press. Where windows aren't redirected
    // it draws nothing and this costs a map and an unmap. X positions are 16-bit.
    QBackingStore* store = view->backingStore();
    const int x = desktop.left() - view->width();
    if (ChooserInput::offscreen() || !store || x < std::numeric_limits<std::int16_t>::min())
        return;
    view->move(x, desktop.top());
    view->show();
    store->flush(QRegion(view->rect()));
    view->hide();
}

void SelectionOverlay::readyAhead()
{
    if (view_ && !shown_)
        view_->readyBackBuffer();
}

SelectionView* SelectionOverlay::viewFor(const Capture& capture, bool pickOnly)
{
    if (view_) {
        view_->reset(capture, pickOnly);
        return view_;
    }
    auto* view = new SelectionView(capture, pickOnly);
    view->setWindowFlags(
        Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view_ = view;
    return view;
}

void SelectionOverlay::present(const Capture& capture, QScreen* screen, AreaCompletion completion, bool sharesCut)
{
    endShowing();
    SelectionView* view = viewFor(capture, false);
    view->setSharesCut(sharesCut);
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
    shown_ = true;
    // Named when shown rather than made: its drawing out of sight shows no window of that name.
    view->setWindowTitle(QStringLiteral("Zorvik selection"));
    view->readyBackBuffer();
    QPointer<SelectionOverlay> self(this);
    ChooserInput::present(view, frame, this, [self] { return self && self->isShown(); });
    view->setPointer(view->mapFromGlobal(QCursor::pos().toPointF()));
}

void SelectionOverlay::close()
{
    if (!shown_)
        return;
    shown_ = false;
    // Kept for the next showing; the frame's memory goes back for the next grab.
    ChooserInput::dismiss(view_);
    if (view_)
        view_->releaseCapture();
    if (focus_)
        focus_->restore();
    focus_.reset();
}

} // namespace zorv
