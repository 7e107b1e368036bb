#pragma once

#include "core/capture/WindowBackground.h"
#include "core/geometry/Color.h"
#include "core/image/RgbaImage.h"

#include <optional>
#include <string>
#include <vector>

namespace zorv {

// A screen as the application knows it: its name, its place in the desktop's pixels and its
// pixels per point.
struct ScreenScale {
    std::string name;
    PixelRect bounds;
    double scale = 1;

    bool operator==(const ScreenScale&) const = default;
};

// Widths of a window's four sides, in pixels, in the order the window manager's hints give them.
struct EdgeInsets {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;

    bool operator==(const EdgeInsets&) const = default;
};

// The pixel maths of a window capture: which display holds the window, at which scale, what
// rectangle is grabbed for each background treatment, and the treatments themselves. All
// rectangles are in the desktop's pixels.
struct WindowCaptureGeometry {
    // Room left around the window for what it draws beyond its frame (its shadow), in points.
    static constexpr double marginPoints = 64;
    // Pixels whose alpha is at most this count as nothing when trimming.
    static constexpr std::uint8_t visibleAlpha = 3;

    // The frame a user sees of a client window at `client`: grown by the decorations the window
    // manager draws around it, and shrunk by the see-through shadow a client drawing its own
    // decorations leaves inside its window. Absurd widths (beyond 4096) count as none; the frame
    // keeps at least one pixel.
    static PixelRect frameOf(const PixelRect& client, const EdgeInsets& decorations, const EdgeInsets& clientShadow);

    // The index of the display holding the largest part of `frame`; the first listed wins a
    // tie. Nothing when the list is empty or the window lies on no display.
    static std::optional<std::size_t> displayIndex(const PixelRect& frame, const std::vector<PixelRect>& displays);

    // The pixels per point of the screen showing `display` (named `displayName`): the screen of
    // that name, else the one at the same place and size. 1 when no screen matches, as on an
    // ordinary screen: guessing a high density would double the margin and the minimum size.
    static double scaleFor(
        const std::string& displayName, const PixelRect& display, const std::vector<ScreenScale>& screens);

    // The pixels per point of the screen holding the largest part of `frame`; 1 when it lies on
    // none of them.
    static double scaleAt(const PixelRect& frame, const std::vector<ScreenScale>& screens);

    // What is grabbed: the frame grown by the margin at `scale` (not for trimShadow), cut to the
    // display. Empty when the frame misses the display.
    static PixelRect captureRect(
        const PixelRect& frame, WindowBackground background, const PixelRect& display, double scale);

    // The window's own pixels (`window`, grabbed at `windowRect`) placed on a transparent canvas
    // covering `captureRect`, where nothing but the window is drawn. Empty when the two rectangles
    // don't meet or the pixels don't fit `windowRect`.
    static RgbaImage onTransparentCanvas(
        const RgbaImage& window, const PixelRect& windowRect, const PixelRect& captureRect);

    // Cut to the pixels whose alpha is above `visibleAlpha`; the image unchanged when there are
    // none.
    static RgbaImage trimmedToVisible(RgbaImage image);

    // The image laid over an opaque `color` of its own size (straight alpha, "over").
    static RgbaImage composited(const RgbaImage& image, const RGBA& color);

    // The treatment of a grabbed canvas: trimmed (transparent), trimmed and composited on
    // `solid` (solid), or as it is (trimShadow).
    static RgbaImage finished(RgbaImage canvas, WindowBackground background, const RGBA& solid);
};

} // namespace zorv
