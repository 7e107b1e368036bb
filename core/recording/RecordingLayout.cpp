/*
 * Places the canvas, the card and the video image of a recording's output in one of three ways.
 * When the format has no fixed size, the canvas wraps the source plus padding and bar. With
 * fillFrame, the card fills a fixed-size canvas and the source is cropped to its aspect. Otherwise
 * the padded source is widened to the format's aspect and scaled onto the fixed canvas. scaled
 * shrinks a finished layout to a cap, and presentationLayout passes the canvas and rects to the
 * presentation renderer.
 */
#include "core/recording/RecordingLayout.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// round, then odd values away from zero to the next even, then at least 2; checked before the
// conversion so that NaN or huge values stay defined.
std::int64_t canvasSide(double value)
{
    // Example: 101.4 rounds to 101, which is odd and becomes 102; 1.2 rounds to 1 and gives 2.
    const double rounded = std::round(value);
    // The negated comparison also sends NaN to 2.
    if (!(rounded > 2))
        return 2;
    if (rounded >= static_cast<double>(RecordingLayout::maxCanvasSide))
        return RecordingLayout::maxCanvasSide;
    std::int64_t side = static_cast<std::int64_t>(rounded);
    if (side % 2 != 0)
        side += 1;
    return side;
}

double positiveOrZero(double value)
{
    return value > 0 ? value : 0;
}

} // namespace

RecordingLayout RecordingLayout::compute(
    double sourceWidth, double sourceHeight, double pointScale, const RecordingStyle& style)
{
    // Only the padding and the frame's bar enter the layout; without a background both are 0.
    const double padding = style.backgroundOn ? style.background.padding : 0;
    const double titleBar = style.backgroundOn ? barHeight(style.background.frame) : 0;
    const double ws = positiveOrZero(sourceWidth);
    const double hs = positiveOrZero(sourceHeight);
    const double k = pointScale;

    RecordingLayout layout;
    // No fixed size for this format and resolution: the canvas is the source grown by padding and
    // bar, in source pixels.
    const auto formatSize = RecordingStyle::size(style.format, style.resolution);
    if (!formatSize) {
        // Padding and bar are in points; pointScale turns them into source pixels, which here are
        // also output pixels.
        const double p = padding * k;
        const double b = titleBar * k;
        const double cw = ws + 2 * p;
        const double ch = hs + b + 2 * p;
        layout.canvasWidth = canvasSide(cw);
        layout.canvasHeight = canvasSide(ch);
        // Centring uses the unrounded cw and ch, so the even rounding of the canvas does not shift
        // the card.
        layout.window = { std::round((cw - ws) / 2), std::round((ch - (hs + b)) / 2), ws, hs + b };
        layout.image = { layout.window.x, layout.window.y + b, ws, hs };
        layout.scale = k;
        layout.baseCrop = { 0, 0, ws, hs };
        return layout;
    }

    const double w = formatSize->width;
    const double h = formatSize->height;
    layout.canvasWidth = formatSize->width;
    layout.canvasHeight = formatSize->height;

    // Here padding and bar scale with f, not with pointScale. Example: at 1920×1080, f is 1 and a
    // padding of 48 stays 48, well under the cap of 360.
    if (style.fillFrame) {
        // Padding is measured against a 1080-pixel short side and never takes more than a third.
        const double m = std::min(w, h);
        const double f = m / 1080;
        const double pad = std::min(m / 3, f * padding);
        const double b = f * titleBar;
        layout.window = { pad, pad, w - 2 * pad, h - 2 * pad };
        // At least 1, so the aspect r below stays finite.
        const double ih = std::max(h - 2 * pad - b, 1.0);
        layout.image = { pad, pad + b, w - 2 * pad, ih };
        layout.scale = f;
        // Crop the source to the image's aspect. Example: at 1920×1080 with pad 48 and no bar, r =
        // 1824 ÷ 984 ≈ 1.854. A 1600×1000 source has ws ÷ r ≈ 863, which is not above hs, so it
        // keeps its full width and loses about 68 pixels at the top and the bottom.
        const double r = (w - 2 * pad) / ih;
        if (r > 0 && ws > 0 && hs > 0) {
            if (hs < ws / r)
                layout.baseCrop = { (ws - hs * r) / 2, 0, hs * r, hs };
            else
                layout.baseCrop = { 0, (hs - ws / r) / 2, ws, ws / r };
        } else {
            // An empty source, or a non-positive image width, keeps the whole source uncropped.
            layout.baseCrop = { 0, 0, ws, hs };
        }
        return layout;
    }

    const double p = padding * k;
    const double b = titleBar * k;
    double cw = ws + 2 * p;
    double ch = hs + b + 2 * p;
    const double a = w / h;
    // Widen the padded card to the format's aspect. Example: a 1000×1000 source with no padding in
    // 16:9 gives cw ≈ 1777.8.
    if (cw / ch < a)
        cw = a * ch;
    else
        ch = cw / a;
    // Offsets are rounded in the unscaled canvas and then multiplied by s, so the final rects can
    // be fractional.
    const double ox = std::round((cw - ws) / 2);
    const double oy = std::round((ch - (hs + b)) / 2);
    // An empty source without padding has nothing to fit: keep it unscaled at the centre
    // rather than dividing by zero.
    const double s = cw > 0 && ch > 0 ? std::min(w / cw, h / ch) : 1;
    // The smaller ratio s makes one of dx and dy zero, centring the scaled canvas on the other
    // axis.
    const double dx = (w - cw * s) / 2;
    const double dy = (h - ch * s) / 2;
    layout.window = { ox * s + dx, oy * s + dy, ws * s, (hs + b) * s };
    layout.image = { ox * s + dx, (oy + b) * s + dy, ws * s, hs * s };
    layout.scale = k * s;
    layout.baseCrop = { 0, 0, ws, hs };
    return layout;
}

