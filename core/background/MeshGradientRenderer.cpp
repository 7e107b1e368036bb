#include "core/background/MeshGradientRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv {

namespace {

// Whether every position meshmath::locate accepts for this cell lies inside the box of its
// corners widened by `margin`. An accepted (s, w) gives P00 + C w + s e(w), e(w) = B + D w, which
// lies in the corners' box; s comes from one coordinate of that equation, and the other is off by
// f(w) / |e(w)|, f being the quadratic at the computed root. That stays far below the margin
// unless e(w) nearly vanishes for some w, as when corners coincide or an edge folds back onto
// the opposite one, or the root is badly conditioned. Such a cell may accept positions
// anywhere along a line, so it is never skipped.
bool boxHoldsAcceptedPositions(const meshmath::CellFrame& f, const Point (&corners)[4], double margin)
{
    double extent = 0; // the largest coordinate: positions lie in the unit square
    for (const Point& c : corners)
        extent = std::max({ extent, std::fabs(c.x), std::fabs(c.y) });
    const double values[] = { f.b.x, f.b.y, f.c.x, f.c.y, f.d.x, f.d.y, f.k2, f.bc, margin, extent };
    for (const double v : values)
        if (!std::isfinite(v))
            return false;

    // The smallest |e(w)| over the accepted range of w; |e|∞ is at least this.
    constexpr double tolerance = meshmath::kLocateTolerance;
    const double dd = f.d.x * f.d.x + f.d.y * f.d.y;
    const double w = dd > 0 ? std::clamp(-(f.b.x * f.d.x + f.b.y * f.d.y) / dd, -tolerance, 1 + tolerance) : 0;
    const double smallestE = std::hypot(f.b.x + f.d.x * w, f.b.y + f.d.y * w) / std::sqrt(2.0);
    if (!(smallestE > 0))
        return false;

    // Bounds of the quadratic's coefficients over positions in the unit square, and of f at a
    // computed root: rounding alone in the linear case, plus the root's conditioning otherwise.
    const double reach = 1 + extent;
    const double k1 = std::fabs(f.bc) + reach * (std::fabs(f.d.x) + std::fabs(f.d.y));
    const double k0 = reach * (std::fabs(f.b.x) + std::fabs(f.b.y));
    const double k = std::max({ k1, k0, std::fabs(f.k2) });
    constexpr double kRounding = 1e-14; // dozens of unit roundings
    const double residual
        = std::fabs(f.k2) < 1e-12 ? 1.1e-12 + kRounding * k : kRounding * k * (1 + k / std::fabs(f.k2));
    const double error = residual / smallestE + kRounding * reach;
    return error <= 0.25 * margin;
}

} // namespace

MeshGradientRenderer::MeshGradientRenderer(const GradientMesh& mesh)
{
    consistent_ = mesh.isConsistent();
    if (!consistent_) {
        if (!mesh.colors.empty())
            flat_ = mesh.colors.front();
        return;
    }
    // Consistent, so both sides fit an int.
    columns_ = static_cast<int>(mesh.columns);
    rows_ = static_cast<int>(mesh.rows);
    const auto point
        = [&](int row, int column) { return mesh.points[static_cast<std::size_t>(row * columns_ + column)]; };
    const auto color = [&](int row, int column) -> const RGBA& {
        row = std::clamp(row, 0, rows_ - 1);
        column = std::clamp(column, 0, columns_ - 1);
        return mesh.colors[static_cast<std::size_t>(row * columns_ + column)];
    };
    cells_.reserve(static_cast<std::size_t>((rows_ - 1) * (columns_ - 1)));
    bounds_.reserve(cells_.capacity());
    for (int t = 0; t < rows_ - 1; ++t)
        for (int i = 0; i < columns_ - 1; ++i) {
            const Point corners[] = { point(t, i), point(t, i + 1), point(t + 1, i), point(t + 1, i + 1) };
            cells_.push_back(meshmath::cellFrame(corners[0], corners[1], corners[2], corners[3]));
            Bounds box { corners[0].x, corners[0].x, corners[0].y, corners[0].y };
            for (const Point& c : corners) {
                box.minX = std::min(box.minX, c.x);
                box.maxX = std::max(box.maxX, c.x);
                box.minY = std::min(box.minY, c.y);
                box.maxY = std::max(box.maxY, c.y);
            }
            // A bilinear cell lies inside the box of its corners; the exact test accepts up to
            // 1e-6 beyond its edges and rounds, so the box is widened far past both.
            const double margin = 1e-3 + 1e-3 * std::max(box.maxX - box.minX, box.maxY - box.minY);
            box = { box.minX - margin, box.maxX + margin, box.minY - margin, box.maxY + margin };
            if (!boxHoldsAcceptedPositions(cells_.back(), corners, margin)) {
                constexpr double inf = std::numeric_limits<double>::infinity();
                box = { -inf, inf, -inf, inf };
            }
            bounds_.push_back(box);
        }
    rowCubics_.reserve(static_cast<std::size_t>(rows_ * (columns_ - 1)));
    for (int r = 0; r < rows_; ++r)
        for (int i = 0; i < columns_ - 1; ++i)
            rowCubics_.push_back(meshmath::catmullRom(color(r, i - 1), color(r, i), color(r, i + 1), color(r, i + 2)));
}

