/*
 * Shows a full-screen view over one screen in which the window under the pointer is highlighted,
 * and reports which window a left click chose. WindowPicker::present builds or reuses its single
 * PickerView and fills it with the window items for that screen. It then installs an onFinish
 * callback and hands the view to ChooserInput together with a check that the showing is still on.
 * PickerView turns pointer moves into hover changes on its WindowPickerModel and paints the
 * dimming, the outline and the label pill. Every ending goes through finish, whose callback closes
 * the picker, restoring the saved focus, before the caller's completion runs.
 */
#include "ZorvApp/capture/WindowPicker.h"

#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/capture/ChooserInput.h"
#include "ZorvApp/capture/OverlayPainting.h"
#include "ZorvApp/capture/ScreenCaptureService.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace zorv {

PickerView::PickerView(bool live)
    : live_(live)
{
    // Bypassing the window manager keeps the window from being placed, decorated or focused by it,
    // and stays-on-top keeps it above the windows being pointed at.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    // The window that had activation keeps it; keyboard and pointer reach this view through the
    // grabs ChooserInput takes instead.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Fixed for the life of the view, which is why present deletes and rebuilds a view whose mode
    // no longer matches.
    setAttribute(live ? Qt::WA_TranslucentBackground : Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Zorvik window picker"));
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PickerView::reset(const std::optional<Capture>& frozen, std::vector<WindowPickerModel::Item> items)
{
    frozen_ = frozen ? frozen->image : QImage();
    if (frozen)
        frozen_.setDevicePixelRatio(frozen->scale > 0 ? frozen->scale : 1);
    model_ = WindowPickerModel(std::move(items));
    // ended_ starts true, so finish does nothing until a showing is reset; clearing it here allows
    // exactly one onFinish call for this showing.
    ended_ = false;
    hoverChanges_ = 0;
    update();
}

void PickerView::updateHover(QPointF point)
{
    // The old area is taken before the model moves, so both the old and the new highlight get
    // repainted; when the model reports no change, nothing is repainted or counted.
    const QRectF before = hoverArea();
    if (!model_.updateHover({ point.x(), point.y() }))
        return;
    ++hoverChanges_;
    update(before.toAlignedRect());
    update(hoverArea().toAlignedRect());
}

// With nothing hovered this is empty, so leaving every window still repaints the whole screen
// through the old area.
QRectF PickerView::hoverArea() const
{
    // The dimming covers the whole screen, so any change of highlight repaints all of it.
    return model_.hovered() ? QRectF(rect()) : QRectF();
}

QFont PickerView::labelFont() const
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    return font;
}

QString PickerView::labelText() const
{
    const WindowPickerModel::Item* item = model_.hovered();
    if (!item)
        return {};
    return QString::fromStdString(WindowPickerModel::label(item->applicationName, item->shown()));
}

QRectF PickerView::labelPill() const
{
    const WindowPickerModel::Item* item = model_.hovered();
    if (!item)
        return {};
    // Measured with the same font the paint uses, so the words fit the pill that paintEvent fills.
    const QSizeF text = QFontMetricsF(labelFont()).size(Qt::TextSingleLine, labelText());
    return toQt(WindowPickerModel::pillFrame(item->shown(), text.width(), text.height(), width()));
}

void PickerView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Limits drawing to the areas updateHover asked for.
    painter.setClipRegion(event->region());
    if (live_) {
        // Barely tinted, so the desktop beneath looks untouched until a window is highlighted.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.01F));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (frozen_.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        OverlayPainting::drawImage(painter, QPointF(0, 0), frozen_);

    const WindowPickerModel::Item* item = model_.hovered();
    if (!item)
        return;
    const QRectF bounds(rect());
    const QRectF r = toQt(item->shown());
    // Everything but the window, dimmed.
    QPainterPath outside;
    // Under odd-even fill, the window's rectangle, clipped to the screen, becomes a hole in the
    // screen-sized rectangle.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(bounds);
    outside.addRect(r & bounds);
    painter.fillPath(outside, QColor::fromRgbF(0, 0, 0, 0.35F));

    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.12F);
    painter.fillRect(r, accent);
    // The outline is inset by half its 2-pixel width, so the stroke, centred on the path, lies
    // wholly inside the window's rectangle.
    accent.setAlphaF(1);
    painter.setPen(QPen(accent, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(1, 1, -1, -1));

    const QRectF pill = labelPill();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.75F));
    painter.drawRoundedRect(pill, 6, 6);
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    // Inset by the same paddings the model adds when it sizes the pill, so the text sits at the
    // pill's padded corner.
    painter.drawText(pill.adjusted(WindowPickerModel::pillPaddingX, WindowPickerModel::pillPaddingY,
                         -WindowPickerModel::pillPaddingX, -WindowPickerModel::pillPaddingY),
        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, labelText());
}

