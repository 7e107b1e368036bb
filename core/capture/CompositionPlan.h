#pragma once

#include "core/capture/DesktopStack.h"
#include "core/capture/PixelGeometry.h"

#include <cstdint>
#include <vector>

namespace zorv {

// One read of a drawable's pixels, laid over the composition.
struct CompositionRead {
    std::uint32_t drawable = 0; // a top-level window (its own picture is read) or the wallpaper pixmap
    PixelRect from; // in the drawable
    PixelRect to; // on the desktop, the same size
    bool alpha = false; // premultiplied alpha to blend with
    bool window = false;

    bool operator==(const CompositionRead&) const = default;
};

// How a part of the desktop is pictured without the windows a filter leaves out: the screen as
// it shows, and in the holes the left-out windows leave, what lies beneath them laid again from
// the windows' own pictures and the wallpaper. Only geometry: reading and copying the pixels is
// the capture's job.
struct CompositionPlan {
    // In the order they are laid over the screen: the wallpaper's tiles, then the kept windows'
    // pieces, bottom first. Of a window only what no opaque kept window above it covers is read,
    // and of a shaped one only its shape.
    std::vector<CompositionRead> reads;
    // Where, in the holes, nothing but the root window shows and no wallpaper is published:
    // painted in the root window's own colour before the reads are laid.
    std::vector<PixelRect> rootColoured;

    bool operator==(const CompositionPlan&) const = default;

    // The plan for `part` (already cut to the desktop) of `desktop`.
    static CompositionPlan of(const PixelRect& part, const DesktopStack& desktop);

    // Where the root window's own colour can be seen, best first: a pixel beside `hole`, else a
    // corner of the `root`-sized screen; only pixels on the screen that no window covers.
    static std::vector<PixelPoint> rootColourSpots(
        const PixelRect& hole, const std::vector<StackedWindow>& windows, PixelSize root);
};

} // namespace zorv
