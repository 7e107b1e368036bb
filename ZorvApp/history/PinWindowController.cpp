/*
 * Keeps captures floating above other windows as pins. Each controller owns one frameless PinView
 * that paints the capture and turns mouse, wheel, pinch and key input into controller calls. pin()
 * puts a new controller into two static lists: owned(), which holds its lifetime, and openPins(),
 * which holds its order. close() hides the view, schedules it for deletion, and removes the
 * controller from both lists, which destroys it. The static functions act on every open pin
 * through openPins(); initialFrame places a new pin, and resizeToWidth keeps later sizes at the
 * capture's aspect ratio.
 */
#include "ZorvApp/history/PinWindowController.h"

#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/history/HistoryServices.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/kit/Toast.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace zorv {
namespace {

// kFitShare is the share of the visible frame, per side, that a new pin may fill; kMinStartSide is
// the smallest starting side in points.
constexpr double kFitShare = 0.6;
constexpr int kMinStartSide = 40;

// Non-owning pointers in the order the pins opened. The statics read this list, and the menu uses
// its size to decide whether to offer "Close All Pins".
std::vector<PinWindowController*>& openPins()
{
    static std::vector<PinWindowController*> pins;
    return pins;
}

// The open pins own their controllers; the list above is their order.
std::vector<std::unique_ptr<PinWindowController>>& owned()
{
    static std::vector<std::unique_ptr<PinWindowController>> controllers;
    return controllers;
}

QSizeF pointSize(const Capture& capture)
{
    // A scale of zero or less counts as 1. For example, 2880 × 1800 pixels at scale 2 gives 1440 ×
    // 900 points.
    const double scale = capture.scale > 0 ? capture.scale : 1;
    return { capture.image.width() / scale, capture.image.height() / scale };
}

Qt::WindowFlags pinFlags(bool clickThrough)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    // Click-through adds WindowTransparentForInput on top of the tool, frameless and stay-on-top
    // flags that every pin has.
    if (clickThrough)
        flags |= Qt::WindowTransparentForInput;
    return flags;
}

} // namespace

// --- view ---------------------------------------------------------------------------------------

PinView::PinView(PinWindowController* controller)
    : QWidget(nullptr, pinFlags(false))
    , controller_(controller)
{
    // The translucent background lets the opacity setting show what lies beneath. Strong focus
    // lets Escape and Ctrl+C reach the pin after a click.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Zorvik pin"));
}

void PinView::paintEvent(QPaintEvent*)
{
    if (!controller_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is stretched to the whole widget, so the window's size sets the zoom. The
    // half-pixel inset puts the 1-pixel border of 35 % white on pixel centres.
    painter.drawImage(rect(), controller_->capture().image);
    painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.35 * 255)), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PinView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class; a right click reaches the pin through contextMenuEvent.
    if (!controller_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    activateWindow();
    setFocus();
    // Moved by us rather than the window manager: frameless tool windows aren't moved by all.
    dragStart_ = event->globalPosition().toPoint();
    frameAtDragStart_ = pos();
}

void PinView::mouseMoveEvent(QMouseEvent* event)
{
    // The window follows the pointer's offset from the press, applied to the frame's position at
    // the press; it moves only while a left-button drag is under way.
    if (dragStart_)
        move(frameAtDragStart_ + event->globalPosition().toPoint() - *dragStart_);
}

void PinView::mouseReleaseEvent(QMouseEvent*)
{
    dragStart_.reset();
}

void PinView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (controller_ && event->button() == Qt::LeftButton)
        controller_->close();
}

void PinView::wheelEvent(QWheelEvent* event)
{
    if (!controller_)
        return;
    // Precise deltas (touchpads) come in pixels; a notched wheel in eighths of a degree.
    const double delta
        = !event->pixelDelta().isNull() ? event->pixelDelta().y() * 0.01 : event->angleDelta().y() / 120.0 * 0.05;
    if (KeyNames::altGesture(event->modifiers()))
        controller_->changeOpacity(delta);
    else
        controller_->resizeBy(1 + delta);
    event->accept();
}

void PinView::keyPressEvent(QKeyEvent* event)
{
    if (!controller_) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        controller_->close();
        return;
    }
    // Ctrl+C only: Shift+Ctrl+C is not a copy.
    if ((event->modifiers() & Qt::ControlModifier) && !(event->modifiers() & Qt::ShiftModifier)
        && event->key() == Qt::Key_C) {
        controller_->copyClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PinView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!controller_)
        return;
    // The menu is held here and not by the controller, so it outlives a pin that one of its
    // actions closes.
    QPointer<PinWindowController> controller = controller_;
    std::unique_ptr<QMenu> menu = controller->makeMenu();
    menu->exec(event->globalPos());
}

