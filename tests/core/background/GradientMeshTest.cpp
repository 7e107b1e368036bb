/*
 * Tests the gradient mesh, a row-major grid of control points with one colour each. The tests
 * cover building an even grid, the consistency check, editor moves that keep edges and margins,
 * colour sampling by grid parameters with clamping, the inverse map from positions to parameters,
 * the fallbacks for inconsistent meshes, rendering to premultiplied RGBA bytes and the JSON round
 * trip. The renderer tests treat MeshGradientRenderer::renderPlain as the reference. The public
 * render and every SIMD path the processor supports must match it byte for byte on random, unusual
 * and degenerate meshes and on the built-in gradients.
 */
#include "core/background/GradientMesh.h"

#include "core/background/BuiltInGradients.h"
#include "core/background/MeshGradientRenderer.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Opaque black serves as filler where the colour does not matter, and as the expected fallback for
// a mesh with no colours.
const RGBA kBlack { 0, 0, 0, 1 };

// A regular mesh of `cells` whose point k has red k / 100, so indices are easy to read back.
GradientMesh indexed(int cells)
{
    // Counts callback calls. EvenGrids checks that even calls back once per point in index order,
    // so point k gets red k / 100: in indexed(2), point 4 has red 0.04.
    int k = 0;
    return GradientMesh::even(cells, [&](Point) { return RGBA { (k++) / 100.0, 0, 0, 1 }; });
}

// The tolerance suits colours that pass through spline arithmetic, where exact equality can fail
// in the last bits.
void expectColorNear(const RGBA& actual, const RGBA& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// The side is cells + 1, after counts below one are raised to one and large counts are capped at
// kMaxSide. For example, 3 cells give a 4 x 4 grid of 16 points.
TEST(GradientMesh, EvenGrids)
{
    struct Row {
        const char* name;
        int cells;
        int side;
    };
    const std::vector<Row> rows = {
        { "negative_counts_as_one", -4, 2 },
        { "zero_counts_as_one", 0, 2 },
        { "one", 1, 2 },
        { "two", 2, 3 },
        { "three", 3, 4 },
        { "capped", 1000, GradientMesh::kMaxSide },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Point> seen;
        // The callback records each point it is given and derives the colour from the position, so
        // colour k can be checked against point k below.
        const GradientMesh mesh = GradientMesh::even(row.cells, [&](Point p) {
            seen.push_back(p);
            return RGBA { p.x, p.y, 0, 1 };
        });
        EXPECT_EQ(mesh.columns, row.side);
        EXPECT_EQ(mesh.rows, row.side);
        // cells() is the number of cells along one direction, one less than the side.
        EXPECT_EQ(mesh.cells(), row.side - 1);
        EXPECT_TRUE(mesh.isConsistent());
        EXPECT_EQ(seen, mesh.points); // callback once per point, in index order
        for (std::size_t k = 0; k < mesh.points.size(); ++k)
            EXPECT_EQ(mesh.colors[k], (RGBA { mesh.points[k].x, mesh.points[k].y, 0, 1 }));
    }
    // Points run row by row with x varying fastest, at positions c / (side - 1) and r / (side -
    // 1).
    EXPECT_EQ(GradientMesh::even(1, [](Point) { return kBlack; }).points,
        (std::vector<Point> { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }));
    const GradientMesh three = GradientMesh::even(3, [](Point) { return kBlack; });
    ASSERT_EQ(three.points.size(), 16u);
    // In a 4 x 4 grid, index 5 is row 1, column 1, which sits at 1/3 in both directions.
    EXPECT_EQ(three.points[5], (Point { 1.0 / 3, 1.0 / 3 }));
    EXPECT_EQ(three.points[15], (Point { 1, 1 }));
}

// A mesh passes only if both vectors hold columns x rows entries, it has at least two columns, it
// stays within the size limit and the product does not wrap.
TEST(GradientMesh, Consistency)
{
    const GradientMesh good = indexed(2);
    GradientMesh fewerColors = good;
    fewerColors.colors.pop_back();
    GradientMesh wrongCount = good;
    // 4 columns x 3 rows is 12, but the mesh still holds 9 points and 9 colours.
    wrongCount.columns = 4;
    // The counts match here (1 x 4 = 4), so the rejection comes from having a single column alone.
    GradientMesh oneColumn { 1, 4, { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 } }, { kBlack, kBlack, kBlack, kBlack } };
    // Starts from the largest grid that passes and then breaks only its shape.
    GradientMesh tooLarge = GradientMesh::even(GradientMesh::kMaxCells, [](Point) { return kBlack; });
    tooLarge.columns += 1;
    tooLarge.rows -= 1; // same count, one column over the limit
    // The vectors are resized to the new product so the counts agree again, leaving the side limit
    // as the only fault.
    tooLarge.points.resize(static_cast<std::size_t>(tooLarge.columns * tooLarge.rows));
    tooLarge.colors.resize(tooLarge.points.size());
    // Columns x rows overflows 32 bits and wraps to 0 points.
    GradientMesh overflowing { 65536, 65536, {}, {} };

    EXPECT_TRUE(good.isConsistent());
    EXPECT_TRUE(GradientMesh::even(GradientMesh::kMaxCells, [](Point) { return kBlack; }).isConsistent());
    EXPECT_FALSE(fewerColors.isConsistent());
    EXPECT_FALSE(wrongCount.isConsistent());
    EXPECT_FALSE(oneColumn.isConsistent());
    EXPECT_FALSE(tooLarge.isConsistent());
    EXPECT_FALSE(overflowing.isConsistent());
    // A default-constructed mesh is not consistent.
    EXPECT_FALSE(GradientMesh {}.isConsistent());
}

