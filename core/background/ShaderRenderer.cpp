/*
 * Renders a ShaderBackground into RGBA pixels with vector copies of the scalar kernels, several
 * pixels per call, split across a thread pool. Finished stills are kept in a least-recently-used
 * cache limited by bytes. Each request is capped in size and refused while rendering is disabled.
 * It is then drawn: prepare works out the per-image constants once, paintKind turns the runtime
 * kind into a compiled kernel, and the widest supported instruction set paints bands of rows in
 * parallel. render caches stills by a text key; frame draws uncached frames; renderPlain draws
 * with the scalar kernels on one thread.
 */
#include "core/background/ShaderRenderer.h"

#include "core/background/ShaderKernels.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace zorv {

// The vector helpers below are always inlined into one function per instruction set, so no
// vector crosses a call and the note that wider vectors change how one would be passed does not
// apply. The note comes at the end of the file, so it stays off to the end.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Plain vector arithmetic, not intrinsics, so that each function built for AVX2 or AVX-512 gets
// those instructions for the same code. Every lane performs the operations of shaderkernels in
// the same order, so the noise (hashes, floors, fractions) agrees to the bit; only exp, sin and
// pow are approximations of our own, good to a few units in the last place. Never FMA: a fused
// multiply-add rounds once where the plain code rounds twice.
using F4 = float __attribute__((vector_size(16)));
using F8 = float __attribute__((vector_size(32)));
using F16 = float __attribute__((vector_size(64)));
using I4 = std::int32_t __attribute__((vector_size(16)));
using I8 = std::int32_t __attribute__((vector_size(32)));
using I16 = std::int32_t __attribute__((vector_size(64)));

// Pairs each float vector with the 32-bit integer vector of the same lane count, for conversions
// and bit manipulation.
template <class F> struct IntOf;
template <> struct IntOf<F4> {
    using type = I4;
};
template <> struct IntOf<F8> {
    using type = I8;
};
template <> struct IntOf<F16> {
    using type = I16;
};

template <class F> using Int = typename IntOf<F>::type;
// Gives 4, 8 or 16 lanes for 16, 32 or 64 bytes.
template <class F> constexpr int kLanes = static_cast<int>(sizeof(F) / sizeof(float));

#define ZORV_INLINE [[gnu::always_inline]] inline

template <class F> ZORV_INLINE F splat(float x)
{
    // Adding a scalar to a zero vector broadcasts it to every lane.
    return F {} + x;
}

template <class F> ZORV_INLINE F toFloat(Int<F> i)
{
    return __builtin_convertvector(i, F);
}

template <class F> ZORV_INLINE Int<F> truncated(F x)
{
    // Converts toward zero, lane by lane, as a static_cast to int does.
    return __builtin_convertvector(x, Int<F>);
}

template <class F> ZORV_INLINE Int<F> bits(F x)
{
    // Reinterprets the bits unchanged, so sign, exponent and mantissa fields can be masked
    // directly.
    return reinterpret_cast<Int<F>>(x);
}

template <class F> ZORV_INLINE F fromBits(Int<F> i)
{
    return reinterpret_cast<F>(i);
}

// std::min(a, b), std::max(a, b) and std::clamp lane by lane, with their comparisons.
template <class F> ZORV_INLINE F vmin(F a, F b)
{
    return b < a ? b : a;
}
template <class F> ZORV_INLINE F vmax(F a, F b)
{
    return a < b ? b : a;
}
template <class F> ZORV_INLINE F vclamp(F v, float lo, float hi)
{
    const F low = splat<F>(lo);
    const F high = splat<F>(hi);
    // Uses the same comparison order as std::clamp, so a NaN lane comes through unchanged.
    return v < low ? low : (high < v ? high : v);
}

// std::floor: truncate, then step down where that went up. Values of 2^23 and more are whole.
template <class F> ZORV_INLINE F vfloor(F x)
{
    // Example: -1.5 truncates to -1, which is above -1.5, so it steps down to -2; 2.5 gives 2. The
    // sign-cleared magnitude picks out lanes too large for the int conversion; those are already
    // whole and pass through as x.
    const F t = toFloat<F>(truncated(x));
    const F stepped = t > x ? t - 1.0f : t;
    const F magnitude = fromBits<F>(bits(x) & 0x7FFFFFFF);
    return magnitude < 8388608.0f ? stepped : x;
}

template <class F> ZORV_INLINE F vfract(F x)
{
    return x - vfloor(x);
}

