/*
 * Keeps a grid of points and colours and answers colour, parameter and render queries on it. Each
 * query first asks isConsistent(), because columns, rows and both vectors come from JSON unchecked
 * and may disagree. An inconsistent mesh then gives a fallback answer instead of indexing. color()
 * works only on grid parameters and never reads the points. parameters() inverts the point mapping
 * cell by cell, and move() edits points while keeping the grid ordered.
 */
#include "core/background/GradientMesh.h"

#include "core/background/MeshGradientMath.h"
#include "core/background/MeshGradientRenderer.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// A cell count of 1 or less becomes 1, so the smallest built grid is 2 x 2. A count of 40 becomes
// 15, which gives a 16 x 16 grid.
int cellCount(int cells)
{
    return cells >= 2 ? std::min(cells, GradientMesh::kMaxCells) : 1;
}

} // namespace

bool GradientMesh::isConsistent() const
{
    // The side checks run first, so the product below is at most 256 and cannot overflow.
    if (columns < 2 || rows < 2 || columns > kMaxSide || rows > kMaxSide)
        return false;
    const auto count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
    return points.size() == count && colors.size() == count;
}

GradientMesh GradientMesh::even(int cells, const std::function<RGBA(Point)>& color)
{
    const int n = cellCount(cells);
    GradientMesh mesh;
    mesh.columns = n + 1;
    mesh.rows = n + 1;
    mesh.points.reserve(static_cast<std::size_t>(mesh.columns * mesh.rows));
    mesh.colors.reserve(mesh.points.capacity());
    for (int r = 0; r <= n; ++r) {
        for (int c = 0; c <= n; ++c) {
            const Point p { static_cast<double>(c) / n, static_cast<double>(r) / n };
            mesh.points.push_back(p);
            mesh.colors.push_back(color(p));
        }
    }
    return mesh;
}

void GradientMesh::move(std::int64_t index, Point to)
{
    if (!isConsistent() || index < 0 || index >= static_cast<std::int64_t>(points.size()))
        return;
    // A point that is not a number could never be written back to the library.
    if (!std::isfinite(to.x) || !std::isfinite(to.y))
        return;
    // In a 4 x 4 grid, index 5 (column 1, row 1) moves between its neighbours. Index 4 (column 0)
    // keeps x = 0 and moves only in y. Index 0 stays at (0, 0).
    const auto k = static_cast<std::size_t>(index);
    const auto cols = static_cast<std::size_t>(columns);
    const std::size_t c = k % cols;
    const std::size_t r = k / cols;

    double x = 0;
    if (c == 0) {
        x = 0;
    } else if (c == cols - 1) {
        x = 1;
    } else {
        // Inner points always have all four neighbours, so k - 1, k + 1, k - cols and k + cols are
        // in range. When the two neighbours are under 0.04 apart, the min runs last and the
        // right-hand bound wins.
        x = std::max(to.x, points[k - 1].x + 0.02);
        x = std::min(x, points[k + 1].x - 0.02);
    }
    double y = 0;
    if (r == 0) {
        y = 0;
    } else if (r == static_cast<std::size_t>(rows) - 1) {
        y = 1;
    } else {
        y = std::max(to.y, points[k - cols].y + 0.02);
        y = std::min(y, points[k + cols].y - 0.02);
    }
    points[k] = { x, y };
}

RGBA GradientMesh::color(double u, double v) const
{
    if (!isConsistent())
        return colors.empty() ? RGBA { 0, 0, 0, 1 } : colors.front();

    // Consistent, so both sides fit an int.
    const int columns = static_cast<int>(this->columns);
    const int rows = static_cast<int>(this->rows);
    const double U = meshmath::unitClamp(u) * (columns - 1);
    const double V = meshmath::unitClamp(v) * (rows - 1);
    // The min puts u = 1 in the last cell with fu = 1. For example, with 3 columns, U = 2 gives i
    // = 1 and fu = 1.
    const int i = std::min(columns - 2, static_cast<int>(U));
    const int j = std::min(rows - 2, static_cast<int>(V));
    const double fu = U - i;
    const double fv = V - j;
    const double fu2 = fu * fu;
    const double fv2 = fv * fv;
    const double fu3 = fu2 * fu;
    const double fv3 = fv2 * fv;

    // Clamping repeats the edge colour for the out-of-grid neighbours at i - 1, i + 2, j - 1 and j
    // + 2 that the cubic needs.
    const auto at = [&](int row, int column) -> const RGBA& {
        row = std::clamp(row, 0, rows - 1);
        column = std::clamp(column, 0, columns - 1);
        return colors[static_cast<std::size_t>(row * columns + column)];
    };

    // Each of the four rows around the cell is interpolated along u, and the four results are then
    // blended along v.
    double rowValue[4][4];
    for (int k = 0; k < 4; ++k) {
        const int row = j - 1 + k;
        const meshmath::ColorCubic cubic
            = meshmath::catmullRom(at(row, i - 1), at(row, i), at(row, i + 1), at(row, i + 2));
        meshmath::evaluateClamped(cubic, fu, fu2, fu3, rowValue[k]);
    }
    return meshmath::blendRows(rowValue, fv, fv2, fv3);
}

std::pair<double, double> GradientMesh::parameters(Point position) const
{
    if (!isConsistent())
        return { position.x, position.y };
    const int columns = static_cast<int>(this->columns);
    const int rows = static_cast<int>(this->rows);
    for (int t = 0; t < rows - 1; ++t) {
        for (int i = 0; i < columns - 1; ++i) {
            const auto at
                = [&](int row, int column) { return points[static_cast<std::size_t>(row * columns + column)]; };
            const meshmath::CellFrame frame
                = meshmath::cellFrame(at(t, i), at(t, i + 1), at(t + 1, i), at(t + 1, i + 1));
            double s = 0;
            double w = 0;
            // Local s and w map back to grid parameters. With 3 columns, s = 0.5 in cell i = 1
            // gives (0.5 + 1) / 2 = 0.75.
            if (meshmath::locate(frame, position, s, w))
                return { (std::clamp(s, 0.0, 1.0) + i) / (columns - 1), (std::clamp(w, 0.0, 1.0) + t) / (rows - 1) };
        }
    }
    return { std::clamp(position.x, 0.0, 1.0), std::clamp(position.y, 0.0, 1.0) };
}

std::vector<std::uint8_t> GradientMesh::render(int width, int height) const
{
    return MeshGradientRenderer(*this).render(width, height);
}

json::OrderedJson GradientMesh::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["columns"] = columns;
    out["rows"] = rows;
    json::OrderedJson pointList = json::OrderedJson::array();
    for (const Point& p : points)
        pointList.push_back(p.toJson());
    out["points"] = std::move(pointList);
    json::OrderedJson colorList = json::OrderedJson::array();
    for (const RGBA& c : colors)
        colorList.push_back(c.toJson());
    out["colors"] = std::move(colorList);
    return out;
}

GradientMesh GradientMesh::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "GradientMesh");
    GradientMesh mesh;
    mesh.columns = reader.required<std::int64_t>("columns");
    mesh.rows = reader.required<std::int64_t>("rows");
    for (const json::Json& p : json::requireArray(reader.require("points"), "points"))
        mesh.points.push_back(Point::fromJson(p));
    for (const json::Json& c : json::requireArray(reader.require("colors"), "colors"))
        mesh.colors.push_back(RGBA::fromJson(c));
    return mesh;
}

} // namespace zorv
