/*
 * Lays two textures straight onto premultiplied ARGB canvases: white dots in difference mode and
 * grey noise in soft-light mode. geometry turns a kind and scale into pixel measures. coverage
 * places dots at step/2, step/2 + step, … along both axes and adds each dot's sub-pixel coverage
 * into a byte plane that saturates at 255. difference then reads that plane. softLight uses a
 * per-call table for opaque pixels and works out translucent pixels channel by channel.
 */
#include "core/background/TexturePixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

namespace zorv {

namespace {

std::uint8_t toByte(double share)
{
    // Out-of-range shares clamp first; 0.5 gives lround(127.5) = 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(share, 0.0, 1.0) * 255));
}

// Positions from `first` on by `step`, below `end`.
std::vector<double> positions(double first, double step, double end)
{
    // Empty when first is at or past end. For example, first 5, step 10 and end 30 give 5, 15, 25.
    // The step must be positive; coverage only calls this with a step of at least 2.
    std::vector<double> out;
    for (double at = first; at < end; at += step)
        out.push_back(at);
    return out;
}

// A dot's coverage around its centre, sampled 16 × 16 a pixel; the centre's fraction of a
// pixel is in sixteenths.
struct DotSprite {
    int reach = 0; // pixels either side of the centre's pixel
    std::vector<std::uint8_t> cells; // (2 * reach + 1)²
};

DotSprite makeSprite(double radius, int phaseX, int phaseY)
{
    constexpr int kSamples = 16;
    DotSprite sprite;
    // The extra pixel of reach keeps the circle inside the sprite even when its centre is shifted
    // by up to 15/16 of a pixel. A radius of 1.2 gives reach 3 and a 7 × 7 sprite.
    sprite.reach = static_cast<int>(std::ceil(radius)) + 1;
    const int side = 2 * sprite.reach + 1;
    sprite.cells.assign(static_cast<std::size_t>(side) * side, 0);
    const double cx = sprite.reach + phaseX / 16.0;
    const double cy = sprite.reach + phaseY / 16.0;
    const double r2 = radius * radius;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                const double dy = y + (sy + 0.5) / kSamples - cy;
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double dx = x + (sx + 0.5) / kSamples - cx;
                    inside += dx * dx + dy * dy <= r2;
                }
            }
            // Rounds inside × 255 / 256: 256 samples inside gives 255, and 128 gives 128.
            sprite.cells[static_cast<std::size_t>(y) * side + x]
                = static_cast<std::uint8_t>((inside * 255 + kSamples * kSamples / 2) / (kSamples * kSamples));
        }
    return sprite;
}

// A position split into its pixel and its sixteenths of a pixel.
std::pair<int, int> split(double at)
{
    // Floors rather than truncates, so the sixteenths are always 0…15. For example, 5.5 gives (5,
    // 8), and -0.1 rounds to -2 sixteenths, giving (-1, 14).
    const long long sixteenths = std::llround(at * 16);
    const long long whole = sixteenths >= 0 ? sixteenths / 16 : -((-sixteenths + 15) / 16);
    return { static_cast<int>(whole), static_cast<int>(sixteenths - whole * 16) };
}

void dots(std::vector<std::uint8_t>& plane, int width, int height, const TexturePixels::Geometry& g)
{
    // Sprites are keyed by the centre's sub-pixel phase, so each distinct phase is rasterised once
    // however many dots share it.
    std::map<std::pair<int, int>, DotSprite> sprites;
    const std::vector<double> xs = positions(g.step / 2, g.step, width);
    const std::vector<double> ys = positions(g.step / 2, g.step, height);
    for (const double y : ys) {
        const auto [row, phaseY] = split(y);
        for (const double x : xs) {
            const auto [column, phaseX] = split(x);
            auto found = sprites.find({ phaseX, phaseY });
            if (found == sprites.end())
                found = sprites.emplace(std::pair { phaseX, phaseY }, makeSprite(g.dotRadius, phaseX, phaseY)).first;
            const DotSprite& sprite = found->second;
            const int side = 2 * sprite.reach + 1;
            for (int sy = 0; sy < side; ++sy) {
                // The sprite's top-left cell lands at (column - reach, row - reach); rows and
                // columns outside the plane are skipped.
                const int py = row - sprite.reach + sy;
                if (py < 0 || py >= height)
                    continue;
                std::uint8_t* line = plane.data() + static_cast<std::size_t>(py) * width;
                const std::uint8_t* cells = sprite.cells.data() + static_cast<std::size_t>(sy) * side;
                for (int sx = 0; sx < side; ++sx) {
                    const int px = column - sprite.reach + sx;
                    if (px >= 0 && px < width && cells[sx])
                        line[px] = static_cast<std::uint8_t>(std::min(255, line[px] + cells[sx]));
                }
            }
        }
    }
}

