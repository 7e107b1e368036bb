/*
 * Builds the always-on-top panels shown around a screen recording: a countdown number before
 * capture, a floating control strip during it, and a dashed outline just outside the recorded
 * area. Each one is a frameless, non-focusing tool window that deletes itself when closed, so the
 * owners keep it only through a QPointer and clear their raw pointers to its children when it
 * goes. CountdownOverlay advances by single-shot timers that check a shared alive flag, so a timer
 * that fires after the overlay is gone does nothing; it then fades out and calls `done` at most
 * once. RecordingControls builds a new panel on each show and places it with frameFor, out of the
 * recorded area where there is room.
 */
#include "ZorvApp/recording/RecordingOverlays.h"

#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/KeyNames.h"
#include "ZorvApp/kit/PillButton.h"
#include "ZorvApp/kit/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace zorv {

namespace {

// Tool windows that stay above everything, bypass the X11 window manager and never take keyboard
// focus, so the application being recorded keeps it.
constexpr Qt::WindowFlags kPanelFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
    | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus;

// A bare top-level panel with those flags, deleted by Qt when closed and painted over a
// see-through background; the caller fills it and shows it.
QWidget* makePanel(const QString& title)
{
    auto* panel = new QWidget(nullptr, kPanelFlags);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    // Never the active window, which is what Qt otherwise waits for before it shows a tooltip.
    panel->setAttribute(Qt::WA_AlwaysShowToolTips);
    panel->setWindowTitle(title);
    markTransient(panel);
    return panel;
}

// The window manager doesn't manage these panels, so dragging by the background is ours.
class DragByBackground : public QObject {
public:
    // Parented to the panel, so the filter is deleted along with it.
    explicit DragByBackground(QWidget* panel)
        : QObject(panel)
        , panel_(panel)
    {
    }

protected:
    // Every event is passed on (false), so the children still get their clicks; the filter only
    // watches press, move and release.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // grab_ keeps the pointer's offset from the panel's top-left corner: a press at (510,
            // 120) on a panel at (500, 100) stores (10, 20), and each move then puts the panel at
            // the pointer minus (10, 20).
            if (mouse->button() == Qt::LeftButton)
                grab_ = mouse->globalPosition().toPoint() - panel_->pos();
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Moves only with the left button down and a press seen by this filter; a drag that
            // began elsewhere has no grab_ and is ignored.
            if ((mouse->buttons() & Qt::LeftButton) && grab_)
                panel_->move(mouse->globalPosition().toPoint() - *grab_);
            return false;
        }
        case QEvent::MouseButtonRelease:
            // Any release ends the drag, whichever button it is.
            grab_.reset();
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* panel_;
    std::optional<QPoint> grab_;
};

// Its window is 3 points larger than the area on each side (see makeAreaOutline), so the border is
// drawn just outside what is captured.
class OutlineView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Without a compositor the transparent inside would show black over what is recorded:
    // the window is cut to its border.
    void resizeEvent(QResizeEvent*) override
    {
        // Only a 3-point ring is left: for a 206×106 window, the full rectangle minus the inner
        // 200×100 one.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(3, 3, -3, -3))));
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QPen pen(QColor(255, 59, 48, 230), 2);
        pen.setDashPattern({ 3, 2 }); // 6 on, 4 off at a width of 2
        p.setPen(pen);
        // Inset by 1 so the 2-wide pen covers points 0 to 2 from each edge, inside the 3-point
        // ring the mask keeps.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// A square, icon-only button that never takes focus; with no text on it, the label goes to the
// tooltip and the accessible name.
QAbstractButton* makeIconButton(const QString& symbol, const QString& label, std::function<void()> onClick)
{
    PillButton* button = PillButton::make(QString(), std::move(onClick), Symbols::icon(symbol));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFixedSize(PillButton::kHeight, PillButton::kHeight);
    return button;
}

} // namespace

// Pending timers hold only weak pointers to this flag, never the object itself.
CountdownOverlay::CountdownOverlay()
    : alive_(std::make_shared<bool>(true))
{
}

// The flag turns false and is then freed with the object, so any callback still queued finds it
// false or expired and returns.
CountdownOverlay::~CountdownOverlay()
{
    *alive_ = false;
    // panel_ is null once the panel has closed and deleted itself.
    if (panel_)
        panel_->close();
}

QString CountdownOverlay::shownText() const
{
    // label_ is a raw pointer into the panel, so it is read only while panel_ says the panel still
    // exists.
    return label_ && panel_ ? label_->text() : QString();
}

