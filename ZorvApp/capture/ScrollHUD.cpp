#include "ZorvApp/capture/ScrollHUD.h"

#include "ZorvApp/base/TransientWindow.h"
#include "ZorvApp/kit/Glass.h"
#include "ZorvApp/kit/PillButton.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace zorv {

ScrollHUD::ScrollHUD() = default;

ScrollHUD::~ScrollHUD() { close(); }

QRect ScrollHUD::frameFor(const QSize& size, const QRect& visibleFrame, const QRect& avoid)
{
    const int left = visibleFrame.x() + visibleFrame.width() / 2 - size.width() / 2;
    const QRect top(QPoint(left, visibleFrame.y() + kTopGap), size);
    if (avoid.isEmpty() || !top.intersects(avoid))
        return top;
    const QRect below(QPoint(left, avoid.bottom() + 1 + kTopGap), size);
    if (visibleFrame.contains(below))
        return below;
    const QRect above(QPoint(left, avoid.y() - kTopGap - size.height()), size);
    if (visibleFrame.contains(above))
        return above;
    // The region fills the screen: nowhere is out of sight, so the usual place.
    return top;
}

void ScrollHUD::show(QScreen* screen, const QString& message, std::function<void()> onDone, const QRect& avoid)
{
    close();
    onDone_ = std::move(onDone);

    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                           | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TranslucentBackground);
    panel->setWindowTitle(QStringLiteral("Scrolling Capture"));
    markTransient(panel);

    auto* stack = new QWidget;
    auto* row = new QHBoxLayout(stack);
    row->setSpacing(kSpacing);
    row->setContentsMargins(18, 8, 8, 8);
    label_ = new QLabel(message);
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
    QSize size = panel->sizeHint();
    size.setWidth(std::min(size.width(), visible.width()));
    panel->setGeometry(frameFor(size, visible, avoid));
    panel->show();
    panel->raise();
    panel_ = panel;
}

void ScrollHUD::setMessage(const QString& message)
{
    if (!panel_)
        return;
    label_->setText(message);
    // The label grows with the height it reports; keep the capsule centred where it is.
    const QSize size = panel_->sizeHint();
    if (size.width() > panel_->width()) {
        const QRect frame = panel_->geometry();
        panel_->setGeometry(frame.center().x() - size.width() / 2, frame.y(), size.width(), frame.height());
    }
}

QString ScrollHUD::message() const { return panel_ ? label_->text() : QString(); }

void ScrollHUD::close()
{
    if (panel_)
        panel_->close();
    panel_ = nullptr;
    label_ = nullptr;
    done_ = nullptr;
}

void ScrollHUD::doneClicked()
{
    if (onDone_)
        onDone_();
}

} // namespace zorv