int div255(int value)
{
    // Rounds to nearest for non-negative values: 255 × 255 gives 255, and 128 gives 1.
    return (value + 127) / 255;
}

// Soft light of grey `s` over premultiplied channel `d` of alpha `da` (all 0…1), the source opaque.
double softLightChannel(double d, double da, double s)
{
    // Unpremultiplies the backdrop; a fully transparent backdrop counts as black. The branches
    // follow the W3C soft-light formula.
    const double cb = da > 0 ? std::min(d / da, 1.0) : 0;
    double blended;
    if (s <= 0.5) {
        blended = cb - (1 - 2 * s) * cb * (1 - cb);
    } else {
        const double lifted = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
        blended = cb + (2 * s - 1) * (lifted - cb);
    }
    // Source-over with an opaque source: where the backdrop is missing, the grey itself shows. The
    // result is premultiplied at alpha 1.
    return (1 - da) * s + da * blended;
}

} // namespace

TexturePixels::Geometry TexturePixels::geometry(BackgroundTexture::Kind kind, double scale)
{
    Geometry g;
    // A non-finite, zero or negative scale leaves every measure 0, so nothing is drawn.
    if (!std::isfinite(scale) || scale <= 0)
        return g;
    g.step = spacing(kind) * scale;
    switch (kind) {
    case BackgroundTexture::Kind::dots:
        // Dots never shrink below a 0.75 px radius. For example, scale 0.5 gives max(0.6, 0.75) =
        // 0.75.
        g.dotRadius = std::max(scale * 1.2, 0.75);
        break;
    case BackgroundTexture::Kind::grid:
        g.lineWidth = std::max(scale * 0.75, 1.0);
        break;
    case BackgroundTexture::Kind::lines:
        g.lineWidth = std::max(scale, 1.0);
        break;
    default:
        // Other kinds get step 0, which coverage treats as nothing to draw.
        g.step = 0;
        break;
    }
    return g;
}

std::vector<std::uint8_t> TexturePixels::coverage(BackgroundTexture::Kind kind, int width, int height, double scale)
{
    const Geometry g = geometry(kind, scale);
    // The negated comparison also rejects a NaN step.
    if (kind != BackgroundTexture::Kind::dots || width <= 0 || height <= 0 || !(g.step >= 2))
        return {};
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(width) * height, 0);
    dots(plane, width, height, g);
    return plane;
}