void CountdownOverlay::run(int seconds, const QRect& area, std::function<void(bool)> done, int stepMs)
{
    done_ = std::move(done);
    stepMs_ = stepMs;

    QWidget* panel = makePanel(QStringLiteral("Countdown"));
    // Clicks pass through the countdown to whatever lies beneath it.
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel;
    label_->setAlignment(Qt::AlignCenter);
    QFont font = label_->font();
    font.setPointSizeF(88);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    label_->setFont(font);
    box->addWidget(label_);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Glass::surface(content, 80));
    panel->setFixedSize(kSide, kSide);
    // Centres the kSide square on the area: an area centred at (960, 540) puts the panel's corner
    // at (880, 460).
    panel->move(area.center() - QPoint(kSide / 2, kSide / 2));
    panel->show();
    panel_ = panel;
    // The first number shows at once; with `seconds` of zero or less, finish runs straight away.
    step(seconds);
}

// Shows `remaining` and, one stepMs later, either reports a cancel or shows remaining - 1; at zero
// it hands over to finish. With 3 seconds the numbers are 3, 2, 1, and done follows after the fade
// and settle.
void CountdownOverlay::step(int remaining)
{
    if (remaining <= 0) {
        finish();
        return;
    }
    label_->setText(QString::number(remaining));
    if (onNumber)
        onNumber(remaining);
    std::weak_ptr<bool> alive = alive_;
    // The lambda captures this; the weak flag is the only thing that tells it this still exists.
    QTimer::singleShot(stepMs_, [this, alive, remaining] {
        if (alive.expired() || !*alive.lock())
            return;
        if (cancelled) {
            if (panel_)
                panel_->close();
            // Moving done_ out leaves it empty, so no later path can call it a second time.
            if (auto done = std::move(done_))
                done(false);
            return;
        }
        step(remaining - 1);
    });
}

void CountdownOverlay::finish()
{
    // The fade and a short pause let the panel leave the screen before capture starts.
    const int fadeMs = stepMs_ * 15 / 100;
    const int settleMs = stepMs_ * 35 / 100;
    if (panel_) {
        // Parented to the panel, so the animation goes with it; on finishing it closes the panel,
        // which then deletes itself.
        auto* fade = new QPropertyAnimation(panel_.data(), "windowOpacity", panel_.data());
        fade->setDuration(fadeMs);
        fade->setEndValue(0.0);
        QObject::connect(fade, &QPropertyAnimation::finished, panel_.data(), &QWidget::close);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(fadeMs + settleMs, [this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        // Closed here as well if the fade has not already closed it; a cancel set during the fade
        // still turns the result into false.
        if (panel_)
            panel_->close();
        if (auto done = std::move(done_))
            done(!cancelled);
    });
}

RecordingControls::RecordingControls() = default;

RecordingControls::~RecordingControls()
{
    // The panel never outlives its controls.
    hide();
}

namespace {

// Only the shortcut's text is built from this; nothing here listens for the key.
const QKeySequence kStopKey(Qt::CTRL | Qt::Key_Escape);

} // namespace

QString RecordingControls::stopLabel()
{
    return KeyNames::withKey(QStringLiteral("Stop recording"), kStopKey);
}

QString RecordingControls::stopHint()
{
    return KeyNames::text(kStopKey) + QStringLiteral(" to stop");
}

// Example: a 1920×1040 visible frame at the origin and a 300×40 fit give a top frame at (810, 10).
// If `avoid` is (600, 0, 800, 600), its 4-point margin meets that frame, so the panel moves to y =
// 0 + 600 + 14 = 614; its bottom at 654 fits within 1040, so that frame is returned.
QRect RecordingControls::frameFor(const QSize& fitting, const QRect& visibleFrame, const QRect& avoid)
{
    const QRect top(visibleFrame.x() + (visibleFrame.width() - fitting.width()) / 2, visibleFrame.y() + 10,
        fitting.width(), fitting.height());
    // The controls would show in the video otherwise.
    if (avoid.isEmpty() || !top.intersects(avoid.adjusted(-4, -4, 4, 4)))
        return top;
    const QRect below = top.translated(0, avoid.y() + avoid.height() + 14 - top.y());
    if (below.y() + below.height() <= visibleFrame.y() + visibleFrame.height())
        return below;
    // Nowhere below fits, so it stays at the top even though it covers `avoid`.
    return top;
}

QString RecordingControls::timeText() const
{
    return time_ ? time_->text() : QString();
}

std::optional<qsizetype> RecordingControls::screenApartFrom(const QList<QRect>& screens, const QRect& area)
{
    // Scans in order; an empty list gives nothing.
    for (qsizetype i = 0; i < screens.size(); ++i)
        if (!screens[i].intersects(area))
            return i;
    return std::nullopt;
}

void RecordingControls::show(QScreen* screen, const QRect& avoid)
{
    // The old panel is closed and its pointers cleared first, so calling show again replaces the
    // panel rather than adding one.
    hide();
    QWidget* panel = makePanel(QStringLiteral("Recording"));

    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(12, 5, 5, 5);
    box->setSpacing(8);

    auto* icon = new QLabel;
    icon->setPixmap(Symbols::icon(QStringLiteral("record.circle.fill")).pixmap(16, 16));
    icon->setAccessibleName(QStringLiteral("Recording"));
    time_ = new QLabel(QStringLiteral("0:00"));
    QFont timeFont = time_->font();
    timeFont.setPointSizeF(13);
    timeFont.setWeight(QFont::DemiBold);
    timeFont.setFamily(QStringLiteral("monospace"));
    time_->setFont(timeFont);
    time_->setTextFormat(Qt::PlainText);
    auto* hint = new QLabel(stopHint());
    QFont hintFont = hint->font();
    hintFont.setPointSizeF(12);
    hint->setFont(hintFont);
    QPalette hintPalette = hint->palette();
    QColor secondary = hintPalette.color(QPalette::WindowText);
    secondary.setAlphaF(0.6);
    hintPalette.setColor(QPalette::WindowText, secondary);
    hint->setPalette(hintPalette);

    // onPause and onStop are read at click time, so they can be set or changed after show.
    pauseButton_ = makeIconButton(QStringLiteral("pause.fill"), QStringLiteral("Pause recording"), [this] {
        if (onPause)
            onPause();
    });
    stopButton_ = makeIconButton(QStringLiteral("stop.fill"), stopLabel(), [this] {
        if (onStop)
            onStop();
    });

    box->addWidget(icon);
    box->addWidget(time_);
    box->addWidget(hint);
    box->addSpacing(4);
    box->addWidget(pauseButton_);
    box->addWidget(stopButton_);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Glass::surface(row));
    // The filter goes on the panel and every child except buttons, so a press on the labels or the
    // glass starts a drag while the buttons keep their own clicks.
    auto* drag = new DragByBackground(panel);
    panel->installEventFilter(drag);
    for (QWidget* child : panel->findChildren<QWidget*>())
        if (!qobject_cast<QAbstractButton*>(child))
            child->installEventFilter(drag);

    // Without a screen the panel is placed as if on an 800×600 screen at the origin.
    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Lays the row out first, so sizeHint is the real size that frameFor centres.
    panel->adjustSize();
    panel->setGeometry(frameFor(panel->sizeHint(), visible, avoid));
    panel->show();
    panel_ = panel;
}

