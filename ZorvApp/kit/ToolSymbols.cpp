/*
 * Draws the tool and panel pictograms as outlines on the same 32-unit canvas that Symbols.cpp
 * uses, each in the single colour it is given. toolDrawings() looks them up by kit symbol name,
 * and drawnSymbols() merges that table into the drawn set with no colour of their own, so icon()
 * paints them in the tint or in the palette's text colour.
 */
#include "ZorvApp/kit/ToolSymbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zorv::Symbols {
namespace {

// The default outline width in canvas units; at the 16-pixel size it comes out at 1.3 pixels.
constexpr double kStroke = 2.6;

// Round caps and joins soften the stroke ends; clearing the brush keeps closed paths from being
// filled with a brush left over from the previous drawing.
void outline(QPainter& p, const QColor& c, double width = kStroke)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void cursorArrow(QPainter& p, const QColor& c)
{
    outline(p, c, 2.2);
    p.setBrush(Qt::NoBrush);
    // A seven-point outline that starts at the tip (9, 4), runs down the left edge and out along
    // the tail, and ends at the right shoulder (24, 18.5).
    p.drawPolygon(QPolygonF({ QPointF(9, 4), QPointF(9, 25), QPointF(14, 20), QPointF(18, 28), QPointF(21.5, 26.5),
        QPointF(17.5, 18.5), QPointF(24, 18.5) }));
}

void arrowUpRight(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawLine(QPointF(7, 25), QPointF(24, 8));
    p.drawPolyline(QPolygonF({ QPointF(12, 8), QPointF(24, 8), QPointF(24, 20) }));
}

void lineDiagonal(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawLine(QPointF(6, 26), QPointF(26, 6));
}

void rectangle(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(4, 8, 24, 16), 2.5, 2.5);
}

void circle(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawEllipse(QRectF(5, 5, 22, 22));
}

void textFormat(QPainter& p, const QColor& c)
{
    outline(p, c, 2.8);
    // An inverted V with a crossbar at the 2.8 width, then, at a thinner 2.2, an oval with a
    // stroke down its right side.
    p.drawPolyline(QPolygonF({ QPointF(3, 26), QPointF(11, 6), QPointF(19, 26) }));
    p.drawLine(QPointF(6.5, 18.5), QPointF(15.5, 18.5));
    outline(p, c, 2.2);
    p.drawEllipse(QRectF(20, 16, 8, 10));
    p.drawLine(QPointF(28, 16), QPointF(28, 26));
}

void numberCircle(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    // The digit is a short flag and a vertical stroke, centred in the ring.
    p.drawPolyline(QPolygonF({ QPointF(13, 12), QPointF(17, 9.5), QPointF(17, 23) }));
}

void grid3x3(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            QColor tone = c;
            // Alternating alpha gives a checkerboard: cells whose row + column is even are opaque,
            // so row 0, column 1 gets 0.45.
            tone.setAlphaF((row + column) % 2 == 0 ? 1.0F : 0.45F);
            p.setBrush(tone);
            // Cells are 7 units wide on a 7.5 pitch, leaving half-unit gaps; the grid spans 5 to
            // 27.5.
            p.drawRect(QRectF(5 + column * 7.5, 5 + row * 7.5, 7, 7));
        }
}

void cropMarks(QPainter& p, const QColor& c)
{
    outline(p, c);
    // Two L shapes that cross at (9, 9) and (23, 23), each ending 6 units beyond the square they
    // enclose.
    p.drawPolyline(QPolygonF({ QPointF(9, 3), QPointF(9, 23), QPointF(29, 23) }));
    p.drawPolyline(QPolygonF({ QPointF(3, 9), QPointF(23, 9), QPointF(23, 29) }));
}

void xmarkCircle(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.drawLine(QPointF(11.5, 11.5), QPointF(20.5, 20.5));
    p.drawLine(QPointF(20.5, 11.5), QPointF(11.5, 20.5));
}

void questionmarkCircle(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    QPainterPath hook;
    hook.moveTo(12, 13);
    hook.cubicTo(12, 8.5, 20.5, 8.5, 20.5, 13);
    hook.cubicTo(20.5, 16.5, 16, 16.5, 16, 19.5);
    p.drawPath(hook);
    // The dot gets a thicker 3.2 pen than the hook's 2.6.
    p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(16, 23.5));
}

void checkmarkCircle(QPainter& p, const QColor& c)
{
    outline(p, c);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.drawPolyline(QPolygonF({ QPointF(10.5, 16.5), QPointF(14.5, 20.5), QPointF(21.5, 12) }));
}

