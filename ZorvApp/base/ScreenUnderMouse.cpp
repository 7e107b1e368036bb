/*
 * Finds the screen under the pointer by testing the cursor position against each screen's point
 * geometry in QGuiApplication's order. It falls back to the primary screen, then the first one.
 */
#include "ZorvApp/base/ScreenUnderMouse.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace zorv {

int indexOfScreenContaining(const QPoint& point, const std::vector<QRect>& screens)
{
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const QRect& r = screens[i];
        // A screen with an empty frame is skipped, so it can never be chosen.
        if (r.isEmpty())
            continue;
        // left + width is one past QRect::right(), so a frame from left 0 with width 1920 also
        // holds x = 1920. On the shared edge of two side-by-side screens, the one earlier in the
        // list wins.
        if (point.x() >= r.left() && point.x() <= r.left() + r.width() && point.y() >= r.top()
            && point.y() <= r.top() + r.height())
            return static_cast<int>(i);
    }
    return -1;
}

QScreen* screenUnderMouse()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::vector<QRect> frames;
    // Frames are pushed in the same order as `screens`, so the index found maps straight back to a
    // screen.
    frames.reserve(screens.size());
    for (QScreen* screen : screens)
        frames.push_back(screen->geometry());
    if (const int index = indexOfScreenContaining(QCursor::pos(), frames); index >= 0)
        return screens[index];
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

} // namespace zorv
