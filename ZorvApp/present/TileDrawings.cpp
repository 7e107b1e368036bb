/*
 * Draws the small sidebar pictures with QPainter. colors derives four shades from a palette's text
 * and highlight colours, and withAlpha scales a colour's existing opacity. The checkerboard and
 * the frame thumbnail build on these two helpers.
 */
#include "ZorvApp/present/TileDrawings.h"

#include <QPainter>
#include <QPainterPath>

namespace zorv {

TileDrawings::Colors TileDrawings::colors(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    // Gives the text colour at full, half and one-tenth strength, plus the highlight as the
    // accent; an already translucent text colour gives proportionally fainter shades.
    return { text, withAlpha(text, 0.5), withAlpha(text, 0.1), palette.color(QPalette::Highlight) };
}

QColor TileDrawings::withAlpha(QColor color, double alpha)
{
    // Multiplies rather than replaces: 0.5 applied to a colour already at 0.5 alpha gives 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

void TileDrawings::drawChecker(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, QColor::fromRgbF(0.9F, 0.9F, 0.9F));
    const QColor square = QColor::fromRgbF(0.65F, 0.65F, 0.65F);
    int row = 0;
    // Each row's y is recomputed from the top rather than accumulated, so rounding does not drift.
    // Odd rows start one square in, which makes the squares alternate.
    for (double y = rect.top(); y < rect.bottom(); y = rect.top() + kCheckerSquare * ++row) {
        for (double x = rect.left() + (row % 2 ? kCheckerSquare : 0); x < rect.right(); x += 2 * kCheckerSquare)
            painter.fillRect(QRectF(x, y, kCheckerSquare, kCheckerSquare), square);
    }
}

void TileDrawings::drawFrameThumbnail(
    QPainter& painter, Presentation::Frame frame, const QRectF& rect, const QPalette& palette)
{
    const Colors shades = colors(palette);
    painter.fillRect(rect, shades.quaternaryLabel);
    // The card is inset 9 left and right and 7 top and bottom from the surround.
    const QRectF card = rect.adjusted(9, 7, -9, -7);
    QPainterPath path;
    path.addRoundedRect(card, 3, 3);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipPath(path, Qt::IntersectClip);
    painter.fillRect(card, QColor::fromRgbF(0.97F, 0.97F, 0.97F));
    if (frame != Presentation::Frame::none) {
        // The plain window frame gets a 6-high bar and the browser frames an 8-high one; the
        // default fill changes only for the two browser variants.
        const double height = frame == Presentation::Frame::window ? 6 : 8;
        const QRectF bar(card.left(), card.top(), card.width(), height);
        QColor fill("#E0E0E2");
        if (frame == Presentation::Frame::browserLight)
            fill = QColor("#F2F2F7");
        else if (frame == Presentation::Frame::browserDark)
            fill = QColor("#2C2C2E");
        painter.fillRect(bar, fill);
        const QColor dots[] = { QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64) };
        const double xs[] = { 3, 6.5, 10 };
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(dots[i]);
            // Three 2.5-wide dots at 3, 6.5 and 10 from the card's left edge, vertically centred
            // on the bar.
            painter.drawEllipse(QRectF(card.left() + xs[i], bar.center().y() - 1.25, 2.5, 2.5));
        }
    }
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The outline is drawn after the clip is restored, so the whole 0.5-wide stroke shows along
    // the card's edge.
    painter.setPen(QPen(withAlpha(shades.label, 0.2), 0.5));
    painter.drawPath(path);
    painter.restore();
}

} // namespace zorv
