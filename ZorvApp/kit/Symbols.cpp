/*
 * Turns a kit symbol name into a QIcon. Names in the drawn table are painted by small functions on
 * a 32-unit canvas in one colour, then scaled to four pixmap sizes; the table joins this file's
 * status and media marks with the drawings from toolDrawings(). Any other name goes through
 * themeName to a freedesktop icon name and is fetched from the icon theme, after a one-time set-up
 * of the search paths and a Breeze fallback. Drawn icons are cached by name and colour in a
 * GUI-thread hash that is emptied as the application shuts down.
 */
#include "ZorvApp/kit/Symbols.h"

#include "ZorvApp/kit/ToolSymbols.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <map>

namespace zorv::Symbols {
namespace {

using Painter = void (*)(QPainter&, const QColor&);

// Every drawing works on a 32 × 32 canvas.
void circleFill(QPainter& p, const QColor& c)
{
    // With no pen, the filled disc ends exactly at the 2…30 box instead of growing by half a
    // stroke width.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(2, 2, 28, 28));
}

void checkmarkCircleFill(QPainter& p, const QColor& c)
{
    circleFill(p, c);
    // The white tick goes over the coloured disc whatever the tint, so it has to follow
    // circleFill; the brush is dropped so the polyline is not filled.
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(9.5, 16.5), QPointF(14, 21), QPointF(22.5, 11.5) }));
}

void exclamationCircleFill(QPainter& p, const QColor& c)
{
    circleFill(p, c);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 9), QPointF(16, 18));
    p.drawPoint(QPointF(16, 23));
}

void infoCircleFill(QPainter& p, const QColor& c)
{
    circleFill(p, c);
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(16, 9.5));
    p.drawLine(QPointF(16, 14.5), QPointF(16, 23));
}

void exclamationTriangleFill(QPainter& p, const QColor& c)
{
    QPainterPath path;
    path.moveTo(16, 3);
    path.lineTo(30, 28);
    path.lineTo(2, 28);
    path.closeSubpath();
    // Stroking the filled triangle in its own colour with round joins softens the three corners.
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 11), QPointF(16, 19));
    p.drawPoint(QPointF(16, 24));
}

void cameraViewfinder(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // a and b are the near and far edges of the corner brackets, l their arm length: the top-left
    // bracket runs (4, 11) → (4, 4) → (11, 4), and the other three mirror it.
    const qreal a = 4, b = 28, l = 7;
    p.drawPolyline(QPolygonF({ QPointF(a, a + l), QPointF(a, a), QPointF(a + l, a) }));
    p.drawPolyline(QPolygonF({ QPointF(b - l, a), QPointF(b, a), QPointF(b, a + l) }));
    p.drawPolyline(QPolygonF({ QPointF(b, b - l), QPointF(b, b), QPointF(b - l, b) }));
    p.drawPolyline(QPolygonF({ QPointF(a + l, b), QPointF(a, b), QPointF(a, b - l) }));
    p.drawRoundedRect(QRectF(9, 12, 14, 10), 2, 2);
    p.drawEllipse(QPointF(16, 17), 2.6, 2.6);
}

void stopCircleFill(QPainter& p, const QColor& c)
{
    circleFill(p, c);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(11, 11, 10, 10), 1.5, 1.5);
}

void pauseCircle(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(12, 10, 3, 12));
    p.drawRect(QRectF(17, 10, 3, 12));
}

void recordCircleFill(QPainter& p, const QColor& c)
{
    circleFill(p, c);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 16), 6, 6);
}

void pauseFill(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(8, 5, 6, 22), 1.5, 1.5);
    p.drawRoundedRect(QRectF(18, 5, 6, 22), 1.5, 1.5);
}

void playFill(QPainter& p, const QColor& c)
{
    // The same-colour, round-joined pen rounds the three tips of the filled triangle.
    p.setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({ QPointF(9, 5), QPointF(26, 16), QPointF(9, 27) }));
}

void stopFill(QPainter& p, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(6, 6, 20, 20), 3, 3);
}

void playCircle(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({ QPointF(13, 10), QPointF(22, 16), QPointF(13, 22) }));
}

void chevronRight(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(11, 5), QPointF(22, 16), QPointF(11, 27) }));
}

void chevronDown(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({ QPointF(5, 11), QPointF(16, 22), QPointF(27, 11) }));
}

// One drawn symbol: the function that paints it and its default colour.
struct Drawn {
    Painter paint;
    QColor colour; // invalid: the palette's text colour
};

// Adds each tool drawing with no colour of its own, so it follows the palette. emplace keeps an
// entry that is already present, so a name in both tables keeps the drawing listed here.
std::map<QString, Drawn> withToolDrawings(std::map<QString, Drawn> table)
{
    for (const auto& [name, paint] : toolDrawings())
        table.emplace(name, Drawn { paint, {} });
    return table;
}

const std::map<QString, Drawn>& drawnSymbols()
{
    // Built on first use and never changed afterwards.
    static const std::map<QString, Drawn> table = withToolDrawings({
        { "checkmark.circle.fill", { checkmarkCircleFill, systemGreen } },
        { "exclamationmark.circle.fill", { exclamationCircleFill, systemOrange } },
        { "exclamationmark.triangle.fill", { exclamationTriangleFill, systemOrange } },
        { "info.circle.fill", { infoCircleFill, systemBlue } },
        { "camera.viewfinder", { cameraViewfinder, {} } },
        { "stop.circle.fill", { stopCircleFill, systemRed } },
        { "pause.circle", { pauseCircle, {} } },
        { "play.circle", { playCircle, {} } },
        { "record.circle.fill", { recordCircleFill, systemRed } },
        { "pause.fill", { pauseFill, {} } },
        { "play.fill", { playFill, {} } },
        { "stop.fill", { stopFill, {} } },
        { "chevron.right", { chevronRight, {} } },
        { "chevron.down", { chevronDown, {} } },
    });
    return table;
}

