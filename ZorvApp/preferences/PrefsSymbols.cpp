/*
 * Draws the sidebar pictograms with QPainter instead of loading image files. A static table maps
 * each symbol name to a plain function that draws on a 32 × 32 canvas. render looks the name up,
 * and paint scales that canvas onto square pixmaps of six sizes, over a background drawn in pixel
 * units when one is given. glyph draws the bare symbol, tile draws it white and inset on a rounded
 * tinted square, and isDrawn only asks the table.
 */
#include "ZorvApp/preferences/PrefsSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>

namespace zorv::PrefsSymbols {
namespace {

using Draw = void (*)(QPainter&, const QColor&);

// Every drawing works on a 32 × 32 canvas.
QPen line(const QColor& c, qreal width = 2.6)
{
    // Round caps and joins soften the ends of open strokes at small sizes. The width is in canvas
    // units, so 2.6 becomes about 1.3 px at 16 px.
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void gear(QPainter& p, const QColor& c)
{
    // Eight teeth, one every 45°, each reach from y 2 to y 10 before rotation, so they overlap the
    // ring's outer edge at y 6.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath teeth;
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(16, 16);
        p.rotate(i * 45.0);
        p.drawRoundedRect(QRectF(-3, -14, 6, 8), 1.5, 1.5);
        p.restore();
    }
    QPainterPath ring;
    // Both circles sit in one path that fills with the default odd-even rule, so the radius-4
    // circle becomes a hole in the radius-10 disc.
    ring.addEllipse(QPointF(16, 16), 10, 10);
    ring.addEllipse(QPointF(16, 16), 4, 4);
    p.drawPath(ring);
}

void viewfinder(QPainter& p, const QColor& c)
{
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    // a and b are the near and far corner coordinates and l is the arm length, so each corner
    // bracket runs 7 units along both edges.
    const qreal a = 5, b = 27, l = 7;
    p.drawPolyline(QPolygonF({ QPointF(a, a + l), QPointF(a, a), QPointF(a + l, a) }));
    p.drawPolyline(QPolygonF({ QPointF(b - l, a), QPointF(b, a), QPointF(b, a + l) }));
    p.drawPolyline(QPolygonF({ QPointF(b, b - l), QPointF(b, b), QPointF(b - l, b) }));
    p.drawPolyline(QPolygonF({ QPointF(a + l, b), QPointF(a, b), QPointF(a, b - l) }));
}

void cameraViewfinder(QPainter& p, const QColor& c)
{
    viewfinder(p, c);
    p.drawRoundedRect(QRectF(10, 12, 12, 9), 2, 2);
    p.drawEllipse(QPointF(16, 16.5), 2.2, 2.2);
}

void trayArrow(QPainter& p, const QColor& c, bool up)
{
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    // The tray's top edge stops at x 9 and x 23, which leaves a gap for the arrow shaft to pass
    // through.
    p.drawPolyline(QPolygonF(
        { QPointF(9, 14), QPointF(6, 14), QPointF(6, 28), QPointF(26, 28), QPointF(26, 14), QPointF(23, 14) }));
    p.drawLine(QPointF(16, 4), QPointF(16, 20));
    if (up)
        p.drawPolyline(QPolygonF({ QPointF(11, 9), QPointF(16, 4), QPointF(21, 9) }));
    else
        p.drawPolyline(QPolygonF({ QPointF(11, 15), QPointF(16, 20), QPointF(21, 15) }));
}

void squareArrowDown(QPainter& p, const QColor& c)
{
    trayArrow(p, c, false);
}
void squareArrowUp(QPainter& p, const QColor& c)
{
    trayArrow(p, c, true);
}

void pencil(QPainter& p, const QColor& c)
{
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({ QPointF(22, 5), QPointF(27, 10), QPointF(11, 26), QPointF(5, 27), QPointF(6, 21) }));
    p.drawLine(QPointF(19, 8), QPointF(24, 13));
}

void recordCircle(QPainter& p, const QColor& c)
{
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(16, 16), 6.5, 6.5);
}

