#include "ZorvApp/kit/CardView.h"

#include <QBoxLayout>
#include <QPainter>

namespace zorv {

CardView::CardView(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kInset, kInset, kInset, kInset);
    layout->setSpacing(0);
    layout->addWidget(content_);
}

void CardView::paintEvent(QPaintEvent*)
{
    // The tint comes from the palette of the moment, so it follows light and dark mode.
    QColor tint = palette().color(QPalette::WindowText);
    tint.setAlphaF(static_cast<float>(kTintAlpha));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
}

} // namespace zorv
