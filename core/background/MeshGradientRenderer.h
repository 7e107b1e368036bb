#pragma once

#include "core/background/GradientMesh.h"
#include "core/background/MeshGradientMath.h"

#include <cstdint>
#include <vector>

namespace zorv {

// Rasterises one mesh into premultiplied RGBA8. The cell frames and the row splines that
// GradientMesh::parameters and GradientMesh::color rebuild on every call are built once here,
// so the bytes are the same as the plain per-pixel path, only cheaper.
class MeshGradientRenderer {
public:
    explicit MeshGradientRenderer(const GradientMesh& mesh);

    // Which vector instructions the pixel loop is compiled for. Every choice gives the same bytes;
    // Avx runs only where the processor has it and falls back to Baseline elsewhere.
    enum class Simd { Baseline, Avx };
    static bool supports(Simd simd);

    // Bytes of width x height pixels, top row first; empty when a side is not in
    // 1...GradientMesh::kMaxRenderSide. Thread-safe: the renderer is not changed.
    std::vector<std::uint8_t> render(int width, int height) const;
    // The same with the instructions chosen by the caller, so that each one can be checked.
    std::vector<std::uint8_t> render(int width, int height, Simd simd) const;

    // The plain path: GradientMesh::parameters then GradientMesh::color for every pixel.
    // Kept as the reference the fast path is tested against.
    static std::vector<std::uint8_t> renderPlain(const GradientMesh& mesh, int width, int height);

    static bool acceptsSize(int width, int height)
    {
        return width > 0 && height > 0 && width <= GradientMesh::kMaxRenderSide
            && height <= GradientMesh::kMaxRenderSide;
    }

private:
    // A cell's bounding box, widened so that no position the exact test could accept falls
    // outside it: the box only spares the exact test for positions far from the cell.
    struct Bounds {
        double minX = 0;
        double maxX = 0;
        double minY = 0;
        double maxY = 0;
    };
    // A cell that may hold positions of the current pixel row, with the row's share of the
    // inverse mapping worked out.
    struct RowCell {
        const meshmath::CellFrame* frame = nullptr;
        double column = 0; // the cell's grid column i and row t
        double row = 0;
        double dy = 0;
        double dyDx = 0;
        double dyBx = 0;
        double minX = 0;
        double maxX = 0;
    };

    // Pixel rows first...end - 1 of a width x height image into out, which points at row first.
    // The loop is written once and compiled into each of the two below for its instructions,
    // with the colour steps of a Kernel.
    template <class Kernel> inline void paintRows(int width, int height, int first, int end, std::uint8_t* out) const;
    void paintRowsBaseline(int width, int height, int first, int end, std::uint8_t* out) const;
    void paintRowsAvx(int width, int height, int first, int end, std::uint8_t* out) const;

    bool consistent_ = false;
    RGBA flat_ { 0, 0, 0, 1 };
    int columns_ = 0;
    int rows_ = 0;
    std::vector<meshmath::CellFrame> cells_; // row-major, (rows - 1) x (columns - 1)
    std::vector<Bounds> bounds_; // one per cell
    // For each grid row and each segment between columns i and i + 1, its four channel cubics.
    std::vector<meshmath::ColorCubic> rowCubics_;
};

} // namespace zorv
