/*
 * Draws a fixed-size button with one symbol over a soft rounded highlight. refreshIcon recolours
 * the symbol from the palette at construction and again on every palette change. paintEvent draws
 * the highlight while the button is on or pressed, dims everything after that while disabled, then
 * centres the icon, or draws a letter when no icon exists.
 */
#include "ZorvApp/kit/IconButton.h"

#include "ZorvApp/kit/Symbols.h"

#include <QEvent>
#include <QPainter>

namespace zorv {

IconButton::IconButton(
    const QString& symbol, const QString& tooltip, std::function<void()> onClick, QSize size, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , fixedSize_(size)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(size);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    refreshIcon();
    if (onClick)
        connect(this, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
}

void IconButton::setOn(bool on)
{
    // Repeating the current state returns early and causes no repaint.
    if (isOn_ == on)
        return;
    isOn_ = on;
    update();
}

void IconButton::refreshIcon()
{
    // Drawn symbols take the text colour of the moment, so light and dark palettes both read.
    setIcon(Symbols::icon(symbol_, palette().color(QPalette::WindowText)));
}

void IconButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshIcon();
    QAbstractButton::changeEvent(event);
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor label = palette().color(QPalette::WindowText);
    if (isOn_ || isDown()) {
        QColor fill = label;
        // Pressed but not on gives half strength, 0.08; on gives 0.16, pressed or not.
        fill.setAlphaF(static_cast<float>(isDown() && !isOn_ ? kHighlightAlpha / 2 : kHighlightAlpha));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(highlightRect(size()), kHighlightRadius, kHighlightRadius);
    }
    // Set after the highlight is drawn, so only the symbol or letter is dimmed.
    if (!isEnabled())
        painter.setOpacity(0.35);
    const QRectF bounds = rect();
    if (!icon().isNull()) {
        const QPixmap pixmap = icon().pixmap(QSize(kSymbolSize, kSymbolSize), devicePixelRatioF());
        // Divides by the pixmap's own ratio to centre it in points: a 30-pixel pixmap at ratio 2
        // is centred as 15 points.
        const QSizeF side = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
        painter.drawPixmap(
            QPointF(bounds.center().x() - side.width() / 2, bounds.center().y() - side.height() / 2), pixmap);
        return;
    }
    // No picture for this symbol on this desktop: the tool tip's first letter keeps it labelled.
    QFont font = this->font();
    font.setPixelSize(kSymbolSize - 2);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(label);
    // For example, the tool tip "crop" draws "C"; an empty tool tip draws nothing.
    painter.drawText(bounds, Qt::AlignCenter, toolTip().left(1).toUpper());
}

} // namespace zorv