// On the 3 x 3 indexed grid (indices 0 to 8, row-major), corners stay fixed and edge points slide
// only along their edge. Inner points are clamped to stay 0.02 inside their neighbours. For
// example, point 4 sent to (0.99, 0.01) has neighbours at x 1 and y 0, so it stops at (0.98,
// 0.02).
TEST(GradientMesh, MoveKeepsEdgesAndMargins)
{
    struct Row {
        const char* name;
        std::int64_t index;
        Point to;
        Point expected;
    };
    const std::vector<Row> rows = {
        { "corner_never_moves", 0, { 0.3, 0.4 }, { 0, 0 } },
        { "far_corner_never_moves", 8, { 0.1, 0.1 }, { 1, 1 } },
        { "top_edge_slides_sideways", 1, { 0.7, 0.9 }, { 0.7, 0 } },
        { "bottom_edge_slides_sideways", 7, { 0.2, 0.1 }, { 0.2, 1 } },
        { "left_edge_slides_down", 3, { 0.6, 0.8 }, { 0, 0.8 } },
        { "right_edge_slides_up", 5, { 0.1, 0.3 }, { 1, 0.3 } },
        { "inner_kept_off_neighbours", 4, { 0.99, 0.01 }, { 0.98, 0.02 } },
        { "inner_kept_off_other_side", 4, { -2, 5 }, { 0.02, 0.98 } },
        { "inner_free_inside", 4, { 0.3, 0.6 }, { 0.3, 0.6 } },
        { "edge_point_kept_off_row_neighbour", 1, { -1, 0 }, { 0.02, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GradientMesh mesh = indexed(2);
        const GradientMesh before = mesh;
        // Only the chosen point may change; the checks below compare the colours and every other
        // point with the copy taken before.
        mesh.move(row.index, row.to);
        EXPECT_NEAR(mesh.points[static_cast<std::size_t>(row.index)].x, row.expected.x, 1e-12);
        EXPECT_NEAR(mesh.points[static_cast<std::size_t>(row.index)].y, row.expected.y, 1e-12);
        EXPECT_EQ(mesh.colors, before.colors);
        for (std::size_t k = 0; k < mesh.points.size(); ++k) {
            if (k != static_cast<std::size_t>(row.index)) {
                EXPECT_EQ(mesh.points[k], before.points[k]) << k;
            }
        }
    }

    // Limits come from the neighbours as they stand, and the upper one wins where they cross.
    GradientMesh crossed = indexed(3);
    // Point 5 is row 1, column 1 of the 4 x 4 grid. Its lower x limit is 0.7 + 0.02 = 0.72 and its
    // upper limit is 0.61 - 0.02 = 0.59. The target 0.9 ends at 0.59, so the upper limit is the
    // one applied last.
    crossed.points[4] = { 0.7, 0.6 }; // left neighbour of 5, placed by hand past the right one
    crossed.points[6] = { 0.61, 0.4 }; // right neighbour of 5
    crossed.move(5, { 0.9, 0.5 });
    EXPECT_NEAR(crossed.points[5].x, 0.59, 1e-12);
}

// Each bad request must leave the mesh equal to what it was, compared as a whole. The bad requests
// are an index outside 0 to count - 1, a mesh whose colours do not match its points, and a target
// with a non-finite coordinate.
TEST(GradientMesh, MoveIgnoresBadRequests)
{
    GradientMesh fewerColors = indexed(2);
    fewerColors.colors.pop_back();
    struct Row {
        const char* name;
        GradientMesh mesh;
        std::int64_t index;
        Point to;
    };
    // In a 3 x 3 grid, index 9 is one past the last point, and 2^40 is far beyond any count.
    const std::vector<Row> rows = {
        { "negative_index", indexed(2), -1, { 0.3, 0.3 } },
        { "index_equal_to_count", indexed(2), 9, { 0.3, 0.3 } },
        { "huge_index", indexed(2), std::int64_t { 1 } << 40, { 0.3, 0.3 } },
        { "fewer_colours_than_points", fewerColors, 4, { 0.3, 0.3 } },
        { "not_a_number", indexed(2), 4, { std::nan(""), 0.3 } },
        { "infinite", indexed(2), 4, { 0.3, HUGE_VAL } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GradientMesh mesh = row.mesh;
        mesh.move(row.index, row.to);
        // The equality covers sides, points and colours together.
        EXPECT_EQ(mesh, row.mesh);
    }
}

// Sampling at u = c / 2, v = r / 2 must return the stored colour of grid point r * 3 + c.
// Parameters outside 0 to 1 clamp to the edge, and NaN acts as zero.
TEST(GradientMesh, ColorAtGridParameters)
{
    std::vector<RGBA> colors;
    for (int k = 0; k < 9; ++k)
        colors.push_back({ k / 8.0, 1 - k / 8.0, (k % 3) / 2.0, 0.5 + k / 16.0 });
    GradientMesh mesh = GradientMesh::even(2, [](Point) { return kBlack; });
    mesh.colors = colors;
    // The move keeps point 4 inside its neighbours' margins, yet the samples below are unchanged,
    // so colour depends on parameters alone.
    mesh.move(4, { 0.2, 0.7 }); // point positions do not enter the colour

    // The centre of a 3 x 3 grid falls exactly on point 4 and returns its colour with no rounding.
    EXPECT_EQ(mesh.color(0.5, 0.5), colors[4]); // exactly
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(r * 3 + c);
            expectColorNear(mesh.color(c / 2.0, r / 2.0), colors[static_cast<std::size_t>(r * 3 + c)]);
        }
    }
    struct Row {
        const char* name;
        double u, v;
        double clampedU, clampedV;
    };
    // Each row samples out of range, and the result must equal the sample at the clamped
    // parameters.
    const std::vector<Row> rows = {
        { "below_zero", -0.5, -3, 0, 0 },
        { "above_one", 1.5, 2, 1, 1 },
        { "mixed", -1, 0.3, 0, 0.3 },
        { "not_a_number_acts_as_zero", std::nan(""), 0.7, 0, 0.7 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mesh.color(row.u, row.v), mesh.color(row.clampedU, row.clampedV));
    }
}

TEST(GradientMesh, ColorBlendsSmoothlyAndClampsOvershoot)
{
    // Red 0, 1, 1, 0 along both rows of a 4 x 2 mesh: the spline overshoots to 1.125 at u = 0.5.
    const std::vector<double> reds = { 0, 1, 1, 0, 0, 1, 1, 0 };
    // The grid has three cells across and one down, so u = 0.5 lands in the middle cell at t =
    // 0.5.
    GradientMesh wide { 4, 2, {}, {} };
    for (int k = 0; k < 8; ++k) {
        wide.points.push_back({ (k % 4) / 3.0, static_cast<double>(k / 4) });
        wide.colors.push_back({ reds[static_cast<std::size_t>(k)], 0, 0, 1 });
    }
    // Both rows hold the same reds, so v does not matter here. The unclamped value would be 1.125,
    // and both samples must come back as exactly 1.
    EXPECT_EQ(wide.color(0.5, 0.5).r, 1);
    EXPECT_EQ(wide.color(0.5, 0).r, 1);

    // Between repeated edge colours the spline eases: p1 + (p2 - p1)(t/2 + 3t^2/2 - t^3).
    const GradientMesh square { 2, 2, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } },
        { kBlack, { 1, 1, 1, 1 }, kBlack, { 1, 1, 1, 1 } } };
    struct Row {
        const char* name;
        double u;
        double expected;
    };
    const std::vector<Row> rows = {
        { "start", 0, 0 },
        { "quarter", 0.25, 0.203125 },
        { "half", 0.5, 0.5 },
        { "three_quarters", 0.75, 0.796875 },
        { "end", 1, 1 },
    };
    // At t = 0.25 the easing gives 0.125 + 0.09375 - 0.015625 = 0.203125. Both rows are equal, so
    // v = 0.4 has no effect.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(square.color(row.u, 0.4).g, row.expected, 1e-12);
    }

    // A negative channel in storage is cut to 0, never wrapped or carried into the bytes.
    const GradientMesh negative { 2, 2, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } },
        std::vector<RGBA>(4, RGBA { -1, 2, 0.5, 1 }) };
    // All four corners are equal, so any (u, v) sees the stored colour before clamping: -1 becomes
    // 0, 2 becomes 1 and 0.5 stays.
    EXPECT_EQ(negative.color(0.3, 0.3), (RGBA { 0, 1, 0.5, 1 }));
}