bool PinView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture && controller_) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // The pinch value is a relative change: 0.1 makes the width 1.1 times larger. The event is
        // consumed so the base class doesn't see it as well.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            controller_->resizeBy(1 + gesture->value());
            return true;
        }
    }
    return QWidget::event(event);
}

// --- controller ---------------------------------------------------------------------------------

PinWindowController::PinWindowController(const Capture& capture, HistoryServices services)
    : capture_(capture)
    , services_(std::move(services))
{
    const QSizeF points = pointSize(capture_);
    // The height is floored at 1 point, so an empty image gives a finite aspect rather than a
    // division by zero.
    aspect_ = points.width() / std::max(points.height(), 1.0);
    panel_ = new PinView(this);
    const QScreen* screen = screenUnderMouse();
    // When no screen is under the mouse, a 1280 × 800 frame at the origin stands in for the
    // visible area.
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    panel_->setGeometry(initialFrame(capture_.image.size(), capture_.scale, visible, QCursor::pos()));
}

PinWindowController::~PinWindowController()
{
    // Pins still open at exit go with the application object.
    if (panel_ && QCoreApplication::instance() && !QCoreApplication::closingDown())
        delete panel_.data();
}

PinWindowController* PinWindowController::pin(const Capture& capture, const HistoryServices& services)
{
    // The controller is owned before its pointer is listed, so every pointer in openPins() points
    // at a live controller.
    owned().push_back(std::make_unique<PinWindowController>(capture, services));
    PinWindowController* pin = owned().back().get();
    openPins().push_back(pin);
    pin->panel_->show();
    pin->panel_->raise();
    pin->panel_->activateWindow();
    return pin;
}

const std::vector<PinWindowController*>& PinWindowController::pins()
{
    return openPins();
}

QRect PinWindowController::initialFrame(QSize pixels, double scale, const QRect& visible, const QPoint& pointer)
{
    // Written as a negation so that NaN also falls back to 1.
    if (!(scale > 0))
        scale = 1;
    const double w = pixels.width() / scale;
    const double h = pixels.height() / scale;
    double fit = 1;
    if (w > 0)
        fit = std::min(fit, kFitShare * visible.width() / w);
    if (h > 0)
        fit = std::min(fit, kFitShare * visible.height() / h);
    const int width = std::max(static_cast<int>(std::lround(w * fit)), kMinStartSide);
    const int height = std::max(static_cast<int>(std::lround(h * fit)), kMinStartSide);
    const int right = visible.x() + visible.width();
    const int bottom = visible.y() + visible.height();
    // The upper bound is applied last, so it wins when the pin is larger than the frame, and the
    // pin then starts before the frame's left or top edge. A pointer at (100, 100) in a frame at
    // the origin gives x = min(max(100 − 405, 0), 1440 − 810) = 0.
    const int x = std::min(std::max(pointer.x() - width / 2, visible.x()), right - width);
    const int y = std::min(std::max(pointer.y() - height / 2, visible.y()), bottom - height);
    return { x, y, width, height };
}

void PinWindowController::close()
{
    if (panel_) {
        panel_->hide();
        // Possibly called from the panel's own event handler: it goes once that has returned.
        panel_->deleteLater();
        // Clearing panel_ here keeps the destructor from deleting the view that deleteLater will
        // delete.
        panel_ = nullptr;
    }
    auto& list = openPins();
    // The pin leaves the order list first, so no static loop can reach a controller that is about
    // to be destroyed.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    auto& controllers = owned();
    const auto found
        = std::find_if(controllers.begin(), controllers.end(), [this](const auto& c) { return c.get() == this; });
    if (found != controllers.end()) {
        // No member may be touched after this block, and neither may anything captured by
        // reference to this controller.
        std::unique_ptr<PinWindowController> self = std::move(*found);
        controllers.erase(found);
        // `this` goes with `self`, after this line.
    }
}

void PinWindowController::closeAll()
{
    // The loop runs over a copy, because each close() erases its pin from openPins().
    const std::vector<PinWindowController*> all = openPins();
    for (PinWindowController* pin : all)
        pin->close();
}

void PinWindowController::makeAllClickable()
{
    for (PinWindowController* pin : openPins())
        pin->setClickThrough(false);
}

bool PinWindowController::anyClickThrough()
{
    return std::any_of(
        openPins().begin(), openPins().end(), [](const PinWindowController* pin) { return pin->isClickThrough(); });
}

void PinWindowController::resizeToWidth(double width)
{
    if (!panel_)
        return;
    // Worked numbers: with an aspect of 1.6, a width of 800 gives a height of 500. A width of 20
    // is raised to 60 and gives 38.
    width = std::clamp(width, kMinWidth, kMaxWidth);
    const double height = width / aspect_;
    const QPoint topLeft = panel_->geometry().topLeft();
    panel_->setGeometry(topLeft.x(), topLeft.y(), static_cast<int>(std::lround(width)),
        std::max(1, static_cast<int>(std::lround(height))));
    panel_->update();
}

