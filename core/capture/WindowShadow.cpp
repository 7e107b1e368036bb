/*
 * Draws a soft drop shadow beneath a window captured on transparency. The window's alpha is copied
 * into a one-channel plane, shifted down by the drop and faded by opacity, then blurred with a
 * Gaussian. The window is then composited over black of that alpha. Sizes scale with pixels per
 * point.
 */
#include "core/capture/WindowShadow.h"

#include "core/image/AlphaBlur.h"

#include <cmath>
#include <vector>

namespace zorv {

RgbaImage WindowShadow::under(const RgbaImage& canvas, double scale)
{
    // A canvas whose buffer is shorter than its rows is returned unchanged.
    if (canvas.isEmpty() || canvas.pixels.size() < canvas.rowBytes() * static_cast<std::size_t>(canvas.height))
        return canvas;
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    const int width = canvas.width;
    const int height = canvas.height;
    const int drop = static_cast<int>(std::lround(dropPoints * scale));

    // The window's shape, moved down and faded, then softened.
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // Rows that would land below the bottom edge are dropped; at scale 2 the drop is 20 pixels.
    for (int y = 0; y + drop < height; ++y) {
        const std::uint8_t* source = canvas.row(y);
        std::uint8_t* target = plane.data() + static_cast<std::size_t>(y + drop) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            target[x] = static_cast<std::uint8_t>(std::lround(source[x * 4 + 3] * opacity));
    }
    AlphaBlur::gaussian(plane.data(), width, height, width, sigmaPoints * scale);

    // The window over black of the shadow's alpha ("over", straight alpha).
    RgbaImage out = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* window = canvas.row(y);
        const std::uint8_t* shadow = plane.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint8_t* target = out.row(y);
        for (int x = 0; x < width; ++x, window += 4, target += 4) {
            const unsigned wa = window[3];
            const unsigned sa = shadow[x];
            // Kept at 255² scale so rounding happens only once. Example: with wa 0 and sa 100 the
            // colour comes out 0 (black) and the alpha 100.
            const unsigned oa = wa * 255 + sa * (255 - wa); // alpha × 255²
            if (oa == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<std::uint8_t>((window[c] * wa * 255 + oa / 2) / oa);
            target[3] = static_cast<std::uint8_t>((oa + 127) / 255);
        }
    }
    return out;
}

} // namespace zorv
