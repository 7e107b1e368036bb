/*
 * Pixel arithmetic and pixel treatments for a window capture. frameOf derives the visible frame
 * from the client rectangle and the hints, and displayIndex, scaleAt and scaleFor pick a display
 * and its density. captureRect grows the frame by a scaled margin and cuts it to the display, and
 * onTransparentCanvas places the grabbed window pixels inside that rectangle. finished then trims
 * the canvas, composites it on a colour, or leaves it as it is. Edges are computed in 64 bits
 * before narrowing back to int.
 */
#include "core/capture/WindowCaptureGeometry.h"

#include "core/capture/PixelGeometry.h"
#include "core/image/AlphaBounds.h"
#include "core/image/ImageCrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zorv {

namespace {

// Empty rectangles count as zero area, so a display the frame misses never wins in displayIndex.
// The product is 64-bit because width × height can exceed int.
std::int64_t area(const PixelRect& rect)
{
    return rect.isEmpty() ? 0 : std::int64_t { rect.width } * rect.height;
}

// Turns a unit-range component into a byte: NaN and values of 0 or below give 0, values above 1
// clamp to 255, and 0.5 gives lround(127.5) = 128.
std::uint8_t channel(double value)
{
    if (!(value > 0))
        return 0;
    return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0) * 255));
}

} // namespace

PixelRect WindowCaptureGeometry::frameOf(
    const PixelRect& client, const EdgeInsets& decorations, const EdgeInsets& clientShadow)
{
    // Hint values outside 0..4096 count as zero, so a negative or absurd hint can't move or resize
    // the frame.
    const auto side = [](int value) -> std::int64_t { return value >= 0 && value <= 4096 ? value : 0; };
    const std::int64_t left = std::int64_t { client.x } - side(decorations.left) + side(clientShadow.left);
    const std::int64_t top = std::int64_t { client.y } - side(decorations.top) + side(clientShadow.top);
    // Example: a client 800 wide with decorations of 4 on the left and right and a client shadow
    // of 20 on each side gives 800 + 8 − 40 = 768. A result below 1 is raised to 1.
    const std::int64_t width = std::max<std::int64_t>(1,
        std::int64_t { client.width } + side(decorations.left) + side(decorations.right) - side(clientShadow.left)
            - side(clientShadow.right));
    const std::int64_t height = std::max<std::int64_t>(1,
        std::int64_t { client.height } + side(decorations.top) + side(decorations.bottom) - side(clientShadow.top)
            - side(clientShadow.bottom));
    // Clamps to half the int range, leaving headroom so later sums such as x + width stay within
    // int.
    const auto fit = [](std::int64_t v) {
        return static_cast<int>(
            std::clamp<std::int64_t>(v, std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2));
    };
    return { fit(left), fit(top), fit(width), fit(height) };
}

std::optional<std::size_t> WindowCaptureGeometry::displayIndex(
    const PixelRect& frame, const std::vector<PixelRect>& displays)
{
    std::optional<std::size_t> best;
    std::int64_t bestArea = 0;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        const std::int64_t overlap = area(intersection(frame, displays[i]));
        // Strictly greater, so an earlier display keeps a tie and a zero overlap selects nothing.
        if (overlap > bestArea) {
            best = i;
            bestArea = overlap;
        }
    }
    return best;
}

double WindowCaptureGeometry::scaleFor(
    const std::string& displayName, const PixelRect& display, const std::vector<ScreenScale>& screens)
{
    const auto usable = [](double scale) { return std::isfinite(scale) && scale > 0; };
    // A name match wins over a geometry match. Screens with a non-finite or non-positive scale are
    // passed over in both searches.
    if (!displayName.empty())
        for (const ScreenScale& screen : screens)
            if (screen.name == displayName && usable(screen.scale))
                return screen.scale;
    for (const ScreenScale& screen : screens)
        if (screen.bounds == display && usable(screen.scale))
            return screen.scale;
    return 1;
}