// An inconsistent mesh samples as its first stored colour, or black when it has none. Its
// parameters return the position untouched, and its render fills every pixel with that colour,
// premultiplied.
TEST(GradientMesh, InconsistentMeshesFallBack)
{
    const RGBA first { 0.2, 0.4, 0.6, 0.8 };
    GradientMesh oneColumn { 1, 2, { { 0, 0 }, { 0, 1 } }, { first, kBlack } };
    GradientMesh mismatched = indexed(2);
    mismatched.columns = 4;
    GradientMesh empty;
    GradientMesh oversized { GradientMesh::kMaxSide + 1, 2, {}, {} };
    // Builds a full, regular two-row grid with kMaxSide + 1 columns, so the side limit is its only
    // fault. Its first colour differs from the rest, which shows that the fallback takes
    // colours.front().
    for (int k = 0; k < oversized.columns * 2; ++k) {
        oversized.points.push_back({ static_cast<double>(k % oversized.columns) / (oversized.columns - 1),
            static_cast<double>(k / oversized.columns) });
        oversized.colors.push_back(k == 0 ? first : RGBA { 1, 1, 1, 1 });
    }
    struct Row {
        const char* name;
        const GradientMesh* mesh;
        RGBA expected;
    };
    const std::vector<Row> rows = {
        { "one_column", &oneColumn, first },
        { "count_mismatch", &mismatched, mismatched.colors.front() },
        { "no_colours", &empty, kBlack },
        { "over_the_size_limit", &oversized, first },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.mesh->color(0.7, 0.2), row.expected);
        const auto [u, v] = row.mesh->parameters({ 1.4, -0.3 });
        EXPECT_EQ(u, 1.4); // unchanged, not even clamped
        EXPECT_EQ(v, -0.3);
        const std::vector<std::uint8_t> bytes = row.mesh->render(3, 2);
        // 3 x 2 pixels at 4 bytes each gives 24 bytes.
        ASSERT_EQ(bytes.size(), 24u);
        for (std::size_t k = 0; k < bytes.size(); k += 4) {
            // Red is premultiplied by alpha before scaling: for the first colour, 0.2 x 0.8 x 255
            // = 40.8 rounds to 41, and alpha 0.8 x 255 = 204.
            EXPECT_EQ(bytes[k], static_cast<std::uint8_t>(std::lround(row.expected.r * row.expected.a * 255)));
            EXPECT_EQ(bytes[k + 3], static_cast<std::uint8_t>(std::lround(row.expected.a * 255)));
        }
    }
}