Rect RecordingLayout::fitted(double aspect, const Rect& rect)
{
    // The negated test also returns rect unchanged for NaN.
    if (!(aspect > 0 && rect.width > 0 && rect.height > 0))
        return rect;
    // g is the height that the full width would need.
    const double g = rect.width / aspect;
    // Example: aspect 2 in a 100×100 rect gives g = 50, so the result is 100 wide, 50 high and
    // moved down by 25.
    const double width = rect.height < g ? aspect * rect.height : rect.width;
    const double height = rect.height < g ? rect.height : g;
    return { rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2, width, height };
}

RecordingLayout RecordingLayout::scaled(double maxWidth, double maxHeight) const
{
    const double rw = maxWidth / static_cast<double>(canvasWidth);
    const double rh = maxHeight / static_cast<double>(canvasHeight);
    double f;
    // Too wide: take the tighter ratio of the two. Example: 3840×2160 capped at 1920×1920 gives f
    // = 0.5, so 1920×1080.
    if (rw < 1)
        f = std::min(rw, rh);
    else if (rh < 1)
        f = rh;
    else
        return *this;
    const auto scaleRect = [f](const Rect& r) { return Rect { r.x * f, r.y * f, r.width * f, r.height * f }; };
    RecordingLayout out = *this;
    // Sides are made whole and even again; the rects are scaled by the same f but not rounded.
    // baseCrop stays as it is because it is in source pixels.
    out.canvasWidth = canvasSide(f * static_cast<double>(canvasWidth));
    out.canvasHeight = canvasSide(f * static_cast<double>(canvasHeight));
    out.window = scaleRect(window);
    out.image = scaleRect(image);
    out.scale = scale * f;
    return out;
}

PresentationLayout RecordingLayout::presentationLayout() const
{
    return { static_cast<double>(canvasWidth), static_cast<double>(canvasHeight), window, image, scale };
}

} // namespace zorv
