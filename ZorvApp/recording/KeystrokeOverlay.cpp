/*
 * Runs the keystroke pill. show builds a frameless, click-through panel that holds a glass pill
 * with a label, and starts a keyboard watch whose presses are queued to the main thread. Each
 * press is turned into text by KeystrokeLabel, and presses with no text are ignored. display shows
 * the rest at full opacity and restarts a single-shot hold timer whose timeout fades the pill out.
 * Without a compositor, a see-through window would show black, so the panel is masked to the
 * pill's capsule and hidden once a fade ends; hide tears all of this down and may be called again.
 */
#include "ZorvApp/recording/KeystrokeOverlay.h"

#include "ZorvApp/kit/Glass.h"
#include "core/recording/KeystrokeLabel.h"
#include "platform/capture/WindowFilter.h"
#include "platform/x11/X11Session.h"

#include <QEvent>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zorv {

KeystrokeOverlay::KeystrokeOverlay(std::shared_ptr<GlobalInput> input)
    : input_(std::move(input))
{
    // Single-shot and restarted by every display, so the fade begins kHoldMs after the last press,
    // not the first.
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kHoldMs);
    connect(&hideTimer_, &QTimer::timeout, this, &KeystrokeOverlay::fadeOut);
}

KeystrokeOverlay::~KeystrokeOverlay()
{
    hide();
}

// Example: for area (0, 0, 1920, 1080), width is min(1904, 560) = 560, lift is min(86.4, 48) = 48,
// x is round(1360 / 2) = 680 and bottom is 1032, giving (680, 968, 560, 64). An area narrower than
// 16 would make the width negative, so the result clamps it to 0.
QRect KeystrokeOverlay::panelFrame(const QRect& area)
{
    const int width = std::min(area.width() - 16, kMaxPanelWidth);
    const int lift = static_cast<int>(std::lround(std::min(area.height() * 0.08, 48.0)));
    const int x = area.x() + static_cast<int>(std::lround((area.width() - width) / 2.0));
    const int bottom = area.y() + area.height() - lift;
    return QRect(x, bottom - kPanelHeight, std::max(width, 0), kPanelHeight);
}

std::optional<QString> KeystrokeOverlay::show(const QRect& area)
{
    // Closes any panel from an earlier show and stops its watch, so calling show twice leaves a
    // single panel.
    hide();
    auto* panel = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    // The panel deletes itself when closed, which is why hide only closes it and panel_ is a
    // QPointer.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setWindowTitle(QStringLiteral("Keystrokes"));

    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(22, 10, 22, 10);
    label_ = new QLabel;
    QFont font = label_->font();
    font.setPointSizeF(26);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    row->addWidget(label_);
    pill_ = Glass::surface(content);
    opacity_ = new QGraphicsOpacityEffect(pill_);
    // The pill starts invisible: the empty panel may be on screen before any key, and only display
    // raises the opacity.
    opacity_->setOpacity(0);
    pill_->setGraphicsEffect(opacity_);
    // The pill grows and shrinks with its text after the layout has run; the mask follows.
    pill_->installEventFilter(this);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    column->addWidget(pill_, 0, Qt::AlignHCenter | Qt::AlignBottom);
    // The pill can't grow wider than the panel, so a long label stays inside it.
    pill_->setMaximumWidth(panelFrame(area).width());

    panel->setGeometry(panelFrame(area));
    panel_ = panel;
    // Recordings keep the pill while leaving our other windows out.
    markOwnWindowKind(static_cast<std::uint32_t>(panel->winId()), OwnWindowKind::keystrokes);
    // Without a compositor a see-through window shows black, so the panel only appears while
    // the pill does, cut to its capsule.
    if (X11Session::compositing())
        panel->show();

    // Presses arrive on the watch thread. Each one is queued to this object's thread, and the
    // QPointer check drops any press that arrives after the overlay has been deleted.
    GlobalInputEvents events;
    QPointer<KeystrokeOverlay> self(this);
    events.keyPressed = [self](const RawKeyPress& key) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, key] {
                if (self)
                    self->keyPressed(key);
            },
            Qt::QueuedConnection);
    };
    if (!input_)
        return QStringLiteral("no keyboard monitor");
    auto watched = input_->watch(std::move(events));
    if (!watched)
        return QString::fromStdString(watched.error());
    // Kept until hide, which resets it to end the watch.
    watch_ = std::move(*watched);
    return std::nullopt;
}

