/*
 * Works out how to picture one part of the desktop with some windows left out, as a list of pixel
 * reads plus areas to paint in the root colour. `of` first collects the left-out windows' areas
 * inside the part as holes that don't overlap. It then walks the kept windows from the top down
 * and records the piece of each that falls in what is still bare. Each opaque window also takes
 * its shown area out of the bare set. What stays bare becomes wallpaper tile reads, or
 * root-coloured areas when no wallpaper is published. `rootColourSpots` is separate: it picks
 * pixels where the root's own colour can be sampled for those areas.
 */
#include "core/capture/CompositionPlan.h"

#include "core/image/ImageCrop.h"

#include <algorithm>

namespace zorv {

namespace {

// The reads of the wallpaper's tiles that cover `bare`; the root window tiles its pixmap from
// its own origin.
void addWallpaperReads(
    const Wallpaper& wallpaper, const std::vector<PixelRect>& bare, std::vector<CompositionRead>& reads)
{
    const int w = wallpaper.width;
    const int h = wallpaper.height;
    // Each tile row starts at the multiple of the tile size at or before the rectangle's edge. For
    // example, with a 100×100 wallpaper and a bare rect (250,30,100,100), tiles start at x 200 and
    // 300 and at y 0 and 100, giving four pieces; the tile at (200,0) yields the piece
    // (250,30,50,70), read from (50,30) in the pixmap.
    for (const PixelRect& rect : bare)
        for (int ty = rect.y / h * h; ty < rect.y + rect.height; ty += h)
            for (int tx = rect.x / w * w; tx < rect.x + rect.width; tx += w) {
                const PixelRect piece = intersection({ tx, ty, w, h }, rect);
                if (!piece.isEmpty())
                    reads.push_back({ wallpaper.pixmap, { piece.x - tx, piece.y - ty, piece.width, piece.height },
                        piece, false, false });
            }
}

} // namespace

CompositionPlan CompositionPlan::of(const PixelRect& part, const DesktopStack& desktop)
{
    const std::vector<StackedWindow>& windows = desktop.windows;
    // Where left-out windows lie, as rectangles that don't overlap, so no pixel is read twice.
    std::vector<PixelRect> holes;
    // Windows come bottom first. Each left-out window adds only the part of it that no earlier
    // hole already covers.
    for (const StackedWindow& window : windows) {
        const PixelRect inPart = intersection(window.rect, part);
        if (!window.leftOut || inPart.isEmpty())
            continue;
        std::vector<PixelRect> fresh { inPart };
        // Subtracting every earlier hole keeps the holes disjoint, so two overlapping left-out
        // windows don't make a pixel be read twice.
        for (const PixelRect& hole : holes)
            fresh = subtract(fresh, hole);
        holes.insert(holes.end(), fresh.begin(), fresh.end());
    }
    // Inside the holes what is kept is laid again, bottom first, over the wallpaper.
    std::vector<CompositionRead> pieces;
    std::vector<PixelRect> bare = holes;
    // The walk goes top first and stops as soon as no bare area remains, so windows wholly hidden
    // below it are never visited.
    for (auto window = windows.rbegin(); window != windows.rend() && !bare.empty(); ++window) {
        if (window->leftOut)
            continue;
        const std::vector<PixelRect> shows
            = window->shape.empty() ? std::vector<PixelRect> { window->rect } : window->shape;
        for (const PixelRect& open : bare)
            for (const PixelRect& shown : shows) {
                // A piece is also cut to the window's rectangle, and its source is given relative
                // to the window's origin, because the window's own picture starts there.
                const PixelRect piece = intersection(intersection(open, shown), window->rect);
                if (!piece.isEmpty())
                    pieces.push_back({ window->top,
                        { piece.x - window->rect.x, piece.y - window->rect.y, piece.width, piece.height }, piece,
                        window->depth == 32, true });
            }
        // A 32-bit window is blended rather than laid opaque. Its area stays bare, so the windows
        // beneath it are read as well.
        if (window->depth != 32)
            for (const PixelRect& shown : shows)
                bare = subtract(bare, shown);
    }
    CompositionPlan plan;
    if (!bare.empty()) {
        // A pixmap id of 0 means no wallpaper, so the bare areas are left to be painted in the
        // root colour instead.
        if (desktop.wallpaper.pixmap)
            addWallpaperReads(desktop.wallpaper, bare, plan.reads);
        else
            plan.rootColoured = bare;
    }
    // Pieces were gathered top first. Reversing them lays them bottom first, after the wallpaper
    // tiles, so upper windows cover lower ones.
    plan.reads.insert(plan.reads.end(), pieces.rbegin(), pieces.rend());
    return plan;
}

std::vector<PixelPoint> CompositionPlan::rootColourSpots(
    const PixelRect& hole, const std::vector<StackedWindow>& windows, PixelSize root)
{
    // The first four candidates lie just outside the hole's left, right, top and bottom edge
    // midpoints; the last four are the screen's corners. For the hole (10,20,40,30) the first four
    // are (9,35), (50,35), (30,19) and (30,50).
    const PixelPoint looks[]
        = { { hole.x - 1, hole.y + hole.height / 2 }, { hole.x + hole.width, hole.y + hole.height / 2 },
              { hole.x + hole.width / 2, hole.y - 1 }, { hole.x + hole.width / 2, hole.y + hole.height }, { 0, 0 },
              { root.width - 1, 0 }, { 0, root.height - 1 }, { root.width - 1, root.height - 1 } };
    std::vector<PixelPoint> spots;
    for (const PixelPoint& look : looks) {
        // A candidate off the screen is skipped; for example, a hole at x 0 makes its left
        // candidate x −1.
        if (look.x < 0 || look.y < 0 || look.x >= root.width || look.y >= root.height)
            continue;
        // Any window's outer rectangle counts as covering, whether it is kept or left out, and
        // shapes are ignored here.
        const bool covered = std::any_of(windows.begin(), windows.end(), [&](const StackedWindow& window) {
            return !intersection(window.rect, { look.x, look.y, 1, 1 }).isEmpty();
        });
        if (!covered)
            spots.push_back(look);
    }
    return spots;
}

} // namespace zorv