// The labels and buttons live inside the panel, which deletes itself on close, so their pointers
// are cleared too; every setter then does nothing until the next show.
void RecordingControls::hide()
{
    if (panel_)
        panel_->close();
    panel_ = nullptr;
    time_ = nullptr;
    pauseButton_ = nullptr;
    stopButton_ = nullptr;
}

// Does nothing while no panel is shown; otherwise it swaps icon, tooltip and accessible name, and
// dims the time to half opacity while paused.
void RecordingControls::setPaused(bool paused)
{
    if (!pauseButton_)
        return;
    const QString label = paused ? QStringLiteral("Resume recording") : QStringLiteral("Pause recording");
    pauseButton_->setIcon(Symbols::icon(paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill")));
    pauseButton_->setToolTip(label);
    pauseButton_->setAccessibleName(label);
    if (time_) {
        QPalette palette = time_->palette();
        QColor colour = palette.color(QPalette::WindowText);
        colour.setAlphaF(paused ? 0.5 : 1.0);
        palette.setColor(QPalette::WindowText, colour);
        time_->setPalette(palette);
    }
}

void RecordingControls::setTime(const QString& text)
{
    if (time_)
        time_->setText(text);
}

// The returned window deletes itself when closed. It is grown by 3 on each side, so an area at
// (100, 100) of 640×480 gives a window at (97, 97) of 646×486.
QWidget* makeAreaOutline(const QRect& area)
{
    auto* outline = new OutlineView(nullptr, kPanelFlags);
    outline->setAttribute(Qt::WA_DeleteOnClose);
    outline->setAttribute(Qt::WA_ShowWithoutActivating);
    outline->setAttribute(Qt::WA_TranslucentBackground);
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    outline->setWindowTitle(QStringLiteral("Recording Area"));
    markTransient(outline);
    outline->setGeometry(area.adjusted(-3, -3, 3, 3));
    outline->show();
    return outline;
}

} // namespace zorv