// The vector helpers below are always inlined, so no vector ever crosses a call and the
// compiler's note that AVX changes how one would be passed does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Four channels r, g, b, a to a vector. Plain vector arithmetic, not intrinsics, so that it
// becomes AVX inside the one function built for AVX without its own target attributes. Each lane performs the
// operations of the scalar code in meshmath in the same order, so the results agree to the bit. The loops must never be
// built for FMA: a fused multiply-add rounds once where the scalar code rounds twice.
using Channels = double __attribute__((vector_size(32)));
using Pair = double __attribute__((vector_size(16)));
using Mask = std::int64_t __attribute__((vector_size(32)));
using Words = std::int32_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(4)));

[[gnu::always_inline]] inline Channels splat(double x)
{
    return Channels { x, x, x, x };
}

[[gnu::always_inline]] inline Channels load(const double* p)
{
    Channels v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// mask ? a : b lane by lane, as bit operations, which the compiler keeps in vector registers.
[[gnu::always_inline]] inline Channels select(Mask mask, Channels a, Channels b)
{
    return reinterpret_cast<Channels>((reinterpret_cast<Mask>(a) & mask) | (reinterpret_cast<Mask>(b) & ~mask));
}

// meshmath::channelClamp lane by lane: std::max(x, 0.0) is (x < 0) ? 0 : x and std::min(y, 1.0)
// is (1 < y) ? 1 : y, which keep a NaN.
[[gnu::always_inline]] inline Channels channelClamp(Channels x)
{
    const Channels zero = splat(0);
    const Channels one = splat(1);
    const Channels low = select(x < zero, zero, x);
    return select(one < low, one, low);
}

// The colour steps with the four channels in one vector, for AVX.
struct WideKernel {
    using Color = Channels;

    // meshmath::evaluateClamped.
    [[gnu::always_inline]] static Color row(const meshmath::ColorCubic& c, double t, double t2, double t3)
    {
        return channelClamp(splat(0.5) * (load(c.a0) + load(c.a1) * t + load(c.a2) * t2 + load(c.a3) * t3));
    }

    // meshmath::blendRows.
    [[gnu::always_inline]] static Color blend(const Color* p, double t, double t2, double t3)
    {
        return channelClamp(splat(0.5)
            * (2 * p[1] + (p[2] - p[0]) * t + (2 * p[0] - 5 * p[1] + 4 * p[2] - p[3]) * t2
                + (-p[0] + 3 * p[1] - 3 * p[2] + p[3]) * t3));
    }

    // meshmath::storePremultiplied: r * a * 255, g * a * 255, b * a * 255 and a * 1 * 255, which
    // is a * 255 exactly; then meshmath::roundedByte, whose max(0.0, x) is (0 < x) ? x : 0 and so
    // turns a NaN into 0. The truncations are exact in 0...255.
    [[gnu::always_inline]] static void store(Color color, std::uint8_t* out)
    {
        const double alpha = color[3];
        const Channels scaled = color * Channels { alpha, alpha, alpha, 1 } * 255;
        const Channels zero = splat(0);
        const Channels top = splat(255);
        const Channels low = select(zero < scaled, scaled, zero);
        const Channels c = select(top < low, top, low);
        const Words whole = __builtin_convertvector(c, Words);
        const Mask up = c - __builtin_convertvector(whole, Channels) >= 0.5;
        const Words rounded = whole - __builtin_convertvector(up, Words);
#if defined(__SSE2__)
        // Saturating packs, exact for 0...255, in place of four byte extractions.
        const __m128i words = reinterpret_cast<const __m128i&>(rounded);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(words, words), words));
        std::memcpy(out, &packed, sizeof packed);
#else
        const Bytes bytes = __builtin_convertvector(rounded, Bytes);
        std::memcpy(out, &bytes, sizeof bytes);
#endif
    }
};

