/*
 * Scalar pattern kernels. ShaderParams::make clamps a background and turns it into floats, then
 * shade picks the kind's kernel, which maps one pixel position to a float RGB colour. Every kernel
 * builds on the same chain: coords centres and normalises the pixel, noise interpolates hashed
 * lattice values, and fbm sums octaves of noise, with detail choosing the octave count. toByte
 * turns the float channels into stored bytes.
 */
#include "core/background/ShaderKernels.h"

#include <algorithm>
#include <cmath>

namespace zorv {

ShaderParams ShaderParams::make(const ShaderBackground& background, int width, int height, double time)
{
    // Clamping first gives the kernels controls in 0...1 and resolved colours, so indexes 0 to 2
    // exist. Alpha is dropped, and time is passed through unscaled.
    const ShaderBackground clamped = background.clamped();
    const auto colors = clamped.resolvedColors();
    const auto rgb = [](const RGBA& c) {
        return std::array<float, 3> { static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b) };
    };
    ShaderParams p;
    p.c0 = rgb(colors[0]);
    p.c1 = rgb(colors[1]);
    p.c2 = rgb(colors[2]);
    p.width = static_cast<float>(width);
    p.height = static_cast<float>(height);
    p.scale = static_cast<float>(clamped.scale);
    p.detail = static_cast<float>(clamped.detail);
    p.variation = static_cast<float>(clamped.variation);
    p.time = static_cast<float>(time);
    return p;
}

