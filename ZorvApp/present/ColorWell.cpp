/*
 * A swatch button. A click asks ask_ for a colour, starting from the current one, and a valid
 * answer is stored, repainted and emitted through choose().
 */
#include "ZorvApp/present/ColorWell.h"

#include "ZorvApp/present/TileDrawings.h"

#include <QPainter>

namespace zorv {

ColorWell::ColorWell(QWidget* parent, Dialogs::ChooseColor chooseColor)
    : QAbstractButton(parent)
    , ask_(std::move(chooseColor))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { ask(); });
}

void ColorWell::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ColorWell::choose(const QColor& color)
{
    setColor(color);
    emit colorChosen(color);
}

void ColorWell::ask()
{
    // The dialog title is the tooltip, or "Colors" when there is none. No chooser, a cancel or an
    // invalid colour leaves the colour as it was.
    const std::optional<QColor> chosen
        = ask_ ? ask_(this, color_, toolTip().isEmpty() ? QStringLiteral("Colors") : toolTip()) : std::nullopt;
    if (chosen && chosen->isValid())
        choose(*chosen);
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const TileDrawings::Colors colors = TileDrawings::colors(palette());
    const QRectF swatch = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor shown = color_;
    // Opacity is dropped for display, so a translucent colour shows solid; focus darkens the
    // outline.
    shown.setAlpha(255);
    painter.setPen(QPen(TileDrawings::withAlpha(colors.label, hasFocus() ? 0.6 : 0.25), 1));
    painter.setBrush(shown);
    painter.drawRoundedRect(swatch, 5, 5);
}

} // namespace zorv