void PinWindowController::resizeBy(double factor)
{
    // Non-finite factors from the wheel or a gesture are ignored. A factor of 0 shrinks the pin to
    // the minimum width.
    if (panel_ && std::isfinite(factor))
        resizeToWidth(factor * panel_->width());
}

void PinWindowController::changeOpacity(double delta)
{
    if (panel_ && std::isfinite(delta))
        panel_->setWindowOpacity(std::clamp(panel_->windowOpacity() + delta, kMinOpacity, 1.0));
}

void PinWindowController::setClickThrough(bool on)
{
    // Asking for the current state does nothing, so the flags are only rewritten when the state
    // changes.
    if (!panel_ || on == clickThrough_)
        return;
    clickThrough_ = on;
    // Changed on the native window in place: making a new one would move and flash the pin.
    panel_->overrideWindowFlags(pinFlags(on));
    // The native window may not exist yet; the widget flags set above then take effect once it is
    // created.
    if (QWindow* window = panel_->windowHandle())
        window->setFlags(pinFlags(on));
    // The widget also ignores mouse events, so it doesn't react while input passes through.
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents, on);
}

std::unique_ptr<QMenu> PinWindowController::makeMenu()
{
    auto menu = std::make_unique<QMenu>();
    QPointer<PinWindowController> self(this);
    auto add = [&](QMenu* to, const QString& title, void (PinWindowController::*action)()) {
        QAction* item = to->addAction(title);
        // Each action is connected with the controller as its context and checks the guarded
        // pointer, so an action on a pin that is already closed does nothing.
        QObject::connect(item, &QAction::triggered, this, [self, action] {
            if (self)
                (self.data()->*action)();
        });
        return item;
    };
    add(menu.get(), QStringLiteral("Copy"), &PinWindowController::copyClicked);
    add(menu.get(), QStringLiteral("Annotate"), &PinWindowController::annotateClicked);
    menu->addSeparator();
    QMenu* opacity = menu->addMenu(QStringLiteral("Opacity"));
    // The current opacity is rounded to a percentage; at 0.6, that is 60, so none of the four
    // choices is checked.
    const int current = panel_ ? static_cast<int>(std::lround(panel_->windowOpacity() * 100)) : 100;
    for (const int percent : { 100, 75, 50, 25 }) {
        QAction* item = opacity->addAction(QString::number(percent) + QLatin1Char('%'));
        item->setCheckable(true);
        item->setChecked(percent == current);
        QObject::connect(item, &QAction::triggered, this, [self, percent] {
            if (self)
                self->opacityClicked(percent);
        });
    }
    add(menu.get(), QStringLiteral("Actual Size"), &PinWindowController::actualSizeClicked);
    add(menu.get(), QStringLiteral("Click-Through"), &PinWindowController::clickThroughClicked);
    menu->addSeparator();
    add(menu.get(), QStringLiteral("Close"), &PinWindowController::closeClicked);
    // "Close All Pins" is offered only when more than one pin is open.
    if (openPins().size() > 1)
        add(menu.get(), QStringLiteral("Close All Pins"), &PinWindowController::closeAllClicked);
    return menu;
}

void PinWindowController::copyClicked()
{
    // The toast appears even when no copy service is set.
    if (const auto& copy = services_.copyToClipboard)
        copy(capture_);
    Toast::show(QStringLiteral("Copied to clipboard"));
}

void PinWindowController::annotateClicked()
{
    if (const auto& openEditor = services_.openEditor)
        openEditor(capture_, EditorState {}, false);
}

void PinWindowController::opacityClicked(int percent)
{
    // Each offered percentage is at least 25, so the clamp to kMinOpacity leaves it unchanged.
    if (panel_)
        panel_->setWindowOpacity(std::clamp(percent / 100.0, kMinOpacity, 1.0));
}

void PinWindowController::actualSizeClicked()
{
    // The width in points gives one point per point of the capture: 2880 pixels at scale 2 gives
    // 1440. The result is still clamped to 6000.
    resizeToWidth(pointSize(capture_).width());
}

void PinWindowController::clickThroughClicked()
{
    // Once input passes through, the pin itself can't turn this off; the toast names the places
    // that can.
    setClickThrough(true);
    Toast::show(QStringLiteral("Click-through on — turn it off from the tray icon ▸ Pins, or from History"));
}

void PinWindowController::closeClicked()
{
    close();
}

void PinWindowController::closeAllClicked()
{
    closeAll();
}

} // namespace zorv
