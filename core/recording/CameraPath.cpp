/*
 * Computes the source rectangle shown at time t. The zoom level shrinks the base crop, and the
 * target is the active segment's focus, given as fractions of the source, or else the followed
 * pointer. The shrunk rectangle is centred on that target and clamped inside the source.
 */
#include "core/recording/CameraPath.h"

#include <algorithm>

namespace zorv {

Rect CameraPath::rect(double t) const
{
    const double level = zooms.level(t);
    const Point centre { baseCrop.x + baseCrop.width / 2, baseCrop.y + baseCrop.height / 2 };
    Point target = centre;
    // The active segment gives both the focus and the weight of the aim; look it up once.
    const std::optional<ZoomSegment> active = zooms.active(t);
    // Unzoomed frames keep the crop centre unless followsWhenNotZoomed is set.
    if (level > 1.0001 || followsWhenNotZoomed) {
        if (active && active->focusX && active->focusY) {
            target = { *active->focusX * sourceWidth, *active->focusY * sourceHeight };
        } else if (follow) {
            if (const auto p = follow->position(t))
                target = { p->x, p->y };
        }
    }
    // Blends from the crop centre towards the target by the segment's amount: amount 0.5 with
    // centre x 960 and target x 1200 aims at 1080.
    if (!followsWhenNotZoomed && active) {
        const double a = zooms.amount(*active, t);
        target = { centre.x + (target.x - centre.x) * a, centre.y + (target.y - centre.y) * a };
    }
    const double width = baseCrop.width / level;
    const double height = baseCrop.height / level;
    // The left edge is kept within 0…sourceWidth−width; when the rectangle is wider than the
    // source that upper bound is 0, so x becomes 0.
    const double x = std::min(std::max(target.x - width / 2, 0.0), std::max(sourceWidth - width, 0.0));
    const double y = std::min(std::max(target.y - height / 2, 0.0), std::max(sourceHeight - height, 0.0));
    return { x, y, width, height };
}

} // namespace zorv