// On an undistorted grid, a position and its parameters coincide, so the map returns the point
// itself.
TEST(GradientMesh, ParametersInvertTheCellMapping)
{
    const GradientMesh regular = indexed(3);
    for (const Point p :
        { Point { 0, 0 }, Point { 0.1, 0.9 }, Point { 0.5, 0.5 }, Point { 2.0 / 3, 0.25 }, Point { 1, 1 } }) {
        const auto [u, v] = regular.parameters(p);
        EXPECT_NEAR(u, p.x, 1e-12);
        EXPECT_NEAR(v, p.y, 1e-12);
    }

    // Outside the square no cell holds the position: it comes back clamped.
    struct Row {
        const char* name;
        Point p;
        double u, v;
    };
    const std::vector<Row> outside = { { "left_above", { -0.5, -2 }, 0, 0 }, { "right", { 1.5, 0.25 }, 1, 0.25 },
        { "below", { 0.4, 1.2 }, 0.4, 1 } };
    for (const Row& row : outside) {
        SCOPED_TRACE(row.name);
        // Outside the square, each coordinate is clamped into 0 to 1 independently.
        const auto [u, v] = regular.parameters(row.p);
        EXPECT_NEAR(u, row.u, 1e-12);
        EXPECT_NEAR(v, row.v, 1e-12);
    }

    // A warped mesh: the position of P(s, w) in a cell maps back to that cell's parameters.
    GradientMesh warped = indexed(2);
    // Both moves stay within the margins: point 4's neighbours are still at 0 and 1, and point 1
    // slides along the top edge.
    warped.move(4, { 0.3, 0.7 });
    warped.move(1, { 0.6, 0 });
    // Returns the point at row r, column c of the 3 x 3 grid.
    const auto point = [&](int r, int c) { return warped.points[static_cast<std::size_t>(r * 3 + c)]; };
    struct Local {
        const char* name;
        int t, i;
        double s, w;
    };
    const std::vector<Local> locals = {
        { "first_cell_centre", 0, 0, 0.5, 0.5 },
        { "second_cell_corner_area", 0, 1, 0.1, 0.9 },
        { "third_cell", 1, 0, 0.8, 0.2 },
        { "last_cell", 1, 1, 0.25, 0.75 },
        { "moved_point_itself", 0, 0, 1, 1 },
    };
    for (const Local& row : locals) {
        SCOPED_TRACE(row.name);
        const Point p00 = point(row.t, row.i), p10 = point(row.t, row.i + 1);
        const Point p01 = point(row.t + 1, row.i), p11 = point(row.t + 1, row.i + 1);
        // This is the bilinear blend of the cell's four corners at local (s, w). Each of the 2 x 2
        // cells spans half the parameter range, so the expected result is u = (i + s) / 2 and v =
        // (t + w) / 2. For "third_cell" that is (0.4, 0.6).
        const Point p {
            p00.x + (p10.x - p00.x) * row.s + (p01.x - p00.x) * row.w + (p00.x - p10.x - p01.x + p11.x) * row.s * row.w,
            p00.y + (p10.y - p00.y) * row.s + (p01.y - p00.y) * row.w + (p00.y - p10.y - p01.y + p11.y) * row.s * row.w
        };
        const auto [u, v] = warped.parameters(p);
        EXPECT_NEAR(u, (row.s + row.i) / 2, 1e-9);
        EXPECT_NEAR(v, (row.w + row.t) / 2, 1e-9);
    }
}