double WindowCaptureGeometry::scaleAt(const PixelRect& frame, const std::vector<ScreenScale>& screens)
{
    std::vector<PixelRect> bounds;
    for (const ScreenScale& screen : screens)
        bounds.push_back(screen.bounds);
    const std::optional<std::size_t> index = displayIndex(frame, bounds);
    if (!index)
        return 1;
    const double scale = screens[*index].scale;
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

PixelRect WindowCaptureGeometry::captureRect(
    const PixelRect& frame, WindowBackground background, const PixelRect& display, double scale)
{
    if (frame.isEmpty())
        return {};
    // At scale 2 the margin is 128 pixels on each side; trimShadow grabs exactly the frame.
    const int margin = background == WindowBackground::trimShadow
        ? 0
        : PixelGeometry::roundHalfAway(marginPoints * (std::isfinite(scale) && scale > 0 ? scale : 1));
    // 64-bit edges, then cut to the display, so a frame near the int limits can't wrap.
    const std::int64_t left = std::int64_t { frame.x } - margin;
    const std::int64_t top = std::int64_t { frame.y } - margin;
    const std::int64_t right = std::int64_t { frame.x } + frame.width + margin;
    const std::int64_t bottom = std::int64_t { frame.y } + frame.height + margin;
    const std::int64_t cutLeft = std::max<std::int64_t>(left, display.x);
    const std::int64_t cutTop = std::max<std::int64_t>(top, display.y);
    const std::int64_t cutRight = std::min(right, std::int64_t { display.x } + display.width);
    const std::int64_t cutBottom = std::min(bottom, std::int64_t { display.y } + display.height);
    if (display.isEmpty() || cutRight <= cutLeft || cutBottom <= cutTop)
        return {};
    return { static_cast<int>(cutLeft), static_cast<int>(cutTop), static_cast<int>(cutRight - cutLeft),
        static_cast<int>(cutBottom - cutTop) };
}

RgbaImage WindowCaptureGeometry::onTransparentCanvas(
    const RgbaImage& window, const PixelRect& windowRect, const PixelRect& captureRect)
{
    // The buffer must hold height full rows and match windowRect's size, so every row() read below
    // stays inside the pixels.
    if (window.width != windowRect.width || window.height != windowRect.height
        || window.pixels.size() < window.rowBytes() * static_cast<std::size_t>(std::max(window.height, 0)))
        return {};
    const PixelRect shared = intersection(windowRect, captureRect);
    if (shared.isEmpty())
        return {};
    RgbaImage canvas = RgbaImage::blank(captureRect.width, captureRect.height);
    const std::size_t bytes = static_cast<std::size_t>(shared.width) * 4;
    // Each row of the overlap is copied as one block, offset by where the overlap starts in the
    // window and in the canvas; the rest of the canvas stays as blank left it.
    for (int y = 0; y < shared.height; ++y) {
        const std::uint8_t* from
            = window.row(shared.y - windowRect.y + y) + static_cast<std::size_t>(shared.x - windowRect.x) * 4;
        std::uint8_t* to
            = canvas.row(shared.y - captureRect.y + y) + static_cast<std::size_t>(shared.x - captureRect.x) * 4;
        std::memcpy(to, from, bytes);
    }
    return canvas;
}

RgbaImage WindowCaptureGeometry::trimmedToVisible(RgbaImage image)
{
    const auto bounds = AlphaBounds::of(image.pixels, image.width, image.height, visibleAlpha);
    // An image with no pixel above visibleAlpha is returned whole rather than cut to nothing; if
    // crop refuses the rectangle, the untrimmed image is returned.
    if (!bounds)
        return image;
    std::optional<RgbaImage> cut
        = crop(image, { bounds->minX, bounds->minY, bounds->maxX - bounds->minX + 1, bounds->maxY - bounds->minY + 1 });
    return cut ? std::move(*cut) : std::move(image);
}

RgbaImage WindowCaptureGeometry::composited(const RgbaImage& image, const RGBA& color)
{
    const unsigned back[3] = { channel(color.r), channel(color.g), channel(color.b) };
    RgbaImage out = image;
    // Only whole pixels that lie inside both the buffer and width × height are touched, so a short
    // buffer isn't overrun.
    const std::size_t count
        = std::min(out.pixels.size() / 4, static_cast<std::size_t>(std::max(out.width, 0)) * std::max(out.height, 0));
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* p = out.pixels.data() + i * 4;
        const unsigned alpha = p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>((p[c] * alpha + back[c] * (255 - alpha) + 127) / 255);
        p[3] = 255;
    }
    return out;
}

RgbaImage WindowCaptureGeometry::finished(RgbaImage canvas, WindowBackground background, const RGBA& solid)
{
    switch (background) {
    case WindowBackground::transparent:
        return trimmedToVisible(std::move(canvas));
    case WindowBackground::solid:
        return composited(trimmedToVisible(std::move(canvas)), solid);
    case WindowBackground::trimShadow:
        break;
    }
    // trimShadow returns the grabbed canvas untouched, because its capture rectangle is already
    // the frame.
    return canvas;
}

} // namespace zorv
