/*
 * Gives a chooser view the keyboard and pointer through Qt grabs, retries failed grabs on a timer,
 * and gives them back before the view is hidden; present and dismiss wrap these steps around
 * showing and hiding the view.
 */
#include "ZorvApp/capture/ChooserInput.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace zorv::ChooserInput {
namespace {

// With 50 attempts 10 ms apart, grabbing is retried for about half a second.
constexpr int kGrabAttempts = 50;
constexpr int kGrabRetryMs = 10;

void attempt(QPointer<QWidget> view, QPointer<QObject> context, std::function<bool()> wanted, int attemptsLeft)
{
    // Each retry checks again that the view and context still exist and that the caller still
    // wants the chooser; a destroyed view ends the chain.
    if (!view || !context || offscreen() || !wanted())
        return;
    view->grabKeyboard();
    view->grabMouse();
    QWindow* handle = view->windowHandle();
    // Without a native window, the widget-level grabs are taken as enough.
    const bool held = !handle || (handle->setKeyboardGrabEnabled(true) && handle->setMouseGrabEnabled(true));
    if (held || attemptsLeft <= 1)
        return;
    // The timer is tied to context, so destroying context cancels the pending retry.
    QTimer::singleShot(kGrabRetryMs, context,
        [view, context, wanted, attemptsLeft] { attempt(view, context, wanted, attemptsLeft - 1); });
}

} // namespace

bool offscreen()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

void grab(QWidget* view, QObject* context, std::function<bool()> wanted)
{
    attempt(view, context, std::move(wanted), kGrabAttempts);
}

void release(QWidget* view)
{
    if (!view)
        return;
    view->releaseKeyboard();
    view->releaseMouse();
}

void present(QWidget* view, const QRect& frame, QObject* context, std::function<bool()> wanted)
{
    view->setGeometry(frame);
    view->show();
    if (!offscreen())
        view->raise();
    grab(view, context, std::move(wanted));
}

void dismiss(QWidget* view)
{
    if (!view)
        return;
    release(view);
    // Hidden, it holds no grabs.
    view->hide();
}

} // namespace zorv::ChooserInput