void KeystrokeOverlay::hide()
{
    // Joins the watch thread: no key press is handed over after this.
    watch_.reset();
    hideTimer_.stop();
    if (fade_)
        fade_->stop();
    if (panel_)
        panel_->close();
    // These raw pointers point into the panel, which deletes itself on close, so they are cleared
    // here rather than deleted.
    panel_ = nullptr;
    pill_ = nullptr;
    label_ = nullptr;
    opacity_ = nullptr;
}

void KeystrokeOverlay::keyPressed(const RawKeyPress& key)
{
    if (const auto text = KeystrokeLabel::labelForKeysym(key.keysym, key.xState))
        display(QString::fromStdString(*text));
}

void KeystrokeOverlay::display(const QString& text)
{
    // A press repeats only if its text matches the last one and came less than kHoldMs later. For
    // example, the same text three times 500 ms apart shows "  ×3", and a fourth press 2 s later
    // starts again at 1. The count is updated before the panel check, so presses are tallied even
    // with no panel.
    const bool repeat = text == lastLabel_ && lastPress_.isValid() && lastPress_.elapsed() < kHoldMs;
    repeatCount_ = repeat ? repeatCount_ + 1 : 1;
    lastLabel_ = text;
    lastPress_.start();
    if (!panel_)
        return;
    label_->setText(repeatCount_ == 1 ? text : text + QStringLiteral("  \u00D7") + QString::number(repeatCount_));
    if (fade_)
        fade_->stop();
    opacity_->setOpacity(1);
    // Runs the layout now, so the pill takes the new text's size before the mask is cut; otherwise
    // the capsule would fit the previous label.
    panel_->layout()->activate();
    maskToPill();
    // Needed where there is no compositor: show left the panel hidden, and the last fade hid it
    // again.
    if (!panel_->isVisible())
        panel_->show();
    hideTimer_.start();
}

bool KeystrokeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the capsule mask in step whenever the layout moves or resizes the pill outside
    // display.
    if (watched == pill_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        maskToPill();
    return QObject::eventFilter(watched, event);
}

void KeystrokeOverlay::maskToPill()
{
    // With a compositor the panel stays unmasked and the translucent background shows through
    // around the pill.
    if (!panel_ || !pill_ || X11Session::compositing())
        return;
    const QRect pill = pill_->geometry();
    QPainterPath capsule;
    // Radii of half the height turn the ends into full semicircles; a pill 44 high gets radius 22.
    capsule.addRoundedRect(QRectF(pill), pill.height() / 2.0, pill.height() / 2.0);
    panel_->setMask(QRegion(capsule.toFillPolygon().toPolygon()));
}

void KeystrokeOverlay::fadeOut()
{
    if (!panel_ || !opacity_)
        return;
    // The overlay owns the animation, and the animation deletes itself when stopped or finished,
    // so fade_, a QPointer, goes null then. display and hide stop a running fade through that
    // pointer.
    auto* fade = new QPropertyAnimation(opacity_, "opacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(opacity_->opacity());
    fade->setEndValue(0.0);
    // Captured as a QPointer, so a fade that ends after hide doesn't touch a deleted window.
    QPointer<QWidget> panel = panel_;
    connect(fade, &QPropertyAnimation::finished, this, [panel] {
        if (panel && !X11Session::compositing())
            panel->hide();
    });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QString KeystrokeOverlay::shownText() const
{
    return label_ ? label_->text() : QString();
}

double KeystrokeOverlay::pillOpacity() const
{
    return opacity_ ? opacity_->opacity() : 0.0;
}

} // namespace zorv
