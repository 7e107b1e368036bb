#pragma once

#include "core/geometry/Geometry.h"

#include <QRect>
#include <cstdint>

class QScreen;

namespace zorv {

// What a recording records: a whole screen, an area of one (points from its top-left corner),
// or one window (its X11 id and its frame in global points, for placing the overlays).
struct RecordingTarget {
    enum class Kind { display, area, window };
    Kind kind = Kind::display;
    QScreen* screen = nullptr;
    Rect area;
    std::uint32_t window = 0;
    QRect windowFrame;

    static RecordingTarget display(QScreen* screen) { return { Kind::display, screen, {}, 0, {} }; }
    static RecordingTarget areaOf(QScreen* screen, const Rect& points) { return { Kind::area, screen, points, 0, {} }; }
    static RecordingTarget windowOf(std::uint32_t window, const QRect& frame, QScreen* screen = nullptr)
    {
        return { Kind::window, screen, {}, window, frame };
    }
};

} // namespace zorv