void TexturePixels::difference(const Canvas& canvas, const std::vector<std::uint8_t>& coverage, double alpha)
{
    // A coverage plane of the wrong size, or an alpha that is zero, negative or NaN, leaves the
    // canvas untouched.
    if (coverage.size() != static_cast<std::size_t>(canvas.width) * static_cast<std::size_t>(canvas.height)
        || !(alpha > 0))
        return;
    std::array<int, 256> strength {};
    // Maps a coverage byte to the white's alpha, with alpha capped at 1. Coverage 255 at alpha 0.5
    // gives lround(127.5) = 128.
    for (int c = 0; c < 256; ++c)
        strength[static_cast<std::size_t>(c)] = static_cast<int>(std::lround(c * std::min(alpha, 1.0)));
    for (int y = 0; y < canvas.height; ++y) {
        std::uint32_t* row = canvas.pixels + y * canvas.stride;
        const std::uint8_t* covered = coverage.data() + static_cast<std::size_t>(y) * canvas.width;
        for (int x = 0; x < canvas.width; ++x) {
            const int a = strength[covered[x]];
            if (a == 0)
                continue;
            const std::uint32_t p = row[x];
            // d + a (1 - 2 d) for each colour, da + a (1 - da) for alpha; never below zero.
            const auto colour = [a](int d) { return div255(255 * (d + a) - 2 * a * d); };
            const int da = static_cast<int>(p >> 24);
            const int r = colour(static_cast<int>((p >> 16) & 0xFF));
            const int g = colour(static_cast<int>((p >> 8) & 0xFF));
            const int b = colour(static_cast<int>(p & 0xFF));
            // Alpha follows source-over. Clamping each colour to outA keeps the premultiplied rule
            // that no channel exceeds alpha.
            const int outA = div255(255 * da + a * (255 - da));
            row[x] = static_cast<std::uint32_t>(outA) << 24 | static_cast<std::uint32_t>(std::min(r, outA)) << 16
                | static_cast<std::uint32_t>(std::min(g, outA)) << 8 | static_cast<std::uint32_t>(std::min(b, outA));
        }
    }
}

void TexturePixels::softLight(const Canvas& canvas, const std::uint8_t* noise, int noiseWidth, int noiseHeight,
    std::ptrdiff_t noiseStride, int tile, double alpha)
{
    // A null noise buffer, a tile below 1, an empty noise image, or an alpha that is not positive
    // does nothing.
    if (!noise || tile <= 0 || !(alpha > 0) || noiseWidth <= 0 || noiseHeight <= 0)
        return;
    const double o = std::min(alpha, 1.0);
    // Over opaque pixels the result depends on the noise and the channel alone.
    std::vector<std::uint8_t> opaque(256 * 256);
    // The opaque table is indexed [noise × 256 + channel]; its 65,536 entries are rebuilt on every
    // call.
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) {
            const double dd = d / 255.0;
            // The blended value is mixed with the original by alpha: at o = 0.5 the result lies
            // halfway between them.
            const double out = dd + o * (softLightChannel(dd, 1, s / 255.0) - dd);
            opaque[static_cast<std::size_t>(s) * 256 + d] = toByte(out);
        }
    // Only the area the tiled noise reaches is touched; pixels beyond noise size × tile keep their
    // values.
    const int rows = std::min(canvas.height, noiseHeight * tile);
    const int columns = std::min(canvas.width, noiseWidth * tile);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* row = canvas.pixels + y * canvas.stride;
        // With tile 2, canvas rows 0 and 1 both read noise row 0, and likewise for columns.
        const std::uint8_t* grey = noise + (y / tile) * noiseStride;
        for (int x = 0; x < columns; ++x) {
            const std::uint32_t p = row[x];
            const int s = grey[x / tile];
            const int da = static_cast<int>(p >> 24);
            // Opaque pixels stay opaque and take all three channels from the table.
            if (da == 255) {
                const std::uint8_t* lookup = opaque.data() + static_cast<std::size_t>(s) * 256;
                row[x] = 0xFF000000u | static_cast<std::uint32_t>(lookup[(p >> 16) & 0xFF]) << 16
                    | static_cast<std::uint32_t>(lookup[(p >> 8) & 0xFF]) << 8 | lookup[p & 0xFF];
                continue;
            }
            const double a = da / 255.0;
            const double outA = a + o * (1 - a);
            const auto channel = [&](int shift) {
                const double d = ((p >> shift) & 0xFF) / 255.0;
                const double out = d + o * (softLightChannel(d, a, s / 255.0) - d);
                // Each channel is clamped to the rounded output alpha so the pixel stays
                // premultiplied.
                return static_cast<std::uint32_t>(std::min(toByte(out), toByte(outA))) << shift;
            };
            row[x] = static_cast<std::uint32_t>(toByte(outA)) << 24 | channel(16) | channel(8) | channel(0);
        }
    }
}

} // namespace zorv