// Setting point 4 directly skips move's margins, so cell 0 stretches over its neighbours. A
// position covered by several cells must come back within cell 0's range of 0 to 0.5 in both
// parameters.
TEST(GradientMesh, OverlappingCellsFirstWins)
{
    // Inner point dragged by hand across its neighbours folds cells over each other.
    GradientMesh folded = indexed(2);
    folded.points[4] = { 0.9, 0.9 };
    const Point p { 0.7, 0.7 }; // inside cell 0 (stretched) and the folded others
    const auto [u, v] = folded.parameters(p);
    EXPECT_LE(u, 0.5 + 1e-9);
    EXPECT_LE(v, 0.5 + 1e-9);
}

// Each row renders through the public entry, through renderPlain and through every supported SIMD
// set, and all must give the listed bytes. Zero, negative or over-limit sizes give no bytes.
TEST(GradientMesh, RenderBytes)
{
    const GradientMesh halfRed { 2, 2, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } },
        std::vector<RGBA>(4, RGBA { 1, 0, 0, 0.5 }) };
    const GradientMesh alpha { 2, 2, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } },
        { { 1, 0, 0, 0.5 }, { 0, 1, 0, 1 }, { 0, 0, 1, 0 }, { 1, 1, 1, 0.25 } } };
    // Assumes the built-ins include a gradient named "Iris" whose fill holds a mesh; both are
    // dereferenced unchecked.
    const GradientMesh& iris = *BuiltInGradients::at(*BuiltInGradients::indexNamed("Iris")).fill.mesh;
    // A cell folded over itself: some positions have two local solutions and the first root wins.
    const GradientMesh folded { 2, 2, { { 1.2, -0.2 }, { 1, 1.4 }, { 0.8, 1.1 }, { -0.3, 0.4 } },
        { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 } } };

    struct Row {
        const char* name;
        const GradientMesh* mesh;
        int width, height;
        std::vector<std::uint8_t> expected;
    };
    // Half-red at alpha 0.5 premultiplies to 0.5 x 255 = 127.5, which rounds to 128 in both red
    // and alpha.
    const std::vector<Row> rows = {
        { "half_red_premultiplied", &halfRed, 2, 1, { 128, 0, 0, 128, 128, 0, 0, 128 } },
        { "zero_width", &halfRed, 0, 5, {} },
        { "zero_height", &halfRed, 5, 0, {} },
        { "negative", &halfRed, -2, -2, {} },
        { "side_over_limit", &halfRed, GradientMesh::kMaxRenderSide + 1, 1, {} },
        { "other_side_over_limit", &halfRed, 1, 1 << 30, {} },
        { "straight_alpha_blended_then_premultiplied", &alpha, 3, 2,
            { 84, 14, 23, 115, 79, 79, 32, 159, 56, 178, 41, 202, 10, 4, 28, 35, 32, 32, 51, 64, 68, 82, 74, 93 } },
        { "iris_moved_centre", &iris, 4, 3,
            { 48, 31, 126, 255, 90, 50, 164, 255, 135, 62, 170, 255, 181, 71, 156, 255, 79, 60, 184, 255, 139, 95, 250,
                255, 184, 105, 230, 255, 226, 108, 183, 255, 111, 115, 234, 255, 164, 140, 254, 255, 207, 157, 246, 255,
                241, 167, 214, 255 } },
        { "folded_cell_first_root", &folded, 4, 4,
            { 216, 21, 21, 255, 160, 88, 21, 255, 95, 167, 21, 255, 39, 234, 21, 255, 160, 21, 88, 255, 140, 88, 88,
                255, 115, 167, 88, 255, 95, 234, 88, 255, 95, 21, 167, 255, 115, 88, 167, 255, 140, 167, 167, 255, 94,
                16, 166, 255, 39, 21, 234, 255, 129, 248, 129, 255, 52, 41, 240, 255, 80, 192, 33, 255 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.mesh->render(row.width, row.height), row.expected);
        EXPECT_EQ(MeshGradientRenderer::renderPlain(*row.mesh, row.width, row.height), row.expected);
        for (const auto simd : { MeshGradientRenderer::Simd::Baseline, MeshGradientRenderer::Simd::Avx }) {
            // Instruction sets this processor lacks are skipped, not failed.
            if (MeshGradientRenderer::supports(simd)) {
                EXPECT_EQ(MeshGradientRenderer(*row.mesh).render(row.width, row.height, simd), row.expected);
            }
        }
    }

    // The largest accepted side still renders.
    EXPECT_EQ(halfRed.render(GradientMesh::kMaxRenderSide, 1).size(), std::size_t { GradientMesh::kMaxRenderSide } * 4);
}

