#include "core/background/MeshGradientRenderer.h"

#include <algorithm>

namespace zorv {

MeshGradientRenderer::MeshGradientRenderer(const GradientMesh& mesh)
{
    consistent_ = mesh.isConsistent();
    if (!consistent_) {
        if (!mesh.colors.empty())
            flat_ = mesh.colors.front();
        return;
    }
    columns_ = mesh.columns;
    rows_ = mesh.rows;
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
            const Point corners[] = {point(t, i), point(t, i + 1), point(t + 1, i), point(t + 1, i + 1)};
            cells_.push_back(meshmath::cellFrame(corners[0], corners[1], corners[2], corners[3]));
            Bounds box{corners[0].x, corners[0].x, corners[0].y, corners[0].y};
            for (const Point& c : corners) {
                box.minX = std::min(box.minX, c.x);
                box.maxX = std::max(box.maxX, c.x);
                box.minY = std::min(box.minY, c.y);
                box.maxY = std::max(box.maxY, c.y);
            }
            // A bilinear cell lies inside the box of its corners; the exact test accepts up to
            // 1e-6 beyond its edges and rounds, so the box is widened far past both.
            const double margin = 1e-3 + 1e-3 * std::max(box.maxX - box.minX, box.maxY - box.minY);
            box = {box.minX - margin, box.maxX + margin, box.minY - margin, box.maxY + margin};
            bounds_.push_back(box);
        }
    rowCubics_.reserve(static_cast<std::size_t>(rows_ * (columns_ - 1)));
    for (int r = 0; r < rows_; ++r)
        for (int i = 0; i < columns_ - 1; ++i)
            rowCubics_.push_back(meshmath::catmullRom(color(r, i - 1), color(r, i), color(r, i + 1), color(r, i + 2)));
}

RGBA MeshGradientRenderer::colorAt(double u, double v) const
{
    // As GradientMesh::color, with the row splines ready-made.
    const int cellColumns = columns_ - 1;
    const double U = meshmath::unitClamp(u) * (columns_ - 1);
    const double V = meshmath::unitClamp(v) * (rows_ - 1);
    const int i = std::min(columns_ - 2, static_cast<int>(U));
    const int j = std::min(rows_ - 2, static_cast<int>(V));
    const double fu = U - i;
    const double fv = V - j;
    const double fu2 = fu * fu;
    const double fv2 = fv * fv;
    const double fu3 = fu2 * fu;
    const double fv3 = fv2 * fv;

    double rowValue[4][4];
    for (int k = 0; k < 4; ++k) {
        const int row = std::clamp(j - 1 + k, 0, rows_ - 1);
        meshmath::evaluateClamped(rowCubics_[static_cast<std::size_t>(row * cellColumns + i)], fu, fu2, fu3,
                                  rowValue[k]);
    }
    return meshmath::blendRows(rowValue, fv, fv2, fv3);
}

std::vector<std::uint8_t> MeshGradientRenderer::render(int width, int height) const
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

    const int cellColumns = columns_ - 1;
    const double columnSpan = columns_ - 1;
    const double rowSpan = rows_ - 1;
    std::vector<RowCell> rowCells;
    rowCells.reserve(cells_.size());
    for (int y = 0; y < height; ++y) {
        const double py = (y + 0.5) / height;
        rowCells.clear();
        for (std::size_t k = 0; k < cells_.size(); ++k) {
            const Bounds& box = bounds_[k];
            if (!(py >= box.minY && py <= box.maxY))
                continue;
            const meshmath::CellFrame& f = cells_[k];
            const double dy = py - f.p00.y;
            const auto index = static_cast<int>(k);
            rowCells.push_back({&f, static_cast<double>(index % cellColumns), static_cast<double>(index / cellColumns), dy,
                                dy * f.d.x, dy * f.b.x, box.minX, box.maxX});
        }
        for (int x = 0; x < width; ++x) {
            const double px = (x + 0.5) / width;
            // Inverse mapping, as GradientMesh::parameters: the first cell that holds p wins.
            double u = std::clamp(px, 0.0, 1.0);
            double v = std::clamp(py, 0.0, 1.0);
            for (const RowCell& cell : rowCells) {
                if (!(px >= cell.minX && px <= cell.maxX))
                    continue;
                double s = 0;
                double w = 0;
                if (meshmath::locate(*cell.frame, px - cell.frame->p00.x, cell.dy, cell.dyDx, cell.dyBx, s, w)) {
                    u = (std::clamp(s, 0.0, 1.0) + cell.column) / columnSpan;
                    v = (std::clamp(w, 0.0, 1.0) + cell.row) / rowSpan;
                    break;
                }
            }
            meshmath::storePremultiplied(colorAt(u, v), out);
            out += 4;
        }
    }
    return bytes;
}

std::vector<std::uint8_t> MeshGradientRenderer::renderPlain(const GradientMesh& mesh, int width, int height)
{
    if (!acceptsSize(width, height))
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Point p{(x + 0.5) / width, (y + 0.5) / height};
            const auto [u, v] = mesh.parameters(p);
            const std::size_t offset = (static_cast<std::size_t>(y) * width + x) * 4;
            meshmath::storePremultiplied(mesh.color(u, v), bytes.data() + offset);
        }
    }
    return bytes;
}

} // namespace zorv
