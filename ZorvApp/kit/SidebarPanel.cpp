#include "ZorvApp/kit/SidebarPanel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPainter>

namespace zorv {

SidebarPanel::SidebarPanel(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* separator = new QFrame;
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Plain);
    separator->setFixedWidth(1);
    QPalette tone = separator->palette();
    QColor line = tone.color(QPalette::WindowText);
    line.setAlphaF(0.15F);
    tone.setColor(QPalette::WindowText, line);
    separator->setPalette(tone);
    separator_ = separator;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(separator_);
}

void SidebarPanel::setContent(QWidget* view)
{
    if (view == content_)
        return;
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    if (content_) {
        layout->removeWidget(content_);
        // Kept as a hidden child, so the panel still owns it when the window closes.
        content_->hide();
    }
    content_ = view;
    if (content_) {
        layout->addWidget(content_, 1);
        content_->show();
    }
}

void SidebarPanel::paintEvent(QPaintEvent*)
{
    // The window colour of the moment, so the panel follows light and dark palettes.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace zorv
