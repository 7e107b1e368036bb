#pragma once

// The arithmetic shared by the plain mesh evaluation (GradientMesh) and the precomputing
// renderer (MeshGradientRenderer). Both must give the same bytes, so every expression lives here
// once and the renderer only hoists whole sub-expressions out of its loops.

#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorv::meshmath {

// Parameters and channels limited to 0...1; a NaN becomes 0 so that it cannot reach an index.
inline double unitClamp(double x)
{
    if (!(x > 0))
        return 0;
    return x > 1 ? 1 : x;
}

// A channel clamped into 0...1 after a blend; the overshoot of the spline is cut off here.
// Written as max then min so that it compiles to two instructions; a NaN passes through.
inline double channelClamp(double x)
{
    return std::min(std::max(x, 0.0), 1.0);
}

// Catmull-Rom through p1 (t = 0) and p2 (t = 1), as the polynomial
// 0.5 * (2 p1 + (p2 - p0) t + (2 p0 - 5 p1 + 4 p2 - p3) t^2 + (-p0 + 3 p1 - 3 p2 + p3) t^3).
struct Cubic {
    double a0 = 0;
    double a1 = 0;
    double a2 = 0;
    double a3 = 0;
};

inline Cubic catmullRom(double p0, double p1, double p2, double p3)
{
    return { 2 * p1, p2 - p0, 2 * p0 - 5 * p1 + 4 * p2 - p3, -p0 + 3 * p1 - 3 * p2 + p3 };
}

inline double evaluate(const Cubic& c, double t, double t2, double t3)
{
    return 0.5 * (c.a0 + c.a1 * t + c.a2 * t2 + c.a3 * t3);
}

// The same cubic for the four channels r, g, b, a at once, coefficient by coefficient so that
// the channel loops vectorise.
struct ColorCubic {
    double a0[4];
    double a1[4];
    double a2[4];
    double a3[4];
};

inline ColorCubic catmullRom(const RGBA& p0, const RGBA& p1, const RGBA& p2, const RGBA& p3)
{
    const double q0[4] = { p0.r, p0.g, p0.b, p0.a };
    const double q1[4] = { p1.r, p1.g, p1.b, p1.a };
    const double q2[4] = { p2.r, p2.g, p2.b, p2.a };
    const double q3[4] = { p3.r, p3.g, p3.b, p3.a };
    ColorCubic c;
    for (int ch = 0; ch < 4; ++ch) {
        const Cubic one = catmullRom(q0[ch], q1[ch], q2[ch], q3[ch]);
        c.a0[ch] = one.a0;
        c.a1[ch] = one.a1;
        c.a2[ch] = one.a2;
        c.a3[ch] = one.a3;
    }
    return c;
}

// The clamped channels of one grid row at fu.
inline void evaluateClamped(const ColorCubic& c, double t, double t2, double t3, double out[4])
{
    for (int ch = 0; ch < 4; ++ch)
        out[ch] = channelClamp(0.5 * (c.a0[ch] + c.a1[ch] * t + c.a2[ch] * t2 + c.a3[ch] * t3));
}

// Blends four clamped row results (rows j - 1 ... j + 2) down the column at fv.
inline RGBA blendRows(const double row[4][4], double t, double t2, double t3)
{
    double out[4];
    for (int ch = 0; ch < 4; ++ch) {
        const double p0 = row[0][ch];
        const double p1 = row[1][ch];
        const double p2 = row[2][ch];
        const double p3 = row[3][ch];
        out[ch] = channelClamp(
            0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2 + (-p0 + 3 * p1 - 3 * p2 + p3) * t3));
    }
    return { out[0], out[1], out[2], out[3] };
}

// One cell of the grid prepared for the inverse bilinear mapping.
struct CellFrame {
    Point p00;
    Point b; // P10 - P00
    Point c; // P01 - P00
    Point d; // P00 - P10 - P01 + P11
    double k2 = 0;
    double bc = 0; // B.x C.y - C.x B.y: the constant part of k1
    double k2x2 = 0; // 2 k2
    double k2x4 = 0; // 4 k2
};

inline CellFrame cellFrame(Point p00, Point p10, Point p01, Point p11)
{
    CellFrame f;
    f.p00 = p00;
    f.b = { p10.x - p00.x, p10.y - p00.y };
    f.c = { p01.x - p00.x, p01.y - p00.y };
    f.d = { p00.x - p10.x - p01.x + p11.x, p00.y - p10.y - p01.y + p11.y };
    f.k2 = f.c.y * f.d.x - f.c.x * f.d.y;
    f.bc = f.b.x * f.c.y - f.c.x * f.b.y;
    f.k2x2 = 2 * f.k2;
    f.k2x4 = 4 * f.k2;
    return f;
}

inline constexpr double kLocateTolerance = 0.000001;

// Local (s, w) of the position P00 + (dx, dy) inside one cell; false when the cell does not
// hold it. dyDx = dy * D.x and dyBx = dy * B.x are passed in so that a caller walking a pixel
// row can compute them once per row; the arithmetic is the same either way.
inline bool locate(const CellFrame& f, double dx, double dy, double dyDx, double dyBx, double& s, double& w)
{
    const double k1 = f.bc + (dx * f.d.y - dyDx);
    const double k0 = dx * f.b.y - dyBx;

    const auto accept = [&](double candidate) {
        // Written so that a NaN fails every comparison; w is checked first to spare a division.
        if (!(candidate >= -kLocateTolerance && candidate <= 1 + kLocateTolerance))
            return false;
        const double ex = f.b.x + f.d.x * candidate;
        const double ey = f.b.y + f.d.y * candidate;
        const double local
            = std::fabs(ex) > std::fabs(ey) ? (dx - f.c.x * candidate) / ex : (dy - f.c.y * candidate) / ey;
        if (!(local >= -kLocateTolerance && local <= 1 + kLocateTolerance))
            return false;
        s = local;
        w = candidate;
        return true;
    };

    if (std::fabs(f.k2) < 1e-12) {
        if (std::fabs(k1) <= 1e-12)
            return false;
        return accept(-k0 / k1);
    }
    const double disc = k1 * k1 - f.k2x4 * k0;
    if (disc < 0)
        return false;
    const double root = std::sqrt(disc);
    return accept((-k1 - root) / f.k2x2) || accept((-k1 + root) / f.k2x2);
}

inline bool locate(const CellFrame& f, Point p, double& s, double& w)
{
    const double dx = p.x - f.p00.x;
    const double dy = p.y - f.p00.y;
    return locate(f, dx, dy, dy * f.d.x, dy * f.b.x, s, w);
}

// A premultiplied channel value 0...255 to its byte, halves away from zero; a NaN gives 0.
// Without branches: the rendered bytes are its hottest path.
inline std::uint8_t roundedByte(double x)
{
    const double c = std::min(std::max(0.0, x), 255.0);
    const int whole = static_cast<int>(c);
    // c - whole is exact for 0 <= c < 2^52, so this is round-half-away for non-negative c.
    return static_cast<std::uint8_t>(whole + (c - whole >= 0.5 ? 1 : 0));
}

inline void storePremultiplied(const RGBA& c, std::uint8_t* out)
{
    out[0] = roundedByte(c.r * c.a * 255);
    out[1] = roundedByte(c.g * c.a * 255);
    out[2] = roundedByte(c.b * c.a * 255);
    out[3] = roundedByte(c.a * 255);
}

} // namespace zorv::meshmath