void lightbulb(QPainter& p, const QColor& c)
{
    outline(p, c);
    QPainterPath bulb;
    bulb.moveTo(12, 21);
    bulb.cubicTo(12, 17, 7, 15.5, 7, 11);
    bulb.cubicTo(7, 6, 11, 3, 16, 3);
    bulb.cubicTo(21, 3, 25, 6, 25, 11);
    bulb.cubicTo(25, 15.5, 20, 17, 20, 21);
    bulb.closeSubpath();
    p.drawPath(bulb);
    p.drawLine(QPointF(12.5, 25), QPointF(19.5, 25));
    p.drawLine(QPointF(13.5, 29), QPointF(18.5, 29));
}

void drop(QPainter& p, const QColor& c)
{
    outline(p, c);
    QPainterPath shape;
    shape.moveTo(16, 3);
    shape.cubicTo(16, 3, 7, 13, 7, 19.5);
    shape.cubicTo(7, 25, 11, 29, 16, 29);
    shape.cubicTo(21, 29, 25, 25, 25, 19.5);
    shape.cubicTo(25, 13, 16, 3, 16, 3);
    p.drawPath(shape);
}

void flashlight(QPainter& p, const QColor& c)
{
    // The body is filled first; outline() then switches to a stroke and clears the brush for the
    // three rays.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF(
        { QPointF(9, 9), QPointF(23, 9), QPointF(19, 16), QPointF(19, 29), QPointF(13, 29), QPointF(13, 16) }));
    outline(p, c, 2.2);
    p.drawLine(QPointF(16, 1.5), QPointF(16, 5));
    p.drawLine(QPointF(6, 3.5), QPointF(8.5, 6));
    p.drawLine(QPointF(26, 3.5), QPointF(23.5, 6));
}

void bubbleLeft(QPainter& p, const QColor& c)
{
    outline(p, c);
    QPainterPath bubble;
    // The tail starts and ends on the bubble's bottom edge at y = 22, so it joins the bubble
    // without a gap.
    bubble.addRoundedRect(QRectF(4, 5, 24, 17), 5, 5);
    p.drawPath(bubble);
    p.drawPolyline(QPolygonF({ QPointF(9, 22), QPointF(7, 28), QPointF(14, 22) }));
}

void sidebarRight(QPainter& p, const QColor& c)
{
    outline(p, c, 2.2);
    p.drawRoundedRect(QRectF(3, 6, 26, 20), 3.5, 3.5);
    // The divider at x = 20 splits off the right pane; the two short lines inside that pane lie at
    // y = 11 and y = 15.
    p.drawLine(QPointF(20, 6), QPointF(20, 26));
    p.drawLine(QPointF(23, 11), QPointF(26, 11));
    p.drawLine(QPointF(23, 15), QPointF(26, 15));
}

void squareArrowDown(QPainter& p, const QColor& c)
{
    outline(p, c, 2.2);
    p.drawPolyline(QPolygonF(
        { QPointF(10, 12), QPointF(6, 12), QPointF(6, 29), QPointF(26, 29), QPointF(26, 12), QPointF(22, 12) }));
    p.drawLine(QPointF(16, 2), QPointF(16, 21));
    p.drawPolyline(QPolygonF({ QPointF(11, 16), QPointF(16, 21), QPointF(21, 16) }));
}

} // namespace

const std::map<QString, SymbolPainter>& toolDrawings()
{
    // Built once on first use. The painting functions sit in this file's anonymous namespace, so
    // this table is the only way other files reach them.
    static const std::map<QString, SymbolPainter> table {
        { "cursorarrow", cursorArrow },
        { "arrow.up.right", arrowUpRight },
        { "line.diagonal", lineDiagonal },
        { "rectangle", rectangle },
        { "circle", circle },
        { "textformat", textFormat },
        { "1.circle", numberCircle },
        { "square.grid.3x3", grid3x3 },
        { "crop", cropMarks },
        { "xmark.circle", xmarkCircle },
        { "questionmark.circle", questionmarkCircle },
        { "checkmark.circle", checkmarkCircle },
        { "lightbulb", lightbulb },
        { "drop", drop },
        { "flashlight.on.fill", flashlight },
        { "bubble.left", bubbleLeft },
        { "sidebar.right", sidebarRight },
        { "square.and.arrow.down", squareArrowDown },
    };
    return table;
}

} // namespace zorv::Symbols
