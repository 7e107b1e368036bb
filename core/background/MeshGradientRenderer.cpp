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
    const auto point = [&](int row, int column) { return mesh.points[static_cast<std::size_t>(row * columns_ + column)]; };
    const auto color = [&](int row, int column) -> const RGBA& {
        row = std::clamp(row, 0, rows_ - 1);
        column = std::clamp(column, 0, columns_ - 1);
        return mesh.colors[static_cast<std::size_t>(row * columns_ + column)];
    };
    cells_.reserve(static_cast<std::size_t>((rows_ - 1) * (columns_ - 1)));
    for (int t = 0; t < rows_ - 1; ++t)
        for (int i = 0; i < columns_ - 1; ++i)
            cells_.push_back(meshmath::cellFrame(point(t, i), point(t, i + 1), point(t + 1, i), point(t + 1, i + 1)));
    rowCubics_.reserve(static_cast<std::size_t>(rows_ * (columns_ - 1)));
    for (int r = 0; r < rows_; ++r)
        for (int i = 0; i < columns_ - 1; ++i)
            rowCubics_.push_back(meshmath::catmullRom(color(r, i - 1), color(r, i), color(r, i + 1), color(r, i + 2)));
}

RGBA MeshGradientRenderer::colorAt(Point position) const
{
    // Inverse mapping, as GradientMesh::parameters.
    double u = 0;
    double v = 0;
    bool found = false;
    const int cellColumns = columns_ - 1;
    for (std::size_t k = 0; k < cells_.size() && !found; ++k) {
        double s = 0;
        double w = 0;
        if (meshmath::locate(cells_[k], position, s, w)) {
            const int t = static_cast<int>(k) / cellColumns;
            const int i = static_cast<int>(k) % cellColumns;
            u = (std::clamp(s, 0.0, 1.0) + i) / (columns_ - 1);
            v = (std::clamp(w, 0.0, 1.0) + t) / (rows_ - 1);
            found = true;
        }
    }
    if (!found) {
        u = std::clamp(position.x, 0.0, 1.0);
        v = std::clamp(position.y, 0.0, 1.0);
    }

    // Smooth colour, as GradientMesh::color, with the row splines ready-made.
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
        const meshmath::ColorCubic& cubic = rowCubics_[static_cast<std::size_t>(row * cellColumns + i)];
        for (int ch = 0; ch < 4; ++ch)
            rowValue[ch][k] = meshmath::channelClamp(meshmath::evaluate(cubic.channel[ch], fu, fu2, fu3));
    }
    double out[4];
    for (int ch = 0; ch < 4; ++ch) {
        const meshmath::Cubic cubic
            = meshmath::catmullRom(rowValue[ch][0], rowValue[ch][1], rowValue[ch][2], rowValue[ch][3]);
        out[ch] = meshmath::channelClamp(meshmath::evaluate(cubic, fv, fv2, fv3));
    }
    return {out[0], out[1], out[2], out[3]};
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
    for (int y = 0; y < height; ++y) {
        const double py = (y + 0.5) / height;
        for (int x = 0; x < width; ++x) {
            meshmath::storePremultiplied(colorAt({(x + 0.5) / width, py}), out);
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