#if defined(__SSE2__)
// The same steps with two channels to an SSE2 register, for processors without AVX: generic
// vectors of four lanes would be split into single lanes there.
struct PairKernel {
    struct Color {
        __m128d rg;
        __m128d ba;
    };

    // max(0, x) with 0 first is (0 > x) ? 0 : x and keeps a NaN, as meshmath::channelClamp does.
    [[gnu::always_inline]] static __m128d clamp(__m128d x)
    {
        return _mm_min_pd(_mm_set1_pd(1), _mm_max_pd(_mm_setzero_pd(), x));
    }

    [[gnu::always_inline]] static __m128d half(
        const double* a0, const double* a1, const double* a2, const double* a3, __m128d t, __m128d t2, __m128d t3)
    {
        const __m128d sum = _mm_add_pd(
            _mm_add_pd(_mm_add_pd(_mm_loadu_pd(a0), _mm_mul_pd(_mm_loadu_pd(a1), t)), _mm_mul_pd(_mm_loadu_pd(a2), t2)),
            _mm_mul_pd(_mm_loadu_pd(a3), t3));
        return clamp(_mm_mul_pd(_mm_set1_pd(0.5), sum));
    }

    [[gnu::always_inline]] static Color row(const meshmath::ColorCubic& c, double t, double t2, double t3)
    {
        const __m128d vt = _mm_set1_pd(t);
        const __m128d vt2 = _mm_set1_pd(t2);
        const __m128d vt3 = _mm_set1_pd(t3);
        return { half(c.a0, c.a1, c.a2, c.a3, vt, vt2, vt3),
            half(c.a0 + 2, c.a1 + 2, c.a2 + 2, c.a3 + 2, vt, vt2, vt3) };
    }

    // 3 p1 - p0 is -p0 + 3 p1 to the last bit.
    [[gnu::always_inline]] static __m128d blendHalf(
        __m128d p0, __m128d p1, __m128d p2, __m128d p3, __m128d t, __m128d t2, __m128d t3)
    {
        const __m128d two = _mm_set1_pd(2);
        const __m128d three = _mm_set1_pd(3);
        const __m128d a = _mm_add_pd(_mm_mul_pd(two, p1), _mm_mul_pd(_mm_sub_pd(p2, p0), t));
        const __m128d b = _mm_sub_pd(
            _mm_add_pd(_mm_sub_pd(_mm_mul_pd(two, p0), _mm_mul_pd(_mm_set1_pd(5), p1)), _mm_mul_pd(_mm_set1_pd(4), p2)),
            p3);
        const __m128d c = _mm_add_pd(_mm_sub_pd(_mm_sub_pd(_mm_mul_pd(three, p1), p0), _mm_mul_pd(three, p2)), p3);
        const __m128d sum = _mm_add_pd(_mm_add_pd(a, _mm_mul_pd(b, t2)), _mm_mul_pd(c, t3));
        return clamp(_mm_mul_pd(_mm_set1_pd(0.5), sum));
    }

    [[gnu::always_inline]] static Color blend(const Color* p, double t, double t2, double t3)
    {
        const __m128d vt = _mm_set1_pd(t);
        const __m128d vt2 = _mm_set1_pd(t2);
        const __m128d vt3 = _mm_set1_pd(t3);
        return { blendHalf(p[0].rg, p[1].rg, p[2].rg, p[3].rg, vt, vt2, vt3),
            blendHalf(p[0].ba, p[1].ba, p[2].ba, p[3].ba, vt, vt2, vt3) };
    }

