/*
 * Draws a capsule-shaped button itself. sizeHint measures the title plus an optional symbol,
 * tintedSymbol recolours the icon to the text colour, and paintEvent fills the capsule and centres
 * the symbol and title as one block. make is the way to create it, since the constructor is
 * protected, and it also wires an optional click callback.
 */
#include "ZorvApp/kit/PillButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace zorv {

PillButton::PillButton(QWidget* parent)
    : QAbstractButton(parent)
{
    QFont medium = font();
    medium.setWeight(QFont::Medium);
    setFont(medium);
    setCursor(Qt::ArrowCursor);
    // Fixed in both directions, so layouts give the button exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

PillButton* PillButton::make(const QString& title, std::function<void()> onClick, const QIcon& symbol)
{
    auto* button = new PillButton;
    button->setText(title);
    button->setIcon(symbol);
    // A null callback connects nothing; the button still emits clicked.
    if (onClick)
        QObject::connect(button, &QAbstractButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QSize PillButton::sizeHint() const
{
    // A button with only a symbol is square, 26 by 26.
    if (text().isEmpty())
        return { kHeight, kHeight };
    double width = QFontMetricsF(font()).horizontalAdvance(text());
    if (!icon().isNull())
        width += kSymbolSide + kSymbolGap;
    // The width is rounded up and then padded. A 40.3-pixel title with a symbol gives ceil(40.3 +
    // 13 + 5) = 59, plus 28, for 87 pixels wide.
    return { static_cast<int>(std::ceil(width)) + kPadding, kHeight };
}

QPixmap PillButton::tintedSymbol() const
{
    if (icon().isNull())
        return {};
    const qreal ratio = devicePixelRatioF();
    // Requested at the widget's pixel ratio so the symbol stays sharp on high-density screens; the
    // pixmap carries that ratio.
    QPixmap pixmap = icon().pixmap(QSize(kSymbolSide, kSymbolSide), ratio);
    QPainter painter(&pixmap);
    // SourceAtop paints only where the icon already has coverage, which keeps its shape and alpha
    // but replaces its colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The painter works in device-independent units on this pixmap, so the pixel size is divided
    // by the ratio to cover all of it.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(pixmap.size()) / ratio), palette().color(QPalette::WindowText));
    return pixmap;
}

void PillButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = palette().color(QPalette::WindowText);
    QColor fill = label;
    // The pressed fill is a little over twice as strong as the resting one.
    fill.setAlphaF(isDown() ? 0.22F : 0.1F);
    const QRectF bounds = rect();
    // A radius of half the height makes both ends full semicircles.
    const double radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds, radius, radius);

    const QPixmap symbol = tintedSymbol();
    // The size is in logical units, matching the layout arithmetic below.
    const QSizeF symbolSize = symbol.isNull() ? QSizeF() : QSizeF(symbol.size()) / symbol.devicePixelRatio();
    if (text().isEmpty()) {
        if (!symbol.isNull())
            painter.drawPixmap(
                QPointF(bounds.center().x() - symbolSize.width() / 2, bounds.center().y() - symbolSize.height() / 2),
                symbol);
        return;
    }
    const QFontMetricsF metrics(font());
    const double titleWidth = metrics.horizontalAdvance(text());
    double contentWidth = titleWidth;
    if (!symbol.isNull())
        contentWidth += symbolSize.width() + kSymbolGap;
    // The start x centres the symbol and title together. For example, a 100-wide button with 60
    // pixels of content starts drawing at x = 20.
    double x = bounds.center().x() - contentWidth / 2;
    if (!symbol.isNull()) {
        painter.drawPixmap(QPointF(x, bounds.center().y() - symbolSize.height() / 2), symbol);
        x += symbolSize.width() + kSymbolGap;
    }
    painter.setFont(font());
    painter.setPen(label);
    const double top = bounds.center().y() - metrics.height() / 2;
    // The rectangle is one pixel wider than the measured advance, which leaves room for the last
    // glyph.
    painter.drawText(QRectF(x, top, titleWidth + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace zorv