void photo(QPainter& p, const QColor& c)
{
    p.setPen(line(c, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8, 5, 20, 15), 2, 2);
    p.drawPolyline(QPolygonF({ QPointF(4, 10), QPointF(4, 26), QPointF(23, 26) }));
    p.drawPolyline(QPolygonF({ QPointF(10, 18), QPointF(15, 12), QPointF(19, 16), QPointF(22, 13), QPointF(27, 18) }));
}

void star(QPainter& p, const QColor& c, QPointF centre, qreal r)
{
    // Each quarter curve uses the centre as its control point, so the four tips are joined by
    // inward-bent edges into a four-pointed sparkle of radius r.
    QPainterPath path;
    path.moveTo(centre.x(), centre.y() - r);
    path.quadTo(centre, QPointF(centre.x() + r, centre.y()));
    path.quadTo(centre, QPointF(centre.x(), centre.y() + r));
    path.quadTo(centre, QPointF(centre.x() - r, centre.y()));
    path.quadTo(centre, QPointF(centre.x(), centre.y() - r));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

void sparkles(QPainter& p, const QColor& c)
{
    star(p, c, QPointF(13, 18), 11);
    star(p, c, QPointF(25, 7), 5);
    star(p, c, QPointF(26, 24), 3.5);
}

void keyboard(QPainter& p, const QColor& c)
{
    p.setPen(line(c, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 8, 26, 17), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // Two rows of five keys sit 4 units apart, so the last key in a row starts at x 23. A wider
    // bar below them forms the space bar.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRectF(7 + col * 4, 11.5 + row * 4, 2.4, 2.4));
    p.drawRect(QRectF(10, 19.5, 12, 2.4));
}

void scribble(QPainter& p, const QColor& c)
{
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(4, 22);
    path.cubicTo(8, 6, 13, 6, 12, 16);
    path.cubicTo(11, 26, 17, 26, 19, 14);
    path.cubicTo(21, 4, 28, 8, 26, 18);
    p.drawPath(path);
    p.drawLine(QPointF(5, 28), QPointF(27, 28));
}

void textBubble(QPainter& p, const QColor& c)
{
    p.setPen(line(c, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.addRoundedRect(QRectF(4, 5, 24, 17), 5, 5);
    p.drawPath(path);
    p.drawPolyline(QPolygonF({ QPointF(10, 22), QPointF(8, 28), QPointF(15, 22) }));
    p.drawLine(QPointF(9, 11), QPointF(23, 11));
    p.drawLine(QPointF(9, 16), QPointF(19, 16));
}

void eyeSlash(QPainter& p, const QColor& c)
{
    p.setPen(line(c, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath eye;
    eye.moveTo(3, 16);
    eye.quadTo(16, 2, 29, 16);
    eye.quadTo(16, 30, 3, 16);
    p.drawPath(eye);
    p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    p.drawLine(QPointF(6, 4), QPointF(26, 28));
}

void cursorRays(QPainter& p, const QColor& c)
{
    p.setPen(line(c, 2));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({ QPointF(13, 12), QPointF(27, 19), QPointF(20.5, 21), QPointF(17.5, 28) }));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(9, 9), QPointF(5, 5));
    p.drawLine(QPointF(13, 7), QPointF(13, 3));
    p.drawLine(QPointF(7, 13), QPointF(3, 13));
}

void crop(QPainter& p, const QColor& c)
{
    p.setPen(line(c));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(9, 3), QPointF(9, 23), QPointF(29, 23) }));
    p.drawPolyline(QPolygonF({ QPointF(3, 9), QPointF(23, 9), QPointF(23, 29) }));
}

void ruler(QPainter& p, const QColor& c)
{
    p.save();
    p.translate(16, 16);
    // The bar is rotated by 45° about the centre so it lies diagonally in the square. save and
    // restore undo the transform for the caller.
    p.rotate(-45);
    p.setPen(line(c, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-14, -5, 28, 10), 2, 2);
    // Ticks fall every 5 units. Even indices (-2, 0, 2) reach -0.5, and odd ones stop at -2,
    // because -1 % 2 is -1 in C++.
    for (int i = -2; i <= 2; ++i)
        p.drawLine(QPointF(i * 5, -5), QPointF(i * 5, i % 2 == 0 ? -0.5 : -2));
    p.restore();
}

void xmarkCircleFill(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    // Clear mode erases whatever the pen covers, so the cross is cut out as transparency, even
    // through a tile's tinted background. The pen colour does not matter here.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(line(Qt::black, 3));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

const std::map<QString, Draw>& drawings()
{
    // Keys are the symbol names that callers pass. A name missing here makes render return an
    // empty icon and makes isDrawn return false.
    static const std::map<QString, Draw> table {
        { "gearshape.fill", gear },
        { "viewfinder", viewfinder },
        { "camera.viewfinder", cameraViewfinder },
        { "square.and.arrow.down", squareArrowDown },
        { "square.and.arrow.up", squareArrowUp },
        { "pencil", pencil },
        { "record.circle", recordCircle },
        { "photo.on.rectangle", photo },
        { "sparkles", sparkles },
        { "keyboard", keyboard },
        { "scribble.variable", scribble },
        { "text.bubble", textBubble },
        { "eye.slash", eyeSlash },
        { "cursorarrow.rays", cursorRays },
        { "crop", crop },
        { "ruler", ruler },
        { "xmark.circle.fill", xmarkCircleFill },
    };
    return table;
}

QPixmap paint(Draw draw, const std::function<void(QPainter&, qreal side)>& background, const QColor& colour,
    qreal inset, int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background is drawn before the transform below, so it works in pixel units across the
    // whole square.
    if (background)
        background(painter, side);
    painter.translate(side * inset, side * inset);
    // Fits the 32-unit canvas inside the inset. For a 20 px tile with inset 0.2, the origin moves
    // to (4, 4) and the scale is 20 × 0.6 / 32 = 0.375, so the symbol fills 12 px.
    painter.scale(side * (1 - 2 * inset) / 32.0, side * (1 - 2 * inset) / 32.0);
    draw(painter, colour);
    return pixmap;
}

QIcon render(const QString& name, const std::function<void(QPainter&, qreal side)>& background, const QColor& colour,
    qreal inset, const QColor& selected = {})
{
    const auto found = drawings().find(name);
    if (found == drawings().end())
        return {};
    QIcon icon;
    // One pixmap per listed size lets QIcon pick an exact size. An invalid selected colour adds
    // only Normal pixmaps.
    for (const int side : { 16, 20, 24, 32, 40, 64 }) {
        icon.addPixmap(paint(found->second, background, colour, inset, side), QIcon::Normal);
        if (selected.isValid())
            icon.addPixmap(paint(found->second, background, selected, inset, side), QIcon::Selected);
    }
    return icon;
}

} // namespace

bool isDrawn(const QString& name)
{
    return drawings().count(name) != 0;
}

QIcon glyph(const QString& name, const QColor& colour, const QColor& selected)
{
    return render(name, nullptr, colour, 0, selected);
}

QIcon tile(const QString& name, const QColor& tint)
{
    // The corner radius is a quarter of the side, so a 32 px tile gets 8 px corners. The symbol is
    // drawn white and inset by a fifth of the side on each edge.
    return render(
        name,
        [tint](QPainter& painter, qreal side) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
            painter.drawRoundedRect(QRectF(0, 0, side, side), side / 4.0, side / 4.0);
        },
        Qt::white, 0.2);
}

} // namespace zorv::PrefsSymbols