    // meshmath::roundedByte as whole numbers in doubles: max(x, 0) with x first turns a NaN into
    // 0 as (0 < x) ? x : 0 does.
    [[gnu::always_inline]] static __m128i rounded(__m128d x)
    {
        const __m128d c = _mm_min_pd(_mm_set1_pd(255), _mm_max_pd(x, _mm_setzero_pd()));
        const __m128i whole = _mm_cvttpd_epi32(c);
        const __m128d up = _mm_cmpge_pd(_mm_sub_pd(c, _mm_cvtepi32_pd(whole)), _mm_set1_pd(0.5));
        // The comparison's all-ones lanes, read as 32-bit words, are -1 in the low word.
        return _mm_sub_epi32(whole, _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
    }

    // meshmath::storePremultiplied, the alpha lane as (a * 1) * 255, which is a * 255.
    [[gnu::always_inline]] static void store(const Color& color, std::uint8_t* out)
    {
        const __m128d alpha = _mm_unpackhi_pd(color.ba, color.ba);
        const __m128d alphaOne = _mm_unpackhi_pd(color.ba, _mm_set1_pd(1));
        const __m128d byteMax = _mm_set1_pd(255);
        const __m128i low = rounded(_mm_mul_pd(_mm_mul_pd(color.rg, alpha), byteMax));
        const __m128i high = rounded(_mm_mul_pd(_mm_mul_pd(color.ba, alphaOne), byteMax));
        const __m128i words = _mm_unpacklo_epi64(low, high);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(words, words), words));
        std::memcpy(out, &packed, sizeof packed);
    }
};
using BaselineKernel = PairKernel;
#else
// Elsewhere the scalar code itself.
struct ScalarKernel {
    struct Color {
        double c[4];
    };
    static Color row(const meshmath::ColorCubic& cubic, double t, double t2, double t3)
    {
        Color out;
        meshmath::evaluateClamped(cubic, t, t2, t3, out.c);
        return out;
    }
    static Color blend(const Color* p, double t, double t2, double t3)
    {
        const double rows[4][4]
            = { { p[0].c[0], p[0].c[1], p[0].c[2], p[0].c[3] }, { p[1].c[0], p[1].c[1], p[1].c[2], p[1].c[3] },
                  { p[2].c[0], p[2].c[1], p[2].c[2], p[2].c[3] }, { p[3].c[0], p[3].c[1], p[3].c[2], p[3].c[3] } };
        const RGBA c = meshmath::blendRows(rows, t, t2, t3);
        return { { c.r, c.g, c.b, c.a } };
    }
    static void store(const Color& color, std::uint8_t* out)
    {
        meshmath::storePremultiplied({ color.c[0], color.c[1], color.c[2], color.c[3] }, out);
    }
};
using BaselineKernel = ScalarKernel;
#endif

} // namespace

