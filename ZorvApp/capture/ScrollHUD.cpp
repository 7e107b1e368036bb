/*
 * Builds a frameless panel that never activates or takes focus, holding one elided line of text
 * and a Done button. show closes any earlier panel, builds a new one, caps the label at the
 * screen's width, and places the panel with frameFor. setMessage re-elides the text and widens the
 * panel only when the text needs more room. The panel deletes itself when closed; panel_ is a
 * QPointer and follows that, while the raw child pointers are cleared by close.
 */
#include "ZorvApp/capture/ScrollHUD.h"

#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/PillButton.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zorv {

ScrollHUD::ScrollHUD() = default;

ScrollHUD::~ScrollHUD()
{
    close();
}

QRect ScrollHUD::frameFor(const QSize& size, const QRect& visibleFrame, const QRect& avoid)
{
    // Centred horizontally: a frame at x 0, 1920 wide, and a panel 400 wide give left 760.
    const int left = visibleFrame.x() + visibleFrame.width() / 2 - size.width() / 2;
    const QRect top(QPoint(left, visibleFrame.y() + kTopGap), size);
    if (avoid.isEmpty() || !top.intersects(avoid))
        return top;
    // QRect::bottom() is the last row inside, so +1 is the first row below: an avoid of y 100 and
    // height 500 puts the panel at 600 + kTopGap = 614.
    const QRect below(QPoint(left, avoid.bottom() + 1 + kTopGap), size);
    // The lower place is used only if the whole panel fits inside the visible frame.
    if (visibleFrame.contains(below))
        return below;
    // No room below the region: nowhere is out of sight, so the usual place.
    return top;
}

void ScrollHUD::show(QScreen* screen, const QString& message, std::function<void()> onDone, const QRect& avoid)
{
    // At most one panel exists at a time; showing again replaces the old one.
    close();
    onDone_ = std::move(onDone);

    auto* panel = new QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus);
    // Closing deletes the widget, which is why panel_ is a QPointer and the child pointers are
    // dropped in close.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setWindowTitle(QStringLiteral("Scrolling Capture"));
    markTransient(panel);

    auto* stack = new QWidget;
    auto* row = new QHBoxLayout(stack);
    row->setSpacing(kSpacing);
    row->setContentsMargins(18, 8, 8, 8);
    label_ = new QLabel;
    QFont font = label_->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
    label_->setTextFormat(Qt::PlainText);
    done_ = PillButton::make(QStringLiteral("Done"), [this] { doneClicked(); });
    done_->setShortcut(Qt::Key_Return);
    done_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(label_, 1);
    row->addWidget(done_);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Glass::surface(stack));

    const QRect visible = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Never wider than the screen: what does not fit is cut at the tail.
    chrome_ = panel->sizeHint().width() - label_->sizeHint().width();
    labelRoom_ = std::max(40, visible.width() - chrome_);
    message_ = message;
    showMessage();
    // The width follows the elided label, so a short message gives a narrow capsule.
    const QSize size(chrome_ + label_->sizeHint().width(), panel->sizeHint().height());
    panel->setGeometry(frameFor(size, visible, avoid));
    panel->show();
    panel->raise();
    panel_ = panel;
}

void ScrollHUD::setMessage(const QString& message)
{
    if (!panel_)
        return;
    message_ = message;
    showMessage();
    // The label grows with the height it reports; keep the capsule centred where it is.
    const int width = chrome_ + label_->sizeHint().width();
    // The panel only grows, never shrinks, and the centre x stays where it was.
    if (width > panel_->width()) {
        const QRect frame = panel_->geometry();
        panel_->setGeometry(frame.center().x() - width / 2, frame.y(), width, frame.height());
    }
}

QString ScrollHUD::message() const
{
    // Empty once the panel is gone, even if message_ still holds old text.
    return panel_ ? message_ : QString();
}

void ScrollHUD::showMessage()
{
    label_->setText(label_->fontMetrics().elidedText(message_, Qt::ElideRight, labelRoom_));
}

void ScrollHUD::close()
{
    if (panel_)
        panel_->close();
    panel_ = nullptr;
    // label_ and done_ point into the deleted panel, so they are cleared rather than left
    // dangling.
    label_ = nullptr;
    done_ = nullptr;
}

void ScrollHUD::doneClicked()
{
    if (onDone_)
        onDone_();
}

} // namespace zorv