template <class F> ZORV_INLINE F vsqrt(F x)
{
    F out;
    // Square root is correctly rounded, so these lanes agree bit for bit with std::sqrt in the
    // scalar kernels.
    for (int i = 0; i < kLanes<F>; ++i)
        out[i] = __builtin_sqrtf(x[i]);
    return out;
}

// e^x after Cephes' expf: 2^n times a polynomial on the remainder. Below about -87 it gives the
// smallest normal value, which is 0 to every colour here.
template <class F> ZORV_INLINE F vexp(F x)
{
    // The clamp keeps n within the exponent range that the bit construction below can represent.
    x = vclamp(x, -87.3f, 88.3f);
    // n is x / ln 2 rounded to nearest. ln 2 is subtracted in two parts, a short high part and a
    // small correction, so the remainder keeps its precision.
    const F n = vfloor(x * 1.44269504088896341f + 0.5f);
    x = x - n * 0.693359375f;
    x = x - n * -2.12194440e-4f;
    const F z = x * x;
    F y = splat<F>(1.9875691500e-4f);
    y = y * x + 1.3981999507e-3f;
    y = y * x + 8.3334519073e-3f;
    y = y * x + 4.1665795894e-2f;
    y = y * x + 1.6666665459e-1f;
    y = y * x + 5.0000001201e-1f;
    y = y * z + x + 1.0f;
    // Builds 2^n by writing n + 127 into the exponent field. Example: x = 1 gives n = 1 and a
    // remainder of about 0.3069; the polynomial gives about 1.359, and times 2 that is about
    // 2.718.
    const Int<F> scale = (truncated(n) + 127) << 23;
    return y * fromBits<F>(scale);
}

// Natural logarithm of positive normal values after Cephes' logf.
template <class F> ZORV_INLINE F vlog(F x)
{
    // Example: 8 has exponent field 130, so e = 4 and m = 0.5. m is below the square root of one
    // half, so e becomes 3 and m becomes 0, and the result is 3 ln 2, about 2.079.
    const Int<F> i = bits(x);
    F e = toFloat<F>(((i >> 23) & 0xFF) - 126);
    F m = fromBits<F>((i & 0x007FFFFF) | 0x3F000000); // 0.5...1
    const auto small = m < 0.707106781186547524f;
    e = small ? e - 1.0f : e;
    m = small ? m + m - 1.0f : m - 1.0f;
    const F z = m * m;
    F y = splat<F>(7.0376836292e-2f);
    y = y * m + -1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m + -1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m + -1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m + -2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * z * m;
    y = y + e * -2.12194440e-4f;
    y = y - z * 0.5f;
    return m + y + e * 0.693359375f;
}

// b^e for b in 0...1 (0 and below give 0).
template <class F> ZORV_INLINE F vpowUnit(F b, float e)
{
    // 1.17549435e-38 is the smallest normal float. Lanes at or below it, including 0, negatives
    // and NaN, take the log of 1 instead, so vlog gets a valid input, and are then set to 0.
    const F safe = b > 1.17549435e-38f ? b : splat<F>(1.0f);
    const F p = vexp(vlog(safe) * e);
    return b > 1.17549435e-38f ? p : splat<F>(0.0f);
}