void PickerView::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
}

void PickerView::mousePressEvent(QMouseEvent* event)
{
    // Only the left button answers; a right click is no way to choose or to cancel.
    if (event->button() != Qt::LeftButton)
        return;
    // Refreshed at the press point, since no move may have arrived since the showing began.
    updateHover(event->position());
    // A click on a window chooses it, a click on the desktop cancels.
    const WindowPickerModel::Item* item = model_.hovered();
    finish(item ? std::optional<std::uint32_t>(item->id) : std::nullopt);
}

void PickerView::keyPressEvent(QKeyEvent* event)
{
    // Every other key is swallowed, not passed on.
    if (event->key() == Qt::Key_Escape)
        cancel();
}

void PickerView::cancel()
{
    finish(std::nullopt);
}

// ended_ is set before the callback runs, so a cancel reached again while that callback closes the
// picker cannot report a second time.
void PickerView::finish(std::optional<std::uint32_t> id)
{
    if (ended_)
        return;
    ended_ = true;
    if (onFinish)
        onFinish(id);
}

WindowPicker::~WindowPicker()
{
    if (view_) {
        // With onFinish cleared, no caller's completion runs while the picker is being destroyed.
        view_->onFinish = nullptr;
        close();
        delete view_.data();
    }
}

void WindowPicker::present(const std::optional<Capture>& frozen, std::vector<ScreenWindow> windows, QScreen* screen,
    WindowPickerModel::Measure measure, Completion completion)
{
    // An earlier showing still open would hold the grabs: end it as a cancel so its caller hears.
    if (shown_ && view_)
        view_->cancel();
    // No frame means a live, see-through view.
    const bool live = !frozen;
    // The compositing manager came or went since the last showing.
    if (view_ && view_->isLive() != live) {
        // Cleared before deletion so the old callback cannot fire; view_ is a QPointer, so it
        // reads null afterwards and a new view is built below.
        view_->onFinish = nullptr;
        delete view_.data();
    }
    if (!view_)
        view_ = new PickerView(live);
    PickerView* view = view_;
    // A live view with no screen covers the primary one; a frozen view with no screen covers a
    // frame at the origin the size of its image.
    if (!screen && live)
        screen = QGuiApplication::primaryScreen();
    const QSize frozenSize = frozen ? frozen->image.size() : QSize();
    const QRect frame = screen ? screen->geometry() : QRect(QPoint(0, 0), frozenSize);
    // Without a screen and with a 1920 × 1080 frame, the view frame is (0, 0, 1920, 1080), the
    // pixel rectangle is {0, 0, 1920, 1080} and the scale is 1.
    const PixelRect pixels = [&] {
        if (!screen)
            return PixelRect { 0, 0, frozenSize.width(), frozenSize.height() };
        const QRect p = ScreenCaptureService::pixelGeometry(screen);
        return PixelRect { p.x(), p.y(), p.width(), p.height() };
    }();
    const double scale = screen ? screen->devicePixelRatio() : 1;
    view->reset(frozen, WindowPickerModel::items(windows, pixels, scale, measure));

    QPointer<WindowPicker> self(this);
    // The windows are kept so the chosen id maps back to its full ScreenWindow; if ids repeat, the
    // last match wins.
    view->onFinish = [self, windows = std::move(windows), completion](std::optional<std::uint32_t> id) {
        // The guard skips close when the picker has been destroyed; closing comes before the
        // completion, so the caller sees the picker already gone.
        if (self)
            self->close();
        std::optional<ScreenWindow> chosen;
        if (id)
            for (const ScreenWindow& window : windows)
                if (window.id == *id)
                    chosen = window;
        if (completion)
            completion(chosen);
    };

    // Made before the input is taken, and restored by close.
    focus_.emplace();
    shown_ = true;
    QPointer<WindowPicker> picker(this);
    // The check reports whether this picker still exists and is still showing.
    ChooserInput::present(view, frame, this, [picker] { return picker && picker->isShown(); });
    view->setFocus();
    // Highlights whatever window is already under the pointer without waiting for the first move.
    view->updateHover(view->mapFromGlobal(QCursor::pos().toPointF()));
}

void WindowPicker::close()
{
    // The guard lets close run safely from both the destructor and the finish callback.
    if (!shown_)
        return;
    shown_ = false;
    ChooserInput::dismiss(view_);
    if (focus_)
        focus_->restore();
    focus_.reset();
}

} // namespace zorv