// The public entry and every instruction set this processor runs must all give the plain bytes.
void expectMatchesPlain(const GradientMesh& mesh, int width, int height)
{
    // The plain per-pixel path is the reference that every other path is compared against.
    const std::vector<std::uint8_t> plain = MeshGradientRenderer::renderPlain(mesh, width, height);
    EXPECT_EQ(mesh.render(width, height), plain);
    // One renderer is built per mesh and reused for each instruction set.
    const MeshGradientRenderer renderer(mesh);
    for (const auto simd : { MeshGradientRenderer::Simd::Baseline, MeshGradientRenderer::Simd::Avx }) {
        SCOPED_TRACE(simd == MeshGradientRenderer::Simd::Avx ? "avx" : "baseline");
        if (MeshGradientRenderer::supports(simd)) {
            EXPECT_EQ(renderer.render(width, height, simd), plain);
        }
    }
}

// The precomputing renderer must give exactly the bytes of the plain per-pixel path.
TEST(MeshGradientRenderer, MatchesPlainPathOnRandomMeshes)
{
    // A fixed seed makes every round, and any failure, repeat exactly.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    // Free points may fall outside the unit square, and colour channels outside 0 to 1, so the
    // clamping paths are exercised. Alpha stays within 0 to 1.
    std::uniform_real_distribution<double> wide(-0.3, 1.3);
    std::uniform_real_distribution<double> channel(-0.2, 1.2);
    // Grids run from 2 x 2 to 6 x 6, and images from 1 to 37 pixels a side.
    std::uniform_int_distribution<int> cellsOf(1, 5);
    std::uniform_int_distribution<int> sideOf(1, 37);

    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Colours are drawn in point order, so a round depends only on the seed and the round
        // number.
        GradientMesh mesh = GradientMesh::even(cellsOf(random), [&](Point) {
            return RGBA { channel(random), channel(random), channel(random), unit(random) };
        });
        // Moves through the editor's rules for most rounds; free placement (folded and crossed
        // cells, points outside the square) for the rest.
        const bool free = round % 3 == 2;
        for (std::size_t k = 0; k < mesh.points.size(); ++k) {
            if (free)
                mesh.points[k] = { wide(random), wide(random) };
            else
                mesh.move(static_cast<std::int64_t>(k), { unit(random), unit(random) });
        }
        const int width = sideOf(random);
        const int height = sideOf(random);
        expectMatchesPlain(mesh, width, height);
    }
    // Every built-in gradient with a mesh fill is also checked at 96 x 54.
    for (const NamedGradient& entry : BuiltInGradients::all()) {
        if (!entry.fill.mesh)
            continue;
        SCOPED_TRACE(entry.name);
        expectMatchesPlain(*entry.fill.mesh, 96, 54);
    }
}

// Wider inputs than above: grids that are not square, sizes that do not divide evenly or are
// one pixel thin, cells folded or lying far outside the square, parallelogram cells (where the
// inverse mapping is linear) and colours outside 0...1.
TEST(MeshGradientRenderer, MatchesPlainPathOnUnusualMeshesAndSizes)
{
    std::mt19937 random(771);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> far(-1.5, 2.5);
    std::uniform_real_distribution<double> channel(-0.5, 1.5);
    std::uniform_int_distribution<int> sideOf(2, 7);

    // Placement 0 keeps the regular grid. Placement 1 jitters each point by under a third of a
    // cell spacing. Placement 2 scatters points over -1.5 to 2.5. Placement 3 applies one affine
    // map, so every cell is a parallelogram. All four colour channels, alpha included, may fall
    // outside 0 to 1.
    const auto randomMesh = [&](int columns, int rows, int placement) {
        GradientMesh mesh { columns, rows, {}, {} };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // sideOf starts at 2, so columns - 1 and rows - 1 are never zero.
                const Point regular { static_cast<double>(c) / (columns - 1), static_cast<double>(r) / (rows - 1) };
                Point p = regular;
                if (placement == 1) // jittered but mostly unfolded
                    p = { regular.x + (unit(random) - 0.5) * 0.6 / columns,
                        regular.y + (unit(random) - 0.5) * 0.6 / rows };
                else if (placement == 2) // anywhere: folded, crossed, outside
                    p = { far(random), far(random) };
                else if (placement == 3) // a sheared parallelogram grid reaching past the square
                    p = { regular.x * 1.3 - 0.2 + regular.y * 0.4, regular.y * 0.9 + regular.x * 0.3 - 0.1 };
                mesh.points.push_back(p);
                mesh.colors.push_back({ channel(random), channel(random), channel(random), channel(random) });
            }
        }
        return mesh;
    };
    struct Size {
        int width, height;
    };
    // The sizes include single pixels, strips one to three pixels thin and sides that do not
    // divide evenly.
    const std::vector<Size> sizes
        = { { 1, 1 }, { 3, 500 }, { 500, 3 }, { 383, 217 }, { 1, 64 }, { 64, 1 }, { 97, 61 }, { 2, 2 } };
    int round = 0;
    for (const Size& size : sizes) {
        // That makes 8 sizes x 4 placements x 3 repeats, or 96 meshes; round counts them for the
        // trace.
        for (int placement = 0; placement < 4; ++placement) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                SCOPED_TRACE(testing::Message() << "round " << round++ << " size " << size.width << "x" << size.height
                                                << " placement " << placement);
                const GradientMesh mesh = randomMesh(sideOf(random), sideOf(random), placement);
                expectMatchesPlain(mesh, size.width, size.height);
            }
        }
    }

    // The largest grid, moved through the editor's rules, and one hand-folded cell per mesh.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(testing::Message() << "largest " << k);
        // Each point of the largest accepted grid is moved through the editor's rules. Then one
        // point, 17 + k, is set directly, which folds the cells around it.
        GradientMesh mesh = GradientMesh::even(GradientMesh::kMaxCells, [&](Point) {
            return RGBA { channel(random), channel(random), channel(random), unit(random) };
        });
        for (std::size_t p = 0; p < mesh.points.size(); ++p)
            mesh.move(static_cast<std::int64_t>(p), { unit(random), unit(random) });
        mesh.points[static_cast<std::size_t>(17 + k)] = { unit(random), unit(random) };
        expectMatchesPlain(mesh, 131, 77);
    }

    // Built-in meshes at the sizes backgrounds are drawn at and at odd ones.
    for (const NamedGradient& entry : BuiltInGradients::all()) {
        if (!entry.fill.mesh)
            continue;
        SCOPED_TRACE(entry.name);
        for (const Size& size : { Size { 384, 216 }, Size { 217, 383 }, Size { 1, 1 }, Size { 5, 300 } }) {
            expectMatchesPlain(*entry.fill.mesh, size.width, size.height);
        }
    }
}