namespace shaderkernels {

namespace {

float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

Color mix(const Color& a, const Color& b, float t)
{
    return { mix(a[0], b[0], t), mix(a[1], b[1], t), mix(a[2], b[2], t) };
}

Vec2 operator+(Vec2 a, Vec2 b)
{
    return { a.x + b.x, a.y + b.y };
}
Vec2 operator+(Vec2 a, float s)
{
    return { a.x + s, a.y + s };
}
Vec2 operator-(Vec2 a, float s)
{
    return { a.x - s, a.y - s };
}
Vec2 operator*(Vec2 a, float s)
{
    return { a.x * s, a.y * s };
}
Vec2 operator*(float s, Vec2 a)
{
    return { s * a.x, s * a.y };
}

float length(Vec2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Vec2 seedOffset(const ShaderParams& p)
{
    // Variation only shifts where the noise is sampled; a variation of 0 leaves the sample point
    // where it is.
    return { p.variation * 91.7f, p.variation * 37.3f };
}

Color minOne(const Color& c)
{
    return { std::min(c[0], 1.0f), std::min(c[1], 1.0f), std::min(c[2], 1.0f) };
}

} // namespace

float fract(float x)
{
    return x - std::floor(x);
}

float hash(Vec2 p)
{
    // Each step takes a fractional part, so the result stays within 0...1 and depends only on the
    // lattice point passed in.
    p = { fract(p.x * 123.34f), fract(p.y * 456.21f) };
    const float d = p.x * (p.x + 45.32f) + p.y * (p.y + 45.32f);
    p = { p.x + d, p.y + d };
    return fract(p.x * p.y);
}

float noise(Vec2 p)
{
    const Vec2 i { std::floor(p.x), std::floor(p.y) };
    const Vec2 f { fract(p.x), fract(p.y) };
    // The smoothstep weights 3f²-2f³ have zero slope at 0 and 1, so the value blends the four
    // corner hashes without creases at cell edges.
    const Vec2 u { f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y) };
    const float bottom = mix(hash(i), hash(i + Vec2 { 1, 0 }), u.x);
    const float top = mix(hash(i + Vec2 { 0, 1 }), hash(i + Vec2 { 1, 1 }), u.x);
    return mix(bottom, top, u.y);
}

float fbm(Vec2 p, int octaves)
{
    float v = 0;
    float a = 0.5f;
    for (int k = 0; k < octaves; ++k) {
        v += a * noise(p);
        // Before the next octave, the point is rotated by the matrix (0.8, -0.6; 0.6, 0.8), scaled
        // by 2.02 and shifted by 17, while the weight halves.
        p = Vec2 { 0.8f * p.x - 0.6f * p.y, 0.6f * p.x + 0.8f * p.y } * 2.02f + 17.0f;
        a *= 0.5f;
    }
    // Divides by the sum of the weights. Example: 3 octaves give 0.5 + 0.25 + 0.125 = 0.875 = 1 -
    // 2^-3, so the result keeps the range of one noise sample.
    return v / (1.0f - std::ldexp(1.0f, -octaves));
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

int octaves(float detail)
{
    // Example: detail 0.35 gives round(1.4) = 1, so 3 octaves.
    return 2 + static_cast<int>(std::round(detail * 4.0f));
}

Vec2 coords(const ShaderParams& p, int x, int y)
{
    // Example: at 200 by 100 pixels, half is 50, so pixel (0, 0) maps to (-1.99, -0.99). Adding
    // 0.5 samples the pixel's centre.
    const float half = std::min(p.width, p.height) / 2.0f;
    return { ((static_cast<float>(x) + 0.5f) - p.width / 2.0f) / half,
        ((static_cast<float>(y) + 0.5f) - p.height / 2.0f) / half };
}

Color flow(const ShaderParams& p, int x, int y)
{
    const int o = octaves(p.detail);
    const float t = p.time * 0.04f;
    const Vec2 uv = coords(p, x, y) * mix(0.7f, 2.6f, p.scale) + seedOffset(p);
    // Two rounds of domain warping: q offsets the point for r, and r offsets it for f. Time shifts
    // only q and the first component of r.
    const Vec2 q { fbm(uv + t, o), fbm(uv + Vec2 { 5.2f, 1.3f } - t, o) };
    const Vec2 r { fbm(uv + 3.5f * q + Vec2 { 1.7f, 9.2f } + 0.7f * t, o),
        fbm(uv + 3.5f * q + Vec2 { 8.3f, 2.8f }, o) };
    const float f = fbm(uv + 3.5f * r, o);
    Color color = mix(p.c0, p.c1, smoothstep(0.25f, 0.75f, f));
    // c2 appears where both the final value and the warp length |q| are high.
    color = mix(color, p.c2, smoothstep(0.45f, 0.85f, f * length(q)));
    return color;
}

Color aurora(const ShaderParams& p, int x, int y)
{
    const int o = octaves(p.detail);
    const Vec2 uv = coords(p, x, y);
    const Vec2 s = seedOffset(p);
    const float t = p.time * 0.12f;
    // Because y grows downward, the base colour c0 is scaled by 1.0 at the top of the short side
    // and by up to 1.6 at the bottom.
    const float lift = 1.0f + 0.6f * smoothstep(-1.0f, 1.0f, uv.y);
    Color color { p.c0[0] * lift, p.c0[1] * lift, p.c0[2] * lift };
    const float freq = mix(0.5f, 1.8f, p.scale);
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        const float rx = uv.x * freq + s.x + 1.7f * fi + t;
        const float edge = -0.45f + 0.3f * fi + (fbm({ 0.7f * rx, 3.1f * fi + s.y }, o) - 0.5f) * 0.9f;
        const float d = uv.y - edge;
        // At the edge glow is 1. Above the edge (d < 0) it fades slowly; below it, it falls off
        // about 4.6 times faster.
        const float glow = d < 0 ? std::exp(3.5f * d) : std::exp(-16.0f * d);
        const float streaks = 0.55f + 0.45f * noise({ rx * mix(6.0f, 18.0f, p.detail), 7.0f * fi + s.y });
        const Color ribbon = mix(p.c1, p.c2, std::clamp(0.45f * fi + (noise({ 1.3f * rx, fi }) - 0.5f), 0.0f, 1.0f));
        for (int c = 0; c < 3; ++c)
            color[c] = color[c] + ribbon[c] * glow * streaks * 0.75f;
    }
    return minOne(color);
}

Color chrome(const ShaderParams& p, int x, int y)
{
    const int o = std::max(2, octaves(p.detail) - 1);
    const float t = p.time * 0.05f;
    const Vec2 uv = coords(p, x, y) * mix(0.6f, 2.0f, p.scale) + seedOffset(p);
    const float warp = fbm(uv * 0.8f + t, o);
    const float f = fbm(uv + 2.2f * Vec2 { warp, fbm(uv + 4.1f - t, o) }, o);
    const float bands = 0.5f + 0.5f * std::sin(f * mix(7.0f, 18.0f, p.detail) + 1.5f * uv.y);
    // Raising to the power 1.6 narrows the bright part of each band; m stays in 0...1 because
    // bands does.
    const float m = std::pow(bands, 1.6f);
    Color color = mix(p.c0, p.c1, m);
    // Mixes in c2 only where m lies between 0.35 and 0.8, peaking at m = 0.55 with a weight of
    // 0.55.
    color = mix(color, p.c2, smoothstep(0.35f, 0.55f, m) * (1.0f - smoothstep(0.55f, 0.8f, m)) * 0.55f);
    // m^14 is near 0 except close to m = 1, where it adds up to 0.4 to every channel before the
    // cap.
    const float shine = std::pow(m, 14.0f) * 0.4f;
    for (float& channel : color)
        channel = channel + shine;
    return minOne(color);
}

Color halftone(const ShaderParams& p, int x, int y)
{
    const float shortSide = std::min(p.width, p.height);
    // The cell size in pixels shrinks as scale grows. Example: on a 1000-pixel short side, scale 0
    // gives 85 and scale 1 gives 22.
    const float cell = mix(0.085f, 0.022f, p.scale) * shortSide;
    const float a = 0.5236f;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const Vec2 px { static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f };
    const Vec2 r { ca * px.x - sa * px.y, sa * px.x + ca * px.y };
    const Vec2 id { std::floor(r.x / cell), std::floor(r.y / cell) };
    const Vec2 local { fract(r.x / cell) - 0.5f, fract(r.y / cell) - 0.5f };
    const Vec2 k { (id.x + 0.5f) * cell, (id.y + 0.5f) * cell };
    // The inverse rotation takes the cell centre back to pixel space, so every pixel of one dot
    // samples the field at the same point and gets one radius.
    const Vec2 centre { ca * k.x + sa * k.y, -sa * k.x + ca * k.y };
    const Vec2 uv { (centre.x - p.width / 2.0f) / (shortSide / 2.0f),
        (centre.y - p.height / 2.0f) / (shortSide / 2.0f) };
    const float field = 0.5f + 0.3f * (uv.x + uv.y) * 0.5f
        + (fbm(uv * mix(0.5f, 1.6f, p.detail) + seedOffset(p) + 0.15f * p.time, 3) - 0.5f) * 0.9f;
    const float radius = std::clamp(field, 0.0f, 1.0f) * 0.56f * cell;
    const float dist = length(local) * cell;
    // Gives an antialiased edge 1.5 pixels wide, centred on the radius.
    const float dotMask = 1.0f - smoothstep(radius - 0.75f, radius + 0.75f, dist);
    const Color ink = mix(p.c1, p.c2, std::clamp(uv.x * 0.5f + 0.5f, 0.0f, 1.0f));
    return mix(p.c0, ink, dotMask);
}

Color shade(ShaderBackground::Kind kind, const ShaderParams& p, int x, int y)
{
    switch (kind) {
    case ShaderBackground::Kind::flow:
        return flow(p, x, y);
    case ShaderBackground::Kind::aurora:
        return aurora(p, x, y);
    case ShaderBackground::Kind::chrome:
        return chrome(p, x, y);
    case ShaderBackground::Kind::halftone:
        return halftone(p, x, y);
    }
    return p.c0;
}

std::uint8_t toByte(float channel)
{
    if (!(channel > 0.0f))
        return 0;
    if (channel >= 1.0f)
        return 255;
    // Example: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(static_cast<int>(channel * 255.0f + 0.5f));
}

} // namespace shaderkernels

} // namespace zorv
