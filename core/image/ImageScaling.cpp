/*
 * Computes the one-pixel-per-point size and thumbnail size of an image, and downscales RGBA images
 * by area averaging. The RgbaImage overload of `downscale` returns the image itself when nothing
 * shrinks, and otherwise forwards to the pointer overload. That overload runs two separable
 * passes. `makeTaps` lists, for each output column and each output row, the source samples it
 * overlaps, with weights that sum to one. A horizontal pass turns every source row into
 * premultiplied float sums at the output width. A vertical pass then combines those rows and
 * divides colour by alpha to get straight-alpha bytes.
 */
#include "core/image/ImageScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zorv {

namespace {

// Source samples that one output sample covers, with the share of each.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// Requires 1 <= target <= source, so each output sample covers at least one whole source sample
// and `total` is positive. Example: source 5, target 2 gives ratio 2.5. Output 0 covers [0, 2.5),
// with overlaps 1, 1 and 0.5, so its weights are 0.4, 0.4 and 0.2 from sample 0. Output 1 covers
// [2.5, 5) and gets 0.2, 0.4 and 0.4 from sample 2.
std::vector<Taps> makeTaps(int source, int target)
{
    std::vector<Taps> taps(static_cast<std::size_t>(target));
    const double ratio = static_cast<double>(source) / target;
    for (int i = 0; i < target; ++i) {
        const double begin = i * ratio;
        // The min keeps floating-point error in (i + 1) * ratio from reaching past the last source
        // sample.
        const double end = std::min<double>((i + 1) * ratio, source);
        const int first = static_cast<int>(std::floor(begin));
        const int last = std::min(source - 1, static_cast<int>(std::ceil(end)) - 1);
        Taps& t = taps[static_cast<std::size_t>(i)];
        t.first = first;
        double total = 0;
        for (int s = first; s <= last; ++s) {
            // Only the part of sample s inside [begin, end) counts; the max with zero absorbs
            // rounding at the edges.
            const double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            t.weights.push_back(static_cast<float>(std::max(0.0, overlap)));
            total += std::max(0.0, overlap);
        }
        // Normalising makes the weights sum to one, so a flat area keeps its value.
        for (float& w : t.weights)
            w = static_cast<float>(w / total);
    }
    return taps;
}

std::uint8_t toByte(float value)
{
    // Rounds to the nearest integer, halves away from zero, and clamps, since float sums can land
    // slightly outside 0 to 255.
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

std::optional<PixelSize> oneXSize(PixelSize pixels, double scale)
{
    // The negated comparison also rejects NaN, and isfinite rejects infinity.
    if (!(scale > 1) || !std::isfinite(scale))
        return std::nullopt;
    // std::round rounds halves away from zero.
    const double width = std::round(pixels.width / scale);
    const double height = std::round(pixels.height / scale);
    // A side that rounds to 0 gives nothing: a 1-pixel side at scale 3 gives 0.33, which rounds to
    // 0.
    if (width < 1 || height < 1)
        return std::nullopt;
    return PixelSize { static_cast<int>(width), static_cast<int>(height) };
}

PixelSize thumbnailSize(PixelSize pixels, int maxSide)
{
    if (pixels.width < 1 || pixels.height < 1 || maxSide < 1)
        return {};
    // The min with 1 keeps small images at their own size. Example: 3024 × 1964 at 160 gives a
    // factor of 160/3024 ≈ 0.0529, and 1964 × 0.0529 ≈ 103.9 truncates to 103.
    const double factor = std::min(static_cast<double>(maxSide) / std::max(pixels.width, pixels.height), 1.0);
    const int width = std::max(1, static_cast<int>(factor * pixels.width));
    const int height = std::max(1, static_cast<int>(factor * pixels.height));
    return { width, height };
}

RgbaImage downscale(const RgbaImage& image, PixelSize target)
{
    if (image.isEmpty())
        return {};
    // Clamping the target the same way as the pointer overload makes an oversized target, or the
    // exact size, return a copy unchanged.
    if (std::clamp(target.width, 1, image.width) == image.width
        && std::clamp(target.height, 1, image.height) == image.height)
        return image;
    return downscale(image.pixels.data(), image.rowBytes(), image.width, image.height, target);
}

RgbaImage downscale(const std::uint8_t* rgba, std::size_t stride, int sourceWidth, int sourceHeight, PixelSize target)
{
    // The stride must hold at least one row of width × 4 bytes; any extra bytes are padding that
    // `row` skips.
    if (!rgba || sourceWidth < 1 || sourceHeight < 1 || stride < static_cast<std::size_t>(sourceWidth) * 4)
        return {};
    struct Source {
        const std::uint8_t* rgba;
        std::size_t stride;
        int width, height;
        const std::uint8_t* row(int y) const { return rgba + static_cast<std::size_t>(y) * stride; }
    } const image { rgba, stride, sourceWidth, sourceHeight };
    const int width = std::clamp(target.width, 1, image.width);
    const int height = std::clamp(target.height, 1, image.height);

    const std::vector<Taps> columns = makeTaps(image.width, width);
    const std::vector<Taps> rows = makeTaps(image.height, height);

    // Horizontal pass into premultiplied floats, one row of the source at a time.
    const std::size_t outRow = static_cast<std::size_t>(width) * 4;
    // Intermediate result at output width but full source height, four premultiplied floats per
    // pixel.
    std::vector<float> narrow(outRow * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.row(y);
        float* out = narrow.data() + static_cast<std::size_t>(y) * outRow;
        for (int x = 0; x < width; ++x) {
            const Taps& t = columns[static_cast<std::size_t>(x)];
            float r = 0, g = 0, b = 0, a = 0;
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const std::uint8_t* p = in + (static_cast<std::size_t>(t.first) + k) * 4;
                // Colour is weighted by alpha, so a transparent pixel adds nothing to r, g or b;
                // `a` ends up as the weighted mean alpha in 0 to 255 units.
                const float wa = t.weights[k] * p[3];
                r += wa * p[0];
                g += wa * p[1];
                b += wa * p[2];
                a += wa;
            }
            out[x * 4 + 0] = r;
            out[x * 4 + 1] = g;
            out[x * 4 + 2] = b;
            out[x * 4 + 3] = a;
        }
    }

    RgbaImage result = RgbaImage::blank(width, height);
    std::vector<float> sum(outRow);
    for (int y = 0; y < height; ++y) {
        const Taps& t = rows[static_cast<std::size_t>(y)];
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (std::size_t k = 0; k < t.weights.size(); ++k) {
            // Each tap of the row filter is one whole row of the intermediate buffer.
            const float* in = narrow.data() + (static_cast<std::size_t>(t.first) + k) * outRow;
            const float w = t.weights[k];
            for (std::size_t i = 0; i < outRow; ++i)
                sum[i] += w * in[i];
        }
        std::uint8_t* out = result.row(y);
        for (int x = 0; x < width; ++x) {
            const float a = sum[x * 4 + 3];
            // An area with no alpha becomes a transparent black pixel, which also avoids dividing
            // by zero.
            if (a <= 0) {
                out[x * 4 + 0] = out[x * 4 + 1] = out[x * 4 + 2] = out[x * 4 + 3] = 0;
                continue;
            }
            // Dividing by alpha restores straight colour. Example: an opaque red pixel and a
            // transparent one at equal weights give r = 0.5·255·255 and a = 127.5, so r is 255 and
            // alpha rounds to 128.
            out[x * 4 + 0] = toByte(sum[x * 4 + 0] / a);
            out[x * 4 + 1] = toByte(sum[x * 4 + 1] / a);
            out[x * 4 + 2] = toByte(sum[x * 4 + 2] / a);
            out[x * 4 + 3] = toByte(a);
        }
    }
    return result;
}

} // namespace zorv