// Cells whose corners coincide, lie on one line or cross over, with points on pixel centres so
// that the inverse mapping meets its divisions by (almost) zero exactly where pixels sample.
TEST(MeshGradientRenderer, MatchesPlainPathOnDegenerateCells)
{
    // Runs 400 rounds. The kind cycles with round % kindCount, so each kind of degeneracy gets 80
    // rounds.
    std::mt19937 random(90210);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> channel(-0.2, 1.2);
    std::uniform_int_distribution<int> sideOf(2, 6);
    std::uniform_int_distribution<int> pixelsOf(1, 48);

    enum Kind { coincidentPair, collapsedEdge, collapsedCell, bowtie, collinear, kindCount };
    const char* const kindNames[] = { "coincident_pair", "collapsed_edge", "collapsed_cell", "bowtie", "collinear" };
    for (int round = 0; round < 400; ++round) {
        const int columns = sideOf(random);
        const int rows = sideOf(random);
        const int width = pixelsOf(random);
        const int height = pixelsOf(random);
        const Kind kind = static_cast<Kind>(round % kindCount);
        SCOPED_TRACE(testing::Message() << "round " << round << " " << kindNames[kind] << " " << columns << "x" << rows
                                        << " grid at " << width << "x" << height);
        // Half the rounds put every point on a pixel centre, the rest anywhere near the square.
        const bool onCentres = round % 2 == 0;
        // somewhere() either snaps to a pixel centre of this round's image or picks a spot within
        // 0.1 of the square.
        const auto somewhere = [&] {
            if (!onCentres)
                return Point { unit(random) * 1.2 - 0.1, unit(random) * 1.2 - 0.1 };
            // The pixel centre is (floor(unit x n) + 0.5) / n; for n = 4 that gives 0.125, 0.375,
            // 0.625 or 0.875.
            return Point { (std::floor(unit(random) * width) + 0.5) / width,
                (std::floor(unit(random) * height) + 0.5) / height };
        };
        GradientMesh mesh { columns, rows, {}, {} };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                // In rounds off centres, the grid starts regular, and only the corners made
                // degenerate below move elsewhere.
                mesh.points.push_back(onCentres
                        ? somewhere()
                        : Point { static_cast<double>(c) / (columns - 1), static_cast<double>(r) / (rows - 1) });
                mesh.colors.push_back({ channel(random), channel(random), channel(random), unit(random) });
            }
        }
        // One or two cells made degenerate.
        for (int n = 0; n < 1 + round % 2; ++n) {
            // i and t pick a cell's top-left point; their ranges stop one short so that i + 1 and
            // t + 1 stay inside the grid.
            const auto i = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, columns - 2)(random));
            const auto t = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, rows - 2)(random));
            const auto cols = static_cast<std::size_t>(columns);
            // The corners are top-left, top-right, bottom-left and bottom-right, in that order.
            Point* corner[4] = { &mesh.points[t * cols + i], &mesh.points[t * cols + i + 1],
                &mesh.points[(t + 1) * cols + i], &mesh.points[(t + 1) * cols + i + 1] };
            const int a = std::uniform_int_distribution<int>(0, 3)(random);
            // b adds 1 to 3 modulo 4, so it always names a corner other than a.
            const int b = (a + std::uniform_int_distribution<int>(1, 3)(random)) % 4;
            switch (kind) {
            case coincidentPair:
                *corner[b] = *corner[a];
                break;
            case collapsedEdge: {
                // Top, bottom, left or right edge down to one point.
                const int edges[4][2] = { { 0, 1 }, { 2, 3 }, { 0, 2 }, { 1, 3 } };
                const int* edge = edges[a];
                *corner[edge[0]] = *corner[edge[1]] = somewhere();
                break;
            }
            case collapsedCell: {
                const Point p = somewhere();
                for (Point* c : corner)
                    *c = p;
                break;
            }
            case bowtie:
                // Swapping top-right and bottom-right makes two edges cross.
                std::swap(*corner[1], *corner[3]);
                break;
            case collinear: {
                const Point from = somewhere();
                const Point to = somewhere();
                for (Point* c : corner) {
                    // floor(unit x 4) is 0 to 3, so f is 0, 1/3, 2/3 or 1. Each corner lands on
                    // one of four spots along one segment, so all four are collinear and may
                    // coincide.
                    const double f = std::floor(unit(random) * 4) / 3;
                    *c = { from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f };
                }
                break;
            }
            // This case is never taken, since kind is round % kindCount.
            case kindCount:
                break;
            }
        }
        expectMatchesPlain(mesh, width, height);
        // Stops at the first failing round so one fault does not repeat through hundreds of
        // traces.
        if (HasFailure())
            return;
    }

    // Hand-made cells: a bottom edge collapsed onto a pixel centre, and every point in one place.
    const std::vector<RGBA> four = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 1, 1 } };
    expectMatchesPlain(GradientMesh { 2, 2, { { 0.1, 0 }, { 0.9, 0.05 }, { 0.3, 0.7 }, { 0.3, 0.7 } }, four }, 10, 10);
    expectMatchesPlain(
        GradientMesh { 2, 2, { { 0.25, 0.25 }, { 0.25, 0.25 }, { 0.25, 0.25 }, { 0.25, 0.25 } }, four }, 4, 4);
    // Top-right and bottom-left coincide at (1, 1), and the other two corners at (0, 0), so the
    // whole cell lies on the diagonal.
    expectMatchesPlain(GradientMesh { 2, 2, { { 0, 0 }, { 1, 1 }, { 1, 1 }, { 0, 0 } }, four }, 8, 8);
}

