#pragma once

#include "core/geometry/Color.h"
#include "core/geometry/Geometry.h"
#include "core/json/Json.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zorv {

// A grid of coloured points in unit coordinates ((0, 0) top-left, y downwards), row by row
// from the top, each row from left to right: grid row r, column c is index r * columns + c.
// Colours blend smoothly over grid parameters (u, v); the points say where each (u, v) lands.
struct GradientMesh {
    // Stored as written, however large; isConsistent() gates every use.
    std::int64_t columns = 0; // points along x
    std::int64_t rows = 0; // points along y
    std::vector<Point> points;
    std::vector<RGBA> colors; // one per point, same order

    bool operator==(const GradientMesh&) const = default;

    // Stored meshes come from files and agents; a larger grid than this is treated like an
    // inconsistent one so that no stored value can make rendering visit unbounded cells.
    static constexpr int kMaxSide = 16;
    // Cell counts handed to the builders are limited to what the largest grid allows.
    static constexpr int kMaxCells = kMaxSide - 1;
    // Render sides beyond this give no bytes, like a side of 0: 8192 x 8192 is 256 MiB already.
    static constexpr int kMaxRenderSide = 8192;

    std::int64_t cells() const { return columns - 1; }

    // At least 2 x 2, at most kMaxSide along each side, one point and one colour per grid place.
    bool isConsistent() const;

    // A regular (n + 1) x (n + 1) grid, n = cells when 2 or more (at most kMaxCells), else 1;
    // each point coloured by the callback, called once per point in index order.
    static GradientMesh even(int cells, const std::function<RGBA(Point)>& color);

    // Moves point `index` towards `to`: corners stay, edge points slide along their edge, and
    // inner points keep 0.02 from their row and column neighbours. Ignored for a bad index or
    // an inconsistent mesh.
    void move(std::int64_t index, Point to);

    // The smooth (Catmull-Rom, clamped) colour at grid parameters; u and v are limited to 0...1.
    // An inconsistent mesh gives its first colour, or opaque black without colours.
    RGBA color(double u, double v) const;

    // Grid parameters (u, v) at a position: the inverse of the bilinear cell mapping. The first
    // cell in row-major order that holds the position wins; a position no cell holds comes back
    // clamped into the unit square, and an inconsistent mesh returns the position unchanged.
    std::pair<double, double> parameters(Point position) const;

    // Premultiplied RGBA8, width * 4 bytes per row, top row first; no bytes when a side is not
    // in 1...kMaxRenderSide.
    std::vector<std::uint8_t> render(int width, int height) const;

    // Keys "columns", "rows", "points", "colors" in that order. Reading requires all four but
    // does not check that they agree.
    json::OrderedJson toJson() const;
    static GradientMesh fromJson(const json::Json& value);
};

} // namespace zorv