bool MeshGradientRenderer::supports(Simd simd)
{
    if (simd == Simd::Baseline)
        return true;
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

std::vector<std::uint8_t> MeshGradientRenderer::render(int width, int height) const
{
    static const Simd best = supports(Simd::Avx) ? Simd::Avx : Simd::Baseline;
    return render(width, height, best);
}

std::vector<std::uint8_t> MeshGradientRenderer::render(int width, int height, Simd simd) const
{
    if (!acceptsSize(width, height))
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    std::uint8_t* out = bytes.data();
    if (!consistent_) {
        std::uint8_t pixel[4];
        meshmath::storePremultiplied(flat_, pixel);
        for (std::size_t k = 0; k < bytes.size(); k += 4)
            std::copy(pixel, pixel + 4, out + k);
        return bytes;
    }
    if (simd == Simd::Avx && supports(Simd::Avx))
        paintRowsAvx(width, height, 0, height, out);
    else
        paintRowsBaseline(width, height, 0, height, out);
    return bytes;
}

template <class Kernel>
[[gnu::always_inline]] inline void MeshGradientRenderer::paintRows(
    int width, int height, int first, int end, std::uint8_t* out) const
{
    const int cellColumns = columns_ - 1;
    const double columnSpan = columns_ - 1;
    const double rowSpan = rows_ - 1;
    // Small on the stack: at most kMaxCells x kMaxCells cells.
    RowCell rowCells[GradientMesh::kMaxCells * GradientMesh::kMaxCells];

    // Each pixel is one long chain of dependent roots, divisions and blends. Run in stages over
    // a short run of pixels, the chain is cut into loop bodies small enough that the processor
    // works on many pixels at once; the arithmetic of each pixel is unchanged.
    constexpr int kRun = 64;
    double us[kRun];
    double vs[kRun];
    double fvs[kRun][3];
    typename Kernel::Color rowValues[kRun][4];
    // The same positions along every row.
    std::vector<double> xs(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        xs[static_cast<std::size_t>(x)] = (x + 0.5) / width;

    for (int y = first; y < end; ++y) {
        const double py = (y + 0.5) / height;
        std::size_t cellCount = 0;
        for (std::size_t k = 0; k < cells_.size(); ++k) {
            const Bounds& box = bounds_[k];
            if (!(py >= box.minY && py <= box.maxY))
                continue;
            const meshmath::CellFrame& f = cells_[k];
            const double dy = py - f.p00.y;
            const auto index = static_cast<int>(k);
            rowCells[cellCount++] = { &f, static_cast<double>(index % cellColumns),
                static_cast<double>(index / cellColumns), dy, dy * f.d.x, dy * f.b.x, box.minX, box.maxX };
        }
        const double clampedY = std::clamp(py, 0.0, 1.0);

        for (int runStart = 0; runStart < width; runStart += kRun) {
            const int run = std::min(kRun, width - runStart);

            // Inverse mapping, as GradientMesh::parameters: the first cell that holds p wins.
            for (int n = 0; n < run; ++n) {
                const double px = xs[static_cast<std::size_t>(runStart + n)];
                double u = std::clamp(px, 0.0, 1.0);
                double v = clampedY;
                for (std::size_t k = 0; k < cellCount; ++k) {
                    const RowCell& cell = rowCells[k];
                    if (!(px >= cell.minX && px <= cell.maxX))
                        continue;
                    double s = 0;
                    double w = 0;
                    if (meshmath::locate(*cell.frame, px - cell.frame->p00.x, cell.dy, cell.dyDx, cell.dyBx, s, w)) {
                        // Both quotients in one instruction, each lane as exact as a single division.
                        const Pair uv
                            = Pair { std::clamp(s, 0.0, 1.0) + cell.column, std::clamp(w, 0.0, 1.0) + cell.row }
                            / Pair { columnSpan, rowSpan };
                        u = uv[0];
                        v = uv[1];
                        break;
                    }
                }
                us[n] = u;
                vs[n] = v;
            }

            // Colour, as GradientMesh::color with the row splines ready-made: first the four
            // grid rows at fu...
            for (int n = 0; n < run; ++n) {
                const double U = meshmath::unitClamp(us[n]) * (columns_ - 1);
                const double V = meshmath::unitClamp(vs[n]) * (rows_ - 1);
                const int i = std::min(columns_ - 2, static_cast<int>(U));
                const int j = std::min(rows_ - 2, static_cast<int>(V));
                const double fu = U - i;
                const double fv = V - j;
                const double fu2 = fu * fu;
                const double fv2 = fv * fv;
                const double fu3 = fu2 * fu;
                fvs[n][0] = fv;
                fvs[n][1] = fv2;
                fvs[n][2] = fv2 * fv;
                for (int k = 0; k < 4; ++k) {
                    const int row = std::clamp(j - 1 + k, 0, rows_ - 1);
                    rowValues[n][k]
                        = Kernel::row(rowCubics_[static_cast<std::size_t>(row * cellColumns + i)], fu, fu2, fu3);
                }
            }
            // ... then down the column at fv.
            for (int n = 0; n < run; ++n) {
                Kernel::store(Kernel::blend(rowValues[n], fvs[n][0], fvs[n][1], fvs[n][2]), out);
                out += 4;
            }
        }
    }
}

void MeshGradientRenderer::paintRowsBaseline(int width, int height, int first, int end, std::uint8_t* out) const
{
    paintRows<BaselineKernel>(width, height, first, end, out);
}

#if defined(__x86_64__) || defined(__i386__)
// AVX only, never FMA (see Channels).
[[gnu::target("avx")]]
#endif
void MeshGradientRenderer::paintRowsAvx(int width, int height, int first, int end, std::uint8_t* out) const
{
    paintRows<WideKernel>(width, height, first, end, out);
}

std::vector<std::uint8_t> MeshGradientRenderer::renderPlain(const GradientMesh& mesh, int width, int height)
{
    if (!acceptsSize(width, height))
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Point p { (x + 0.5) / width, (y + 0.5) / height };
            const auto [u, v] = mesh.parameters(p);
            const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 4;
            meshmath::storePremultiplied(mesh.color(u, v), bytes.data() + offset);
        }
    }
    return bytes;
}

} // namespace zorv
