/*
 * Shows one short status message at a time in a frameless, click-through capsule near the bottom
 * of the screen under the pointer. Toast::show removes at once any panel still held in the shared
 * current() slot, builds a ToastPanel, places it with frameFor and starts its hide timer. On
 * timeout the panel fades its window opacity to zero and deletes itself, clearing the slot only if
 * the slot still holds that panel.
 */
#include "ZorvApp/kit/Toast.h"

#include "ZorvApp/base/ScreenUnderMouse.h"
#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>

namespace zorv {

// Draws one line of text, elided in the middle to its current width; its minimum width of 0 lets
// the capsule's layout squeeze it below the text's natural width.
class ElidedLabel : public QWidget {
public:
    explicit ElidedLabel(const QString& text)
        : text_(text)
    {
        QFont medium = font();
        medium.setPixelSize(14);
        medium.setWeight(QFont::Medium);
        setFont(medium);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return { metrics.horizontalAdvance(text_) + 1, metrics.height() };
    }
    QSize minimumSizeHint() const override { return { 0, QFontMetrics(font()).height() }; }
    QString shownText() const { return QFontMetrics(font()).elidedText(text_, Qt::ElideMiddle, width()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString text_;
};

namespace {

QPointer<ToastPanel>& current()
{
    // A QPointer, so the slot reads null once its panel has been deleted by any path.
    static QPointer<ToastPanel> panel;
    return panel;
}

void removeNow(ToastPanel* panel)
{
    // The timer stops first, so a pending timeout cannot start a fade on a panel that is already
    // being removed.
    panel->hideTimer().stop();
    panel->hide();
    panel->deleteLater();
}

} // namespace

ToastPanel::ToastPanel(const QString& message, ToastKind kind)
    : QWidget(nullptr,
        Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::WindowTransparentForInput)
    , message_(message)
    , kind_(kind)
{
    markTransient(this);
    // Never shown as a title; it names the message for assistive tools and window lists.
    setWindowTitle(QStringLiteral("Zorvik toast: ") + message);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    auto* stack = new QWidget;
    auto* row = new QHBoxLayout(stack);
    row->setSpacing(8);
    row->setContentsMargins(16, 12, 18, 12);
    auto* mark = new QLabel;
    // success breaks out to the return below, which also covers any value outside the three kinds.
    const QIcon icon = [kind] {
        switch (kind) {
        case ToastKind::error:
            return Symbols::icon("exclamationmark.triangle.fill", Symbols::systemOrange);
        case ToastKind::notice:
            return Symbols::icon("info.circle.fill", Symbols::systemBlue);
        case ToastKind::success:
            break;
        }
        return Symbols::icon("checkmark.circle.fill", Symbols::systemGreen);
    }();
    // Asked for at the panel's device pixel ratio so the 18-point mark stays sharp on high-density
    // screens.
    mark->setPixmap(icon.pixmap(QSize(18, 18), devicePixelRatioF()));
    mark->setFixedSize(18, 18);
    label_ = new ElidedLabel(message);
    row->addWidget(mark);
    row->addWidget(label_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Glass::surface(stack));

    hideTimer_.setSingleShot(true);
    // Errors stay up 3500 ms and the other kinds 2200 ms before the fade begins.
    hideTimer_.setInterval(isError() ? Toast::kErrorShowMs : Toast::kShowMs);
    connect(&hideTimer_, &QTimer::timeout, this, &ToastPanel::startFade);
}

QString ToastPanel::shownText() const
{
    return label_->shownText();
}

void ToastPanel::startFade()
{
    // Stopped here as well because startFade can also be called directly, not only from the timer.
    hideTimer_.stop();
    // A second call during the fade does nothing, so there is only one animation and one deletion.
    if (fade_)
        return;
    // Parented to the panel, so it is deleted along with it.
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
    fade_->setDuration(Toast::kFadeMs);
    fade_->setStartValue(1.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QPropertyAnimation::finished, this, [this] {
        // A newer toast may have taken the slot meanwhile; only this panel goes.
        if (current() == this)
            current() = nullptr;
        hide();
        deleteLater();
    });
    fade_->start();
}

void Toast::show(const QString& message, bool isError)
{
    show(message, isError ? ToastKind::error : ToastKind::success);
}

void Toast::show(const QString& message, ToastKind kind)
{
    if (ToastPanel* old = current()) {
        current() = nullptr;
        removeNow(old);
    }
    auto* panel = new ToastPanel(message, kind);
    QScreen* screen = screenUnderMouse();
    // With no screen under the pointer, an 800 × 600 area at the origin is assumed.
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    panel->setGeometry(frameFor(panel->sizeHint(), visible));
    panel->setWindowOpacity(1.0);
    panel->show();
    panel->raise();
    // Set before the timer starts, so panel() reports this toast for its whole life, through the
    // fade.
    current() = panel;
    panel->hideTimer().start();
}

ToastPanel* Toast::panel()
{
    return current();
}

QRect Toast::frameFor(const QSize& fitting, const QRect& visibleFrame)
{
    // Example: a 300 × 44 toast on a 1440 × 900 area at the origin gets width 300, x = (1440 −
    // 300) / 2 = 570 and y = 900 − 90 − 44 = 766; a 2000-wide toast is cut to 1400 and x becomes
    // 20.
    const int width = std::min(fitting.width(), visibleFrame.width() - kSideMargin);
    const int height = fitting.height();
    const int x = visibleFrame.x() + (visibleFrame.width() - width) / 2;
    const int y = visibleFrame.y() + visibleFrame.height() - kBottomOffset - height;
    return { x, y, width, height };
}

} // namespace zorv