// Pixmaps belong to the GUI thread, and so do these; emptied as the application ends, while
// pixmaps may still be let go.
QHash<QString, QIcon>& drawnIcons()
{
    // The hash lives on the heap and is never deleted, so no QIcon destructor runs during static
    // teardown; the post routine only empties it, and its call to drawnIcons() finds the pointer
    // already built.
    static QHash<QString, QIcon>* icons = [] {
        auto* made = new QHash<QString, QIcon>;
        qAddPostRoutine([] { drawnIcons().clear(); });
        return made;
    }();
    return *icons;
}

} // namespace

bool isDrawn(const QString& name)
{
    // Counts both the kit's own marks and the tool drawings.
    return drawnSymbols().count(name) != 0;
}

QString themeName(const QString& name)
{
    static const std::map<QString, QString> table {
        { "pencil.and.outline", "document-edit" },
        { "viewfinder", "zoom-select" },
        { "display", "video-display" },
        { "macwindow", "window-new" },
        { "chevron.down.2", "go-bottom" },
        { "record.circle", "media-record" },
        { "rectangle.dashed", "select-rectangular" },
        { "person.crop.circle", "camera-web" },
        { "ellipsis.circle", "overflow-menu" },
        { "text.viewfinder", "insert-text" },
        { "eyedropper", "color-picker" },
        { "arrow.counterclockwise", "view-refresh" },
        { "timer", "chronometer" },
        { "pin", "window-pin" },
        { "folder", "document-open" },
        { "doc.on.clipboard", "edit-paste" },
        { "folder.badge.gearshape", "folder-pictures" },
        { "lock.shield", "security-high" },
        { "questionmark.circle", "help-contents" },
        { "square.grid.2x2", "view-grid" },
        { "trash", "edit-delete" },
        { "plus", "list-add" },
        { "square.and.arrow.down", "document-save" },
        { "sidebar.right", "sidebar-show-right" },
    };
    const auto found = table.find(name);
    // An unknown name gives an empty string, which icon() turns into an empty QIcon.
    return found == table.end() ? QString() : found->second;
}

QIcon icon(const QString& name, const QColor& tint)
{
    const auto found = drawnSymbols().find(name);
    if (found == drawnSymbols().end()) {
        // Desktops without an icon theme of their own (bare X sessions, some tiling window
        // managers) still get every symbol: the set-up installs Breeze for them.
        static const bool fallbackSet = [] {
            // Platforms without a desktop theme (offscreen, bare X) search no system folder.
            QStringList paths = QIcon::themeSearchPaths();
            // Each XDG data folder (by default /usr/local/share and /usr/share) gets its icons
            // subfolder appended unless it is already listed; empty entries from doubled colons
            // are skipped.
            const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
            for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
                if (!paths.contains(dir + QStringLiteral("/icons")))
                    paths << dir + QStringLiteral("/icons");
            QIcon::setThemeSearchPaths(paths);
            const QString bare = QStringLiteral("hicolor");
            // hicolor counts as no theme. When the main theme is empty or hicolor, Breeze becomes
            // the main theme; otherwise Breeze only fills an empty or hicolor fallback, so a
            // desktop's own theme keeps priority.
            if (QIcon::themeName().isEmpty() || QIcon::themeName() == bare)
                QIcon::setThemeName(QStringLiteral("breeze"));
            else if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == bare)
                QIcon::setFallbackThemeName(QStringLiteral("breeze"));
            return true;
        }();
        (void)fallbackSet;
        // Runs on every lookup of an undrawn name, after the one-time set-up above; a name with no
        // mapping gives an empty icon.
        const QString theme = themeName(name);
        return theme.isEmpty() ? QIcon() : QIcon::fromTheme(theme);
    }
    // Colour precedence: a valid tint, then the symbol's own colour, then the palette's window
    // text colour as it is at the time of the call.
    QColor colour = tint.isValid() ? tint : found->second.colour;
    if (!colour.isValid())
        colour = QGuiApplication::palette().color(QPalette::WindowText);
    // Drawn once for each symbol and colour: a window asks for the same chevrons and tools dozens
    // of times as it is built. Few colours are asked for; should many be, the drawings start over.
    QHash<QString, QIcon>& drawn = drawnIcons();
    // The key pairs the name with the ARGB value in hex, alpha included: systemBlue at full
    // opacity gives "chevron.right ff007aff", so the same colour at another opacity is cached
    // separately.
    const QString key = name + QLatin1Char(' ') + QString::number(colour.rgba(), 16);
    if (const auto cached = drawn.constFind(key); cached != drawn.cend())
        return *cached;
    // At 64 entries the whole cache is dropped rather than one entry; icons already returned are
    // copies and stay usable.
    if (drawn.size() >= 64)
        drawn.clear();
    QIcon result;
    for (const int side : { 16, 22, 32, 64 }) {
        QPixmap pixmap(side, side);
        // Transparent first, so that only the painted shapes show.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit canvas onto the pixmap: at 16 pixels the scale is 0.5, so circleFill's
        // 28-unit disc becomes 14 pixels wide.
        painter.scale(side / 32.0, side / 32.0);
        found->second.paint(painter, colour);
        painter.end();
        result.addPixmap(pixmap);
    }
    drawn.insert(key, result);
    return result;
}

} // namespace zorv::Symbols