TEST(GradientMeshJson, WritesInOrderAndReadsWithoutCheckingCounts)
{
    const GradientMesh mesh { 2, 1, { { 0.25, 1 } }, { { 1, 0.5, 0, 1 } } };
    // The text has no spaces and keeps the key order columns, rows, points, colors.
    EXPECT_EQ(json::write(mesh.toJson()),
        R"({"columns":2,"rows":1,"points":[{"x":0.25,"y":1}],"colors":[{"r":1,"g":0.5,"b":0,"a":1}]})");
    // A 2 x 1 mesh with only one point reads back equal, so fromJson checks field types, not
    // counts.
    EXPECT_EQ(GradientMesh::fromJson(json::Json::parse(json::write(mesh.toJson()))), mesh);
    const GradientMesh big = GradientMesh::even(3, [](Point p) { return RGBA { p.x, p.y, 0.125, 1 }; });
    // The values 1/3 and 2/3 must survive writing and parsing exactly for this equality to hold.
    EXPECT_EQ(GradientMesh::fromJson(json::Json::parse(json::write(big.toJson()))), big);

    // The inputs are missing colors, a side written as a string, a point without y, and colors as
    // an object instead of an array. Each must raise DecodeError.
    for (const char* bad :
        { R"({"columns":2,"rows":2,"points":[]})", R"({"columns":"2","rows":2,"points":[],"colors":[]})",
            R"({"columns":2,"rows":2,"points":[{"x":0}],"colors":[]})",
            R"({"columns":2,"rows":2,"points":[],"colors":{}})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(GradientMesh::fromJson(json::Json::parse(bad)), json::DecodeError);
    }
}

TEST(GradientMeshJson, SidesBeyondThirtyTwoBitsReadAndWriteBackUnchanged)
{
    // Sides are stored unchecked: a huge one makes the mesh inconsistent, not the file unreadable.
    for (const char* text : { R"({"columns":4294967296,"rows":2,"points":[],"colors":[]})",
             R"({"columns":2,"rows":-9223372036854775808,"points":[],"colors":[]})",
             R"({"columns":9223372036854775807,"rows":4294967298,"points":[],"colors":[]})" }) {
        SCOPED_TRACE(text);
        const GradientMesh mesh = GradientMesh::fromJson(json::Json::parse(text));
        // Each side reads and writes back with all 64 bits, including the most negative and most
        // positive 64-bit values.
        EXPECT_EQ(json::write(mesh.toJson()), text);
        EXPECT_FALSE(mesh.isConsistent());
        // An inconsistent mesh still renders the full 3 x 2 x 4 bytes through the fallback colour.
        EXPECT_EQ(mesh.render(3, 2).size(), 3u * 2u * 4u);
    }
    // Two more than a 32-bit wrap-around away from a sound 3 x 3 grid is still no grid.
    GradientMesh wrapped = GradientMesh::even(2, [](Point) { return RGBA { 1, 0, 0, 1 }; });
    // Columns becomes 3 + 2^32, whose low 32 bits are 3, matching the 3 x 3 point count. Only a
    // check of the full width can reject it.
    wrapped.columns += std::int64_t { 1 } << 32;
    EXPECT_FALSE(wrapped.isConsistent());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
