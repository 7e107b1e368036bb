#pragma once

// The arithmetic shared by the plain mesh evaluation (GradientMesh) and the precomputing
// renderer (MeshGradientRenderer). Both must give the same bytes, so every expression lives here
// once and the renderer only hoists whole sub-expressions out of its loops.

#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"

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
inline double channelClamp(double x)
{
    if (x <= 0)
        return 0;
    return x > 1 ? 1 : x;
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
    return {2 * p1, p2 - p0, 2 * p0 - 5 * p1 + 4 * p2 - p3, -p0 + 3 * p1 - 3 * p2 + p3};
}

inline double evaluate(const Cubic& c, double t, double t2, double t3)
{
    return 0.5 * (c.a0 + c.a1 * t + c.a2 * t2 + c.a3 * t3);
}

// The four cubics (r, g, b, a) of one grid row between columns i and i + 1.
struct ColorCubic {
    Cubic channel[4];
};

inline ColorCubic catmullRom(const RGBA& p0, const RGBA& p1, const RGBA& p2, const RGBA& p3)
{
    return {{catmullRom(p0.r, p1.r, p2.r, p3.r), catmullRom(p0.g, p1.g, p2.g, p3.g),
             catmullRom(p0.b, p1.b, p2.b, p3.b), catmullRom(p0.a, p1.a, p2.a, p3.a)}};
}

// One cell of the grid prepared for the inverse bilinear mapping.
struct CellFrame {
    Point p00;
    Point b; // P10 - P00
    Point c; // P01 - P00
    Point d; // P00 - P10 - P01 + P11
    double k2 = 0;
    double bc = 0;  // B.x C.y - C.x B.y: the constant part of k1
    double k2x2 = 0; // 2 k2
    double k2x4 = 0; // 4 k2
};

inline CellFrame cellFrame(Point p00, Point p10, Point p01, Point p11)
{
    CellFrame f;
    f.p00 = p00;
    f.b = {p10.x - p00.x, p10.y - p00.y};
    f.c = {p01.x - p00.x, p01.y - p00.y};
    f.d = {p00.x - p10.x - p01.x + p11.x, p00.y - p10.y - p01.y + p11.y};
    f.k2 = f.c.y * f.d.x - f.c.x * f.d.y;
    f.bc = f.b.x * f.c.y - f.c.x * f.b.y;
    f.k2x2 = 2 * f.k2;
    f.k2x4 = 4 * f.k2;
    return f;
}

inline constexpr double kLocateTolerance = 0.000001;

// Local (s, w) of a position inside one cell; false when the cell does not hold it.
inline bool locate(const CellFrame& f, Point p, double& s, double& w)
{
    const double dx = p.x - f.p00.x;
    const double dy = p.y - f.p00.y;
    const double k1 = f.bc + (dx * f.d.y - dy * f.d.x);
    const double k0 = dx * f.b.y - dy * f.b.x;

    const auto accept = [&](double candidate) {
        const double ex = f.b.x + f.d.x * candidate;
        const double ey = f.b.y + f.d.y * candidate;
        const double local = std::fabs(ex) > std::fabs(ey) ? (dx - f.c.x * candidate) / ex
                                                           : (dy - f.c.y * candidate) / ey;
        // Written so that a NaN fails every comparison.
        if (local >= -kLocateTolerance && local <= 1 + kLocateTolerance && candidate >= -kLocateTolerance
            && candidate <= 1 + kLocateTolerance) {
            s = local;
            w = candidate;
            return true;
        }
        return false;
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

// A premultiplied channel value 0...255 to its byte, halves away from zero.
inline std::uint8_t roundedByte(double x)
{
    if (!(x > 0))
        return 0;
    if (x >= 255)
        return 255;
    int whole = static_cast<int>(x);
    if (x - whole >= 0.5)
        ++whole;
    return static_cast<std::uint8_t>(whole);
}

inline void storePremultiplied(const RGBA& c, std::uint8_t* out)
{
    out[0] = roundedByte(c.r * c.a * 255);
    out[1] = roundedByte(c.g * c.a * 255);
    out[2] = roundedByte(c.b * c.a * 255);
    out[3] = roundedByte(c.a * 255);
}

} // namespace zorv::meshmath