// sin after Cephes' sinf: octant reduction in three steps, then the sine or cosine polynomial.
// Good to a few units in the last place while |x| stays within a few tens of thousands.
template <class F> ZORV_INLINE F vsin(F x)
{
    // sin is odd, so the sign is stripped here and restored by the final xor.
    const Int<F> sign = bits(x) & static_cast<std::int32_t>(0x80000000u);
    x = fromBits<F>(bits(x) & 0x7FFFFFFF);
    // j is the octant, |x| times 4/pi, and the next line rounds it up to even. The 2 bit of j
    // selects the cosine polynomial; the 4 bit, shifted into the sign, negates. Example: pi/2
    // gives j = 2 and a remainder near 0, so the cosine polynomial returns about 1.
    Int<F> j = truncated(x * 1.27323954473516f);
    j = (j + 1) & ~1;
    const F y = toFloat<F>(j);
    const Int<F> flip = (j & 4) << 29;
    const auto cosine = (j & 2) != 0;
    // The octant times pi/4 is subtracted in three parts of decreasing size, which keeps the
    // remainder accurate as |x| grows.
    x = ((x - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const F z = x * x;
    F c = splat<F>(2.443315711809948e-5f);
    c = c * z + -1.388731625493765e-3f;
    c = c * z + 4.166664568298827e-2f;
    c = c * z * z - z * 0.5f + 1.0f;
    F s = splat<F>(-1.9515295891e-4f);
    s = s * z + 8.3321608736e-3f;
    s = s * z + -1.6666654611e-1f;
    s = s * z * x + x;
    const F r = cosine ? c : s;
    return fromBits<F>(bits(r) ^ sign ^ flip);
}

template <class F> ZORV_INLINE F vsmoothstep(float edge0, float edge1, F x)
{
    const F t = vclamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Takes the edges per lane, for halftone's radius, which differs from dot to dot.
template <class F> ZORV_INLINE F vsmoothstep(F edge0, F edge1, F x)
{
    const F t = vclamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Both overloads are written a + (b - a) * t, the exact form of the scalar mix.
template <class F> ZORV_INLINE F vmix(float a, float b, F t)
{
    return a + (b - a) * t;
}

template <class F> ZORV_INLINE F vmix(F a, float b, F t)
{
    return a + (b - a) * t;
}

// Follows shaderkernels::hash step for step; the final product is (x + d) * (y + d), as the scalar
// p.x * p.y after adding d.
template <class F> ZORV_INLINE F vhash(F px, F py)
{
    const F x = vfract(px * 123.34f);
    const F y = vfract(py * 456.21f);
    const F d = x * (x + 45.32f) + y * (y + 45.32f);
    return vfract((x + d) * (y + d));
}

template <class F> ZORV_INLINE F vnoise(F px, F py)
{
    const F ix = vfloor(px);
    const F iy = vfloor(py);
    const F fx = px - ix;
    const F fy = py - iy;
    const F ux = fx * fx * (3.0f - 2.0f * fx);
    const F uy = fy * fy * (3.0f - 2.0f * fy);
    // Corners add 0 as well as 1, just as the scalar i + Vec2 { 1, 0 } and i + Vec2 { 0, 1 } do,
    // so every coordinate passes through the same float addition in both paths.
    const F ix1 = ix + 1.0f;
    const F iy1 = iy + 1.0f;
    const F iy0 = iy + 0.0f;
    const F a = vhash(ix, iy);
    const F bottom = a + (vhash(ix1, iy0) - a) * ux;
    const F c = vhash(ix + 0.0f, iy1);
    const F top = c + (vhash(ix1, iy1) - c) * ux;
    return bottom + (top - bottom) * uy;
}

template <class F> ZORV_INLINE F vfbm(F px, F py, int octaves, float divisor)
{
    F v = splat<F>(0);
    float a = 0.5f;
    for (int k = 0; k < octaves; ++k) {
        v += a * vnoise(px, py);
        // Keeps the scalar Vec2 expression's order of operations: rotate, multiply by 2.02, then
        // add 17.
        const F nx = (0.8f * px - 0.6f * py) * 2.02f + 17.0f;
        const F ny = (0.6f * px + 0.8f * py) * 2.02f + 17.0f;
        px = nx;
        py = ny;
        a *= 0.5f;
    }
    // The divisor comes from Prepared instead of being recomputed on every call; it equals the
    // value the scalar fbm computes.
    return v / divisor;
}

// Everything a kernel needs that does not change from pixel to pixel, worked out once with the
// same scalar arithmetic as shaderkernels.
struct Prepared {
    ShaderParams p;
    int octaves = 2;
    float divisor = 1; // 1 - 0.5^octaves
    int chromeOctaves = 2;
    float chromeDivisor = 1;
    float halftoneDivisor = 1; // three octaves
    float seedX = 0;
    float seedY = 0;
    float halfWidth = 0;
    float halfHeight = 0;
    float halfShort = 1;
    // halftone
    float cell = 1;
    float cosA = 1;
    float sinA = 0;
};

float fbmDivisor(int octaves)
{
    return 1.0f - std::ldexp(1.0f, -octaves);
}

Prepared prepare(const ShaderParams& p)
{
    Prepared q;
    q.p = p;
    q.octaves = shaderkernels::octaves(p.detail);
    q.divisor = fbmDivisor(q.octaves);
    q.chromeOctaves = std::max(2, q.octaves - 1);
    q.chromeDivisor = fbmDivisor(q.chromeOctaves);
    q.halftoneDivisor = fbmDivisor(3);
    q.seedX = p.variation * 91.7f;
    q.seedY = p.variation * 37.3f;
    q.halfWidth = p.width / 2.0f;
    q.halfHeight = p.height / 2.0f;
    q.halfShort = std::min(p.width, p.height) / 2.0f;
    const float shortSide = std::min(p.width, p.height);
    // This is mix(0.085, 0.022, scale) written out as a + (b - a) * t, the scalar mix's exact
    // form.
    q.cell = (0.085f + (0.022f - 0.085f) * p.scale) * shortSide;
    // Computed with std::cos and std::sin on the same float angle, so the rotation matches the
    // scalar halftone.
    q.cosA = std::cos(0.5236f);
    q.sinA = std::sin(0.5236f);
    return q;
}

float mixf(float a, float b, float t)
{
    return a + (b - a) * t;
}

// Holds one colour per lane, as three vectors of channels.
template <class F> struct Rgb {
    F r;
    F g;
    F b;
};

template <class F> ZORV_INLINE Rgb<F> vmix(const std::array<float, 3>& a, const std::array<float, 3>& b, F t)
{
    return { vmix<F>(a[0], b[0], t), vmix<F>(a[1], b[1], t), vmix<F>(a[2], b[2], t) };
}

template <class F> ZORV_INLINE Rgb<F> vmix(const Rgb<F>& a, const std::array<float, 3>& b, F t)
{
    return { vmix<F>(a.r, b[0], t), vmix<F>(a.g, b[1], t), vmix<F>(a.b, b[2], t) };
}

template <class F> ZORV_INLINE Rgb<F> flow(const Prepared& q, F x, F y)
{
    const ShaderParams& p = q.p;
    const int o = q.octaves;
    const float t = p.time * 0.04f;
    const float zoom = mixf(0.7f, 2.6f, p.scale);
    // x and y already include the half-pixel offset, so this matches coords followed by the zoom
    // and seed offset.
    const F ux = ((x - q.halfWidth) / q.halfShort) * zoom + q.seedX;
    const F uy = ((y - q.halfHeight) / q.halfShort) * zoom + q.seedY;
    const F qx = vfbm(ux + t, uy + t, o, q.divisor);
    // The parentheses keep the scalar's order, uv + offset and then - t. Float addition is not
    // associative, so reordering would break bit agreement.
    const F qy = vfbm((ux + 5.2f) - t, (uy + 1.3f) - t, o, q.divisor);
    const float t7 = 0.7f * t;
    const F rx = vfbm(((ux + 3.5f * qx) + 1.7f) + t7, ((uy + 3.5f * qy) + 9.2f) + t7, o, q.divisor);
    const F ry = vfbm((ux + 3.5f * qx) + 8.3f, (uy + 3.5f * qy) + 2.8f, o, q.divisor);
    const F f = vfbm(ux + 3.5f * rx, uy + 3.5f * ry, o, q.divisor);
    Rgb<F> color = vmix(p.c0, p.c1, vsmoothstep(0.25f, 0.75f, f));
    // The warp length |q|, which the scalar kernel gets from length(q).
    const F len = vsqrt(qx * qx + qy * qy);
    return vmix(color, p.c2, vsmoothstep(0.45f, 0.85f, f * len));
}

template <class F> ZORV_INLINE Rgb<F> aurora(const Prepared& q, F x, F y)
{
    const ShaderParams& p = q.p;
    const int o = q.octaves;
    const F ux = (x - q.halfWidth) / q.halfShort;
    const F uy = (y - q.halfHeight) / q.halfShort;
    const float t = p.time * 0.12f;
    const F lift = 1.0f + 0.6f * vsmoothstep(-1.0f, 1.0f, uy);
    Rgb<F> color { p.c0[0] * lift, p.c0[1] * lift, p.c0[2] * lift };
    const float freq = mixf(0.5f, 1.8f, p.scale);
    // Worked out once, outside the loop; the scalar code evaluates the same mix inside it, with
    // the same result.
    const float streakFreq = mixf(6.0f, 18.0f, p.detail);
    for (int i = 0; i < 3; ++i) {
        const float fi = static_cast<float>(i);
        const F rx = ((ux * freq + q.seedX) + 1.7f * fi) + t;
        const float edgeBase = -0.45f + 0.3f * fi;
        // The fbm's y argument is the same in every lane, so it is splatted.
        const F edge = edgeBase + (vfbm(0.7f * rx, splat<F>(3.1f * fi + q.seedY), o, q.divisor) - 0.5f) * 0.9f;
        const F d = uy - edge;
        // One exponential of the chosen argument rather than both.
        const F glow = vexp(d < 0.0f ? 3.5f * d : -16.0f * d);
        const F streaks = 0.55f + 0.45f * vnoise(rx * streakFreq, splat<F>(7.0f * fi + q.seedY));
        const F pick = vclamp(0.45f * fi + (vnoise(1.3f * rx, splat<F>(fi)) - 0.5f), 0.0f, 1.0f);
        const Rgb<F> ribbon = vmix(p.c1, p.c2, pick);
        color.r = color.r + ribbon.r * glow * streaks * 0.75f;
        color.g = color.g + ribbon.g * glow * streaks * 0.75f;
        color.b = color.b + ribbon.b * glow * streaks * 0.75f;
    }
    const F one = splat<F>(1.0f);
    // The minOne cap of the scalar aurora.
    return { vmin(color.r, one), vmin(color.g, one), vmin(color.b, one) };
}

template <class F> ZORV_INLINE Rgb<F> chrome(const Prepared& q, F x, F y)
{
    const ShaderParams& p = q.p;
    const int o = q.chromeOctaves;
    const float t = p.time * 0.05f;
    const float zoom = mixf(0.6f, 2.0f, p.scale);
    const F ux = ((x - q.halfWidth) / q.halfShort) * zoom + q.seedX;
    const F uy = ((y - q.halfHeight) / q.halfShort) * zoom + q.seedY;
    const F warp = vfbm(ux * 0.8f + t, uy * 0.8f + t, o, q.chromeDivisor);
    const F second = vfbm((ux + 4.1f) - t, (uy + 4.1f) - t, o, q.chromeDivisor);
    const F f = vfbm(ux + 2.2f * warp, uy + 2.2f * second, o, q.chromeDivisor);
    // vsin here and vpowUnit below replace std::sin and std::pow, so chrome, like aurora with
    // vexp, can differ from its scalar kernel by a few units in the last place. Flow and halftone
    // use only exact operations.
    const F bands = 0.5f + 0.5f * vsin(f * mixf(7.0f, 18.0f, p.detail) + 1.5f * uy);
    const F m = vpowUnit(bands, 1.6f);
    Rgb<F> color = vmix(p.c0, p.c1, m);
    color = vmix(color, p.c2, vsmoothstep(0.35f, 0.55f, m) * (1.0f - vsmoothstep(0.55f, 0.8f, m)) * 0.55f);
    const F shine = vpowUnit(m, 14.0f) * 0.4f;
    const F one = splat<F>(1.0f);
    return { vmin(color.r + shine, one), vmin(color.g + shine, one), vmin(color.b + shine, one) };
}

template <class F> ZORV_INLINE Rgb<F> halftone(const Prepared& q, F x, F y)
{
    const ShaderParams& p = q.p;
    const float cell = q.cell;
    // Rotates the pixel centre into the dot grid; the inverse rotation of the cell centre follows.
    const F rx = q.cosA * x - q.sinA * y;
    const F ry = q.sinA * x + q.cosA * y;
    const F sx = rx / cell;
    const F sy = ry / cell;
    const F idx = vfloor(sx);
    const F idy = vfloor(sy);
    const F lx = (sx - idx) - 0.5f;
    const F ly = (sy - idy) - 0.5f;
    const F kx = (idx + 0.5f) * cell;
    const F ky = (idy + 0.5f) * cell;
    const F cx = q.cosA * kx + q.sinA * ky;
    const F cy = -q.sinA * kx + q.cosA * ky;
    const F ux = (cx - q.halfWidth) / q.halfShort;
    const F uy = (cy - q.halfHeight) / q.halfShort;
    const float detailZoom = mixf(0.5f, 1.6f, p.detail);
    const float drift = 0.15f * p.time;
    const F noise
        = vfbm((ux * detailZoom + q.seedX) + drift, (uy * detailZoom + q.seedY) + drift, 3, q.halftoneDivisor);
    // Grouped the way the scalar expression is evaluated: the gradient term first, then the noise
    // term.
    const F field = (0.5f + 0.3f * (ux + uy) * 0.5f) + (noise - 0.5f) * 0.9f;
    const F radius = vclamp(field, 0.0f, 1.0f) * 0.56f * cell;
    const F dist = vsqrt(lx * lx + ly * ly) * cell;
    const F dotMask = 1.0f - vsmoothstep(radius - 0.75f, radius + 0.75f, dist);
    const Rgb<F> ink = vmix(p.c1, p.c2, vclamp(ux * 0.5f + 0.5f, 0.0f, 1.0f));
    // mix(c0, ink, dotMask)
    return { p.c0[0] + (ink.r - p.c0[0]) * dotMask, p.c0[1] + (ink.g - p.c0[1]) * dotMask,
        p.c0[2] + (ink.b - p.c0[2]) * dotMask };
}

// shaderkernels::toByte lane by lane.
template <class F> ZORV_INLINE Int<F> toBytes(F c)
{
    // Truncating a positive value after adding 0.5 rounds half up, like the scalar int cast. Lanes
    // at 1 or more become 255, and then lanes that are not above 0, NaN included, become 0.
    Int<F> v = truncated(c * 255.0f + 0.5f);
    v = c >= 1.0f ? Int<F> {} + 255 : v;
    return c > 0.0f ? v : Int<F> {};
}

template <class F, ShaderBackground::Kind K> ZORV_INLINE Rgb<F> shadeKind(const Prepared& q, F x, F y)
{
    // if constexpr leaves exactly one kernel in each instantiation, so the kind costs no branch
    // per block of pixels.
    if constexpr (K == ShaderBackground::Kind::flow)
        return flow(q, x, y);
    else if constexpr (K == ShaderBackground::Kind::aurora)
        return aurora(q, x, y);
    else if constexpr (K == ShaderBackground::Kind::chrome)
        return chrome(q, x, y);
    else
        return halftone(q, x, y);
}

template <class F, ShaderBackground::Kind K>
ZORV_INLINE void paintRows(const Prepared& q, int width, int first, int end, std::uint8_t* out)
{
    constexpr int N = kLanes<F>;
    // Lane i of offsets is i, so lane i of the block at x0 shades pixel x0 + i.
    F offsets;
    for (int i = 0; i < N; ++i)
        offsets[i] = static_cast<float>(i);
    for (int y = first; y < end; ++y) {
        const F ys = splat<F>(static_cast<float>(y) + 0.5f);
        // out points at the start of row first, so rows are addressed relative to first.
        std::uint8_t* row = out + static_cast<std::size_t>(y - first) * static_cast<std::size_t>(width) * 4;
        for (int x0 = 0; x0 < width; x0 += N) {
            // Each lane's x as a whole number first, as the plain path converts its integer.
            const F xs = (offsets + static_cast<float>(x0)) + 0.5f;
            const Rgb<F> color = shadeKind<F, K>(q, xs, ys);
            const Int<F> r = toBytes(color.r);
            const Int<F> g = toBytes(color.g);
            const Int<F> b = toBytes(color.b);
            // The last block of a row can overhang the width: all its lanes are shaded, but only
            // the pixels inside the row are stored.
            const int count = std::min(N, width - x0);
            std::uint8_t* pixel = row + static_cast<std::size_t>(x0) * 4;
            for (int i = 0; i < count; ++i) {
                pixel[4 * i] = static_cast<std::uint8_t>(r[i]);
                pixel[4 * i + 1] = static_cast<std::uint8_t>(g[i]);
                pixel[4 * i + 2] = static_cast<std::uint8_t>(b[i]);
                // The kernels produce no alpha, so every pixel is stored opaque.
                pixel[4 * i + 3] = 255;
            }
        }
    }
}

template <class F>
ZORV_INLINE void paintKind(
    ShaderBackground::Kind kind, const Prepared& q, int width, int first, int end, std::uint8_t* out)
{
    using enum ShaderBackground::Kind;
    // Turns the runtime kind into a compile-time one; a value outside the four enumerators leaves
    // the rows unwritten.
    switch (kind) {
    case flow:
        paintRows<F, flow>(q, width, first, end, out);
        break;
    case aurora:
        paintRows<F, aurora>(q, width, first, end, out);
        break;
    case chrome:
        paintRows<F, chrome>(q, width, first, end, out);
        break;
    case halftone:
        paintRows<F, halftone>(q, width, first, end, out);
        break;
    }
}

void paintBaseline(ShaderBackground::Kind kind, const Prepared& q, int width, int first, int end, std::uint8_t* out)
{
    // Four lanes, built without a target attribute, so it runs wherever the rest of the program
    // does.
    paintKind<F4>(kind, q, width, first, end, out);
}

#if defined(__x86_64__) || defined(__i386__)
#define ZORV_WIDE_SIMD 1
// AVX2 and AVX-512 only, never FMA (see F4).
[[gnu::target("avx2")]] void paintAvx2(
    ShaderBackground::Kind kind, const Prepared& q, int width, int first, int end, std::uint8_t* out)
{
    paintKind<F8>(kind, q, width, first, end, out);
}

[[gnu::target("avx512f")]] void paintAvx512(
    ShaderBackground::Kind kind, const Prepared& q, int width, int first, int end, std::uint8_t* out)
{
    paintKind<F16>(kind, q, width, first, end, out);
}
#endif

void appendNumber(std::string& text, double value)
{
    char buffer[32];
    // Without a precision argument, std::to_chars writes the shortest text that reads back as the
    // same double, so different values give different key text.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

} // namespace

// Creates and owns a ThreadPool from options.threads, and pool_ points at it, so both constructors
// draw through pool_ alike.
ShaderRenderer::ShaderRenderer(Options options)
    : ownPool_(std::make_unique<ThreadPool>(options.threads))
    , pool_(ownPool_.get())
    , enabled_(options.enabled)
    , cacheLimit_(options.cacheBytes)
{
}

// Borrows the caller's pool, which has to outlive this renderer; ownPool_ stays empty.
ShaderRenderer::ShaderRenderer(ThreadPool& pool, Options options)
    : pool_(&pool)
    , enabled_(options.enabled)
    , cacheLimit_(options.cacheBytes)
{
}

ShaderRenderer::~ShaderRenderer() = default;

ShaderRenderer& ShaderRenderer::shared()
{
    // A function-local static, made once on first use, with thread-safe initialisation.
    static ShaderRenderer renderer([] {
        Options options;
        const char* setting = std::getenv("ZORV_SHADERS");
        // Only the exact value off disables rendering; an unset variable or any other value leaves
        // it on. The variable is read once, when the renderer is made.
        options.enabled = !(setting && std::string_view(setting) == "off");
        return options;
    }());
    return renderer;
}

void ShaderRenderer::setEnabled(bool enabled)
{
    // Shares mutex_ with isEnabled and the cache.
    std::lock_guard guard(mutex_);
    enabled_ = enabled;
}

bool ShaderRenderer::isEnabled() const
{
    std::lock_guard guard(mutex_);
    return enabled_;
}

std::optional<std::pair<int, int>> ShaderRenderer::cappedSize(int width, int height)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    // factor is never above 1, so only a longer side beyond kMaxSide shrinks the image, keeping
    // its proportions, and each side stays at least 1. Example: a request of twice kMaxSide by
    // kMaxSide becomes kMaxSide by half of kMaxSide.
    const double factor = std::min(static_cast<double>(kMaxSide) / std::max(width, height), 1.0);
    const int w = std::max(1, static_cast<int>(std::lround(width * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(height * factor)));
    return std::pair { w, h };
}

std::string ShaderRenderer::cacheKey(const ShaderBackground& background, int width, int height)
{
    // Built from the clamped copy, so backgrounds that differ only by out-of-range controls or
    // unused extra colours share an entry, and the resolved colours are always spelled out.
    const ShaderBackground clamped = background.clamped();
    std::string key(rawValue(clamped.kind));
    for (const RGBA& c : clamped.colors) {
        key += '|';
        for (const double channel : { c.r, c.g, c.b, c.a }) {
            appendNumber(key, channel);
            key += ',';
        }
    }
    for (const double control : { clamped.scale, clamped.detail, clamped.variation, clamped.motion }) {
        key += '|';
        appendNumber(key, control);
    }
    // width and height here are the capped size the image is drawn at.
    key += '|' + std::to_string(width) + 'x' + std::to_string(height);
    return key;
}

bool ShaderRenderer::supports(Simd simd)
{
    // Checks the running CPU, not the build; on other architectures only Baseline is reported.
    switch (simd) {
    case Simd::Baseline:
        return true;
#if defined(ZORV_WIDE_SIMD)
    case Simd::Avx2:
        return __builtin_cpu_supports("avx2");
    case Simd::Avx512:
        return __builtin_cpu_supports("avx512f");
#else
    default:
        return false;
#endif
    }
    return false;
}

ShaderRenderer::Simd ShaderRenderer::best()
{
    // Worked out once and kept, trying the widest first.
    static const Simd chosen = supports(Simd::Avx512) ? Simd::Avx512
        : supports(Simd::Avx2)                        ? Simd::Avx2
                                                      : Simd::Baseline;
    return chosen;
}

std::shared_ptr<const RgbaImage> ShaderRenderer::render(const ShaderBackground& background, int width, int height)
{
    const auto size = cappedSize(width, height);
    if (!size || !isEnabled())
        return nullptr;
    // Stills are always drawn at time 0, so motion changes only the key, not the pixels.
    const std::string key = cacheKey(background, size->first, size->second);
    if (auto hit = cached(key))
        return hit;
    auto image = draw(background, size->first, size->second, 0, best());
    if (!image)
        return nullptr;
    auto shared = std::make_shared<const RgbaImage>(std::move(*image));
    // Two callers that miss on the same key both draw; store keeps the first image and ignores the
    // second, though each caller still gets its own image back.
    store(key, shared);
    return shared;
}

std::optional<RgbaImage> ShaderRenderer::frame(const ShaderBackground& background, int width, int height, double time)
{
    return frame(background, width, height, time, best());
}

std::optional<RgbaImage> ShaderRenderer::frame(
    const ShaderBackground& background, int width, int height, double time, Simd simd)
{
    const auto size = cappedSize(width, height);
    if (!size || !isEnabled())
        return std::nullopt;
    // Frames are not cached; a requested simd that the CPU lacks falls back inside draw.
    return draw(background, size->first, size->second, time, simd);
}

std::optional<RgbaImage> ShaderRenderer::draw(
    const ShaderBackground& background, int width, int height, double time, Simd simd)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const ShaderBackground::Kind kind = background.kind;
    const Prepared q = prepare(ShaderParams::make(background, width, height, time));
    auto paint = paintBaseline;
#if defined(ZORV_WIDE_SIMD)
    // A wider path is used only when it is asked for and the CPU supports it; otherwise the
    // four-lane baseline paints.
    if (simd == Simd::Avx512 && supports(Simd::Avx512))
        paint = paintAvx512;
    else if (simd == Simd::Avx2 && supports(Simd::Avx2))
        paint = paintAvx2;
#else
    (void)simd;
#endif
    // Bands of rows, several per thread, so that threads that finish early take more.
    const int bands = std::min(height, pool_->size() * 8);
    std::uint8_t* out = image.pixels.data();
    pool_->parallelFor(bands, [&](int band) {
        // Rows are split with boundaries at height * band / bands, computed in long long so the
        // product cannot overflow, and each band ends where the next begins. Example: 100 rows in
        // 32 bands gives rows 0-2, 3-5, 6-8, 9-11 and so on. Bands write disjoint rows, so they
        // need no locking.
        const int first = static_cast<int>(static_cast<long long>(height) * band / bands);
        const int end = static_cast<int>(static_cast<long long>(height) * (band + 1) / bands);
        paint(kind, q, width, first, end, out + static_cast<std::size_t>(first) * static_cast<std::size_t>(width) * 4);
    });
    return image;
}

std::optional<RgbaImage> ShaderRenderer::renderPlain(
    const ShaderBackground& background, int width, int height, double time)
{
    // Uses the same capping as frame, but it ignores the enabled flag, runs on the calling thread
    // with the scalar kernels and caches nothing, so its output can be compared with frame's pixel
    // by pixel.
    const auto size = cappedSize(width, height);
    if (!size)
        return std::nullopt;
    RgbaImage image;
    image.width = size->first;
    image.height = size->second;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    const ShaderParams p = ShaderParams::make(background, image.width, image.height, time);
    std::uint8_t* out = image.pixels.data();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const auto color = shaderkernels::shade(background.kind, p, x, y);
            *out++ = shaderkernels::toByte(color[0]);
            *out++ = shaderkernels::toByte(color[1]);
            *out++ = shaderkernels::toByte(color[2]);
            *out++ = 255;
        }
    return image;
}

std::shared_ptr<const RgbaImage> ShaderRenderer::cached(const std::string& key)
{
    std::lock_guard guard(mutex_);
    const auto found = index_.find(key);
    if (found == index_.end())
        return nullptr;
    // Moving the hit to the back keeps the list in order of use, with the least recently used
    // entry at the front, where store evicts.
    lru_.splice(lru_.end(), lru_, found->second);
    return found->second->second;
}

void ShaderRenderer::store(const std::string& key, std::shared_ptr<const RgbaImage> image)
{
    // The cost is the pixel bytes alone, measured before taking the lock.
    const std::size_t cost = image->pixels.size();
    std::lock_guard guard(mutex_);
    // An image larger than the whole limit is never stored, and an existing key is kept as it is.
    if (cost > cacheLimit_ || index_.count(key))
        return;
    // Evicts from the least recently used end until the new image fits. Example: with a 10 MB
    // limit and 8 MB held, a 4 MB image evicts entries until at most 6 MB remain.
    while (cacheBytes_ + cost > cacheLimit_ && !lru_.empty()) {
        cacheBytes_ -= lru_.front().second->pixels.size();
        index_.erase(lru_.front().first);
        lru_.pop_front();
    }
    lru_.emplace_back(key, std::move(image));
    // index_ keeps each key's list node. List iterators stay valid through splice and through
    // erasing other nodes, so the stored iterator remains usable.
    index_.emplace(key, std::prev(lru_.end()));
    cacheBytes_ += cost;
}

std::size_t ShaderRenderer::cachedBytes() const
{
    std::lock_guard guard(mutex_);
    return cacheBytes_;
}

} // namespace zorv
