/*
 * Checks GradientFill's behaviour through table-driven gtest cases: even stop spacing, the linear
 * and radial builders, stable clamped stop sorting, colour lookup by offset and by unit-square
 * point, geometry for a rectangle, mesh seeding and presets, and JSON encoding and decoding. Most
 * tests build a Row table and loop over it under SCOPED_TRACE, so a failure names its row. Colour
 * checks go through expectColorNear, which compares each channel separately, alpha included. No
 * test depends on another, since every fill is built locally from the shared opaque colour
 * constants.
 */
#include "core/background/GradientFill.h"

#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Opaque primary and grey-scale colours shared by the tables; each channel is a double in 0 to 1,
// with alpha last.
const RGBA kRed { 1, 0, 0, 1 };
const RGBA kGreen { 0, 1, 0, 1 };
const RGBA kBlue { 0, 0, 1, 1 };
const RGBA kBlack { 0, 0, 0, 1 };
const RGBA kWhite { 1, 1, 1, 1 };

// Compares all four channels one by one, so a wrong alpha fails just like a wrong hue. The default
// 1e-12 suits exact arithmetic, and callers loosen it for blended results.
void expectColorNear(const RGBA& actual, const RGBA& expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// Point checks use 1e-9 because the endpoints and radii come from trigonometry and square roots.
void expectPointNear(Point actual, Point expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(GradientFill, EvenStops)
{
    struct Row {
        const char* name;
        std::vector<RGBA> colors;
        std::vector<GradientFill::Stop> expected;
    };
    // Stop i lands at i / (n - 1), and a lone colour sits at 0 instead of dividing by zero. With
    // four colours the step is 1/3, and the last stop must be exactly 1, not 3 × (1/3).
    const std::vector<Row> rows = {
        { "none", {}, {} },
        { "one_sits_at_start", { kRed }, { { kRed, 0 } } },
        { "two_at_ends", { kRed, kBlue }, { { kRed, 0 }, { kBlue, 1 } } },
        { "three_at_halves", { kRed, kGreen, kBlue }, { { kRed, 0 }, { kGreen, 0.5 }, { kBlue, 1 } } },
        { "four_last_exactly_one", { kRed, kGreen, kBlue, kWhite },
            { { kRed, 0 }, { kGreen, 1.0 / 3 }, { kBlue, 2.0 / 3 }, { kWhite, 1 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GradientFill::evenStops(row.colors), row.expected);
    }
}

TEST(GradientFill, ConvenienceBuilders)
{
    // The linear builder puts stops evenly and sets the centre to (0.5, 0.5). The radial builder
    // keeps the given centre and sets the angle to 45, so both fields stay filled in whatever the
    // kind.
    const GradientFill linear = GradientFill::linear({ kRed, kBlue }, 30);
    EXPECT_EQ(linear,
        (GradientFill { GradientFill::Kind::linear, { { kRed, 0 }, { kBlue, 1 } }, 30, { 0.5, 0.5 }, std::nullopt }));
    const GradientFill radial = GradientFill::radial({ kRed, kGreen, kBlue }, { 0.2, 0.8 });
    EXPECT_EQ(radial,
        (GradientFill { GradientFill::Kind::radial, { { kRed, 0 }, { kGreen, 0.5 }, { kBlue, 1 } }, 45, { 0.2, 0.8 },
            std::nullopt }));
}

TEST(GradientFill, SortedStopsClampAndKeepStoredOrderOnTies)
{
    const RGBA a { 0.1, 0, 0, 1 };
    const RGBA b { 0.2, 0, 0, 1 };
    const RGBA c { 0.3, 0, 0, 1 };
    // An empty colour list still gives a usable fill whose stops can then be replaced directly.
    GradientFill fill = GradientFill::linear({}, 0);
    fill.stops = { { a, 1.0 }, { b, -0.5 }, { c, 1.7 } };
    // -0.5 is clamped to 0 and 1.7 to 1, so a and c tie at 1. They keep their stored order, giving
    // b, a, c.
    EXPECT_EQ(fill.sortedStops(), (std::vector<GradientFill::Stop> { { b, 0 }, { a, 1 }, { c, 1 } }));
    // Stored values are not touched.
    EXPECT_EQ(fill.stops[2].location, 1.7);

    // Two ties at two locations: within each location the stored order stays, so b stays before
    // white and a stays before c.
    fill.stops = { { a, 0.5 }, { b, 0.2 }, { c, 0.5 }, { kWhite, 0.2 } };
    EXPECT_EQ(
        fill.sortedStops(), (std::vector<GradientFill::Stop> { { b, 0.2 }, { kWhite, 0.2 }, { a, 0.5 }, { c, 0.5 } }));

    // Enough tied stops that an unstable sort would reorder them: each colour records its
    // stored position, so sorted stops of one location must have rising reds.
    fill.stops.clear();
    for (int i = 0; i < 64; ++i)
        fill.stops.push_back({ RGBA { i / 64.0, 0, 0, 1 }, static_cast<double>((i * 7) % 3) / 2 });
    const std::vector<GradientFill::Stop> sorted = fill.sortedStops();
    ASSERT_EQ(sorted.size(), 64u);
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        ASSERT_LE(sorted[i - 1].location, sorted[i].location) << i;
        if (sorted[i - 1].location == sorted[i].location) {
            EXPECT_LT(sorted[i - 1].color.r, sorted[i].color.r) << i;
        }
    }
}

TEST(GradientFill, ColorAtOffset)
{
    const RGBA a { 1, 0, 0, 1 };
    const RGBA b { 0, 0, 1, 0.5 };
    // The two-stop fill has a translucent end, so blends test alpha too.
    const GradientFill twoStops { GradientFill::Kind::linear, { { a, 0 }, { b, 1 } }, 0, { 0.5, 0.5 }, std::nullopt };
    // The stops are stored out of order to show that lookup uses sorted stops, not stored ones.
    const GradientFill unsorted { GradientFill::Kind::linear, { { b, 0.75 }, { a, 0.25 } }, 0, { 0.5, 0.5 },
        std::nullopt };
    const RGBA tieA { 0.2, 0.2, 0.2, 1 };
    const RGBA tieB { 0.8, 0.8, 0.8, 1 };
    // Two stops share location 0.5 to make a hard edge between tieA and tieB.
    const GradientFill hardEdge { GradientFill::Kind::linear,
        { { kBlack, 0 }, { tieA, 0.5 }, { tieB, 0.5 }, { kWhite, 1 } }, 0, { 0.5, 0.5 }, std::nullopt };
    const GradientFill empty { GradientFill::Kind::linear, {}, 0, { 0.5, 0.5 }, std::nullopt };
    const GradientFill single { GradientFill::Kind::radial, { { kGreen, 0.3 } }, 0, { 0.5, 0.5 }, std::nullopt };

    struct Row {
        const char* name;
        const GradientFill* fill;
        double offset;
        RGBA expected;
    };
    // Offsets outside the stop range clamp to the end colours. With no stops the result is opaque
    // black, and one stop colours every offset. The blend is straight, not premultiplied: at 0.25
    // between a and b, alpha is 0.75 × 1 + 0.25 × 0.5 = 0.875. Sorted, unsorted has a at 0.25 and
    // b at 0.75, so offset 0.5 is their midpoint. At the tie itself the first tied stop wins. Just
    // past the tie, lookup switches to the second.
    const std::vector<Row> rows = {
        { "no_stops_black_low", &empty, -1, kBlack },
        { "no_stops_black_mid", &empty, 0.5, kBlack },
        { "single_stop_everywhere_below", &single, 0, kGreen },
        { "single_stop_everywhere_above", &single, 0.9, kGreen },
        { "start", &twoStops, 0, a },
        { "before_start", &twoStops, -3, a },
        { "past_end", &twoStops, 7, b },
        { "straight_blend_alpha_included", &twoStops, 0.25, { 0.75, 0, 0.25, 0.875 } },
        { "unsorted_before_first_sorted", &unsorted, 0.1, a },
        { "unsorted_middle", &unsorted, 0.5, { 0.5, 0, 0.5, 0.75 } },
        { "unsorted_after_last", &unsorted, 0.9, b },
        { "tie_at_location_gives_first", &hardEdge, 0.5, tieA },
        { "tie_below_blends_to_first", &hardEdge, 0.25, { 0.1, 0.1, 0.1, 1 } },
        { "tie_above_blends_from_second", &hardEdge, 0.75, { 0.9, 0.9, 0.9, 1 } },
        { "just_above_tie_is_second", &hardEdge, 0.5000001, tieB },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectColorNear(row.fill->color(row.offset), row.expected, 1e-6);
    }
}

TEST(GradientFill, LinearEndpoints)
{
    struct Row {
        const char* name;
        Rect rect;
        double angle;
        Point start;
        Point end;
    };
    // Angle 0 runs left to right through the vertical centre, and 90 runs top to bottom, so y
    // grows downward. The line passes through the rect centre, and its half-length is the corners'
    // projection onto the direction. For 200 × 100 at 45°: (100 + 50) / √2 ≈ 106.07, so start =
    // (100, 50) − 106.07 × (0.7071, 0.7071) = (25, −25).
    const std::vector<Row> rows = {
        { "angle_0_wide", { 0, 0, 200, 100 }, 0, { 0, 50 }, { 200, 50 } },
        { "angle_90_wide", { 0, 0, 200, 100 }, 90, { 100, 0 }, { 100, 100 } },
        { "angle_45_square", { 0, 0, 100, 100 }, 45, { 0, 0 }, { 100, 100 } },
        { "angle_180_reverses", { 0, 0, 200, 100 }, 180, { 200, 50 }, { 0, 50 } },
        { "angle_270_upwards", { 0, 0, 200, 100 }, 270, { 100, 100 }, { 100, 0 } },
        { "offset_rect", { 10, 20, 40, 40 }, 0, { 10, 40 }, { 50, 40 } },
        { "angle_45_wide_projects_corners", { 0, 0, 200, 100 }, 45, { 25, -25 }, { 175, 125 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GradientFill fill = GradientFill::linear({ kRed, kBlue }, row.angle);
        const auto [start, end] = fill.linearEndpoints(row.rect);
        expectPointNear(start, row.start);
        expectPointNear(end, row.end);
    }
}

TEST(GradientFill, RadialGeometry)
{
    struct Row {
        const char* name;
        Rect rect;
        Point center;
        Point expectedCenter;
        double radius;
    };
    // The centre is the rect origin plus the unit centre times the size. The radius reaches the
    // farthest corner. For (10, 10, 200, 100) at (0.5, 1) the centre is (110, 110), and the top
    // corners are hypot(100, 100) away. A centre outside the rect, such as (20, 5), still measures
    // to its farthest corner, (0, 0).
    const std::vector<Row> rows = {
        { "centred_square", { 0, 0, 100, 100 }, { 0.5, 0.5 }, { 50, 50 }, 50 * std::sqrt(2.0) },
        { "corner_reaches_opposite", { 0, 0, 100, 100 }, { 0, 0 }, { 0, 0 }, 100 * std::sqrt(2.0) },
        { "bottom_edge_wide", { 10, 10, 200, 100 }, { 0.5, 1 }, { 110, 110 }, std::hypot(100.0, 100.0) },
        { "outside_centre", { 0, 0, 10, 10 }, { 2, 0.5 }, { 20, 5 }, std::hypot(20.0, 5.0) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [centre, radius] = GradientFill::radial({ kRed, kBlue }, row.center).radialGeometry(row.rect);
        expectPointNear(centre, row.expectedCenter);
        EXPECT_NEAR(radius, row.radius, 1e-9);
    }
}

TEST(GradientFill, ColorAtPoint)
{
    // Points given to color() are in the unit square, not in pixels.
    const GradientFill horizontal = GradientFill::linear({ kBlack, kWhite }, 0);
    const GradientFill vertical = GradientFill::linear({ kBlack, kWhite }, 90);
    // A radial centre at the corner (0, 0) gives a radius of √2. So (0.5, 0.5), at distance √0.5,
    // maps to offset 0.5.
    const GradientFill radial = GradientFill::radial({ kBlack, kWhite }, { 0, 0 });
    // A mesh-kind fill with no mesh still has colours, taken from its stops.
    const GradientFill meshless { GradientFill::Kind::mesh, { { kBlack, 0 }, { kWhite, 1 } }, 0, { 0.5, 0.5 },
        std::nullopt };
    GradientFill withMesh = meshless;
    // The one-cell even mesh has 2 × 2 points, each coloured by its own grid position (r = x, g =
    // y).
    withMesh.mesh = GradientMesh::even(1, [](Point p) { return RGBA { p.x, p.y, 0, 1 }; });
    // Moving points must not matter: a mesh fill takes the position as grid parameters.
    withMesh.mesh->points[1] = { 0.9, 0.2 };

    const double half = 0.5;
    struct Row {
        const char* name;
        const GradientFill* fill;
        Point p;
        RGBA expected;
    };
    // Worked mesh value at t = 0.25: 0.125 + 0.09375 − 0.015625 = 0.203125. At t = 0.75: 0.375 +
    // 0.84375 − 0.421875 = 0.796875.
    const std::vector<Row> rows = {
        { "linear_left_edge", &horizontal, { 0, 0.3 }, kBlack },
        { "linear_middle", &horizontal, { 0.5, 0.9 }, { half, half, half, 1 } },
        { "linear_right_edge", &horizontal, { 1, 0 }, kWhite },
        { "vertical_quarter", &vertical, { 0.8, 0.25 }, { 0.25, 0.25, 0.25, 1 } },
        { "radial_centre", &radial, { 0, 0 }, kBlack },
        { "radial_far_corner", &radial, { 1, 1 }, kWhite },
        { "radial_half_way", &radial, { 0.5, 0.5 }, { half, half, half, 1 } },
        { "mesh_without_mesh_seeds_from_stops", &meshless, { 0.5, 0.2 }, { half, half, half, 1 } },
        // Catmull-Rom between repeated edge colours eases: p1 + (p2 - p1)(t/2 + 3t^2/2 - t^3).
        { "mesh_uses_grid_parameters_directly", &withMesh, { 0.25, 0.75 }, { 0.203125, 0.796875, 0, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectColorNear(row.fill->color(row.p), row.expected, 1e-9);
    }
}

TEST(GradientFill, MeshSeed)
{
    struct Row {
        const char* name;
        GradientFill fill;
        int cells;
        std::vector<RGBA> expected;
    };
    // A 2-cell mesh has 3 × 3 points. Moving point 4, the centre, changes only its position, which
    // seeding ignores.
    GradientFill resample { GradientFill::Kind::mesh, {}, 0, { 0.5, 0.5 }, std::nullopt };
    resample.mesh = GradientMesh::even(2, [](Point p) { return RGBA { p.x, p.y, 1, 1 }; });
    resample.mesh->move(4, { 0.9, 0.9 }); // old positions are dropped
    // Seeded colours are row-major over a (cells + 1) square grid. Angle 0 varies along columns,
    // giving black, white, black, white, and 90 varies along rows. From a radial corner, the
    // points at distance 1 of a √2 radius sit at offset 1/√2. The resampled mesh reads its old
    // colours at grid parameters, so the moved centre has no effect.
    const std::vector<Row> rows = {
        { "linear_angle_0_one_cell", GradientFill::linear({ kBlack, kWhite }, 0), 1,
            { kBlack, kWhite, kBlack, kWhite } },
        { "zero_cells_counts_as_one", GradientFill::linear({ kBlack, kWhite }, 90), 0,
            { kBlack, kBlack, kWhite, kWhite } },
        { "radial_from_corner", GradientFill::radial({ kBlack, kWhite }, { 0, 0 }), 1,
            { kBlack, { 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 1 },
                { 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 1 }, kWhite } },
        { "mesh_without_mesh_uses_linear_of_stops",
            GradientFill { GradientFill::Kind::mesh, { { kBlack, 0 }, { kWhite, 1 } }, 0, { 0.5, 0.5 }, std::nullopt },
            1, { kBlack, kWhite, kBlack, kWhite } },
        { "existing_mesh_resampled", resample, 1, { { 0, 0, 1, 1 }, { 1, 0, 1, 1 }, { 0, 1, 1, 1 }, { 1, 1, 1, 1 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy taken beforehand shows that meshSeed leaves the fill unchanged.
        const GradientFill before = row.fill;
        const GradientMesh seeded = row.fill.meshSeed(row.cells);
        EXPECT_EQ(row.fill, before);
        ASSERT_EQ(seeded.colors.size(), row.expected.size());
        // Every seeded mesh is square, whatever its kind or input.
        EXPECT_EQ(seeded.columns, seeded.rows);
        for (std::size_t k = 0; k < row.expected.size(); ++k) {
            SCOPED_TRACE(k);
            expectColorNear(seeded.colors[k], row.expected[k], 1e-9);
        }
    }
    // Resampling a 3 x 3 mesh at 4 cells lands its old grid colours on every other point.
    const GradientMesh finer = resample.meshSeed(4);
    ASSERT_EQ(finer.colors.size(), 25u);
    expectColorNear(finer.colors[12], resample.mesh->colors[4]);
    expectColorNear(finer.colors[24], resample.mesh->colors[8]);
}

TEST(GradientFill, MeshFill)
{
    // Colours come as 0xRRGGBB integers. A 2-cell preset needs 9 colours, and those not given
    // become black.
    const GradientFill fill = GradientFill::meshFill(2, { 0xFF0000 }, {});
    ASSERT_TRUE(fill.mesh.has_value());
    EXPECT_EQ(fill.kind, GradientFill::Kind::mesh);
    EXPECT_EQ(fill.mesh->points.size(), 9u);
    EXPECT_EQ(fill.mesh->colors[0], kRed);
    for (std::size_t k = 1; k < 9; ++k)
        EXPECT_EQ(fill.mesh->colors[k], kBlack) << k;
    // The preset's stops run from the first mesh colour to the last, so the fill still has a
    // sensible linear fallback.
    EXPECT_EQ(fill.stops, (std::vector<GradientFill::Stop> { { kRed, 0 }, { kBlack, 1 } }));
    EXPECT_EQ(fill.angle, 45);
    EXPECT_EQ(fill.center, (Point { 0.5, 0.5 }));

    // Extra colours are ignored, moves keep their margins and bad indices are skipped.
    std::vector<std::uint32_t> many(12, 0x336699);
    // Index 8 is the last grid colour. Entries 9 to 11 go unused, and the stops' end colour
    // follows index 8.
    many[8] = 0x00FF00;
    const GradientFill moved
        = GradientFill::meshFill(2, many, { { 4, 0.99, 0.0 }, { -1, 0.2, 0.2 }, { 9, 0.2, 0.2 }, { 1, 0.3, 0.7 } });
    EXPECT_EQ(moved.mesh->colors.size(), 9u);
    EXPECT_EQ(moved.mesh->colors[8], kGreen);
    EXPECT_EQ(moved.stops.back().color, kGreen);
    EXPECT_NEAR(moved.mesh->points[4].x, 0.98, 1e-12);
    EXPECT_NEAR(moved.mesh->points[4].y, 0.02, 1e-12);
    EXPECT_EQ(moved.mesh->points[1], (Point { 0.3, 0 }));
}

TEST(GradientFillJson, WritesKeysInOrderAndLeavesOutAbsentMesh)
{
    const GradientFill fill = GradientFill::linear({ RGBA { 1, 0.5, 0, 1 }, RGBA { 0, 0, 1, 0.25 } }, 45);
    // Keys come out in the fixed order kind, stops, angle, center, and whole numbers print without
    // a decimal point. No mesh key is written when the mesh is absent.
    EXPECT_EQ(json::write(fill.toJson()),
        R"({"kind":"linear","stops":[{"color":{"r":1,"g":0.5,"b":0,"a":1},"location":0},)"
        R"({"color":{"r":0,"g":0,"b":1,"a":0.25},"location":1}],"angle":45,"center":{"x":0.5,"y":0.5}})");

    // A mesh is written after center, with columns, rows, then points and colors in row-major
    // order.
    GradientFill meshFill { GradientFill::Kind::mesh, {}, 12.5, { 0.25, 1 }, std::nullopt };
    meshFill.mesh = GradientMesh { 2, 2, { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } }, { kRed, kGreen, kBlue, kWhite } };
    EXPECT_EQ(json::write(meshFill.toJson()),
        R"({"kind":"mesh","stops":[],"angle":12.5,"center":{"x":0.25,"y":1},"mesh":{"columns":2,"rows":2,)"
        R"("points":[{"x":0,"y":0},{"x":1,"y":0},{"x":0,"y":1},{"x":1,"y":1}],)"
        R"("colors":[{"r":1,"g":0,"b":0,"a":1},{"r":0,"g":1,"b":0,"a":1},{"r":0,"g":0,"b":1,"a":1},)"
        R"({"r":1,"g":1,"b":1,"a":1}]}})");
}

TEST(GradientFillJson, RoundTrips)
{
    // Out-of-range stop locations such as 1.7 and −0.5 must survive a round trip unclamped. A mesh
    // whose sizes disagree with its point list must too.
    GradientFill odd { GradientFill::Kind::radial, { { RGBA { 0.1, 0.2, 0.3, 0.4 }, 1.7 }, { kRed, -0.5 } }, 33.3,
        { 0.7, 0.3 }, std::nullopt };
    // A fill keeps fields its kind does not use, including a mesh.
    odd.mesh = GradientMesh { 3, 1, { { 0, 0 } }, {} };
    const std::vector<std::pair<const char*, GradientFill>> rows = {
        { "linear", GradientFill::linear({ kRed, kGreen, kBlue }, 60) },
        { "radial_with_unused_mesh_and_wild_stops", odd },
        { "mesh_preset", GradientFill::meshFill(3, { 0x123456, 0xABCDEF }, { { 5, 0.3, 0.38 } }) },
        { "no_stops", GradientFill::linear({}, 0) },
    };
    for (const auto& [name, fill] : rows) {
        SCOPED_TRACE(name);
        const std::string text = json::write(fill.toJson());
        // Equality after write then parse means no field is lost or reordered for any kind.
        EXPECT_EQ(GradientFill::fromJson(json::Json::parse(text)), fill);
    }
}

TEST(GradientFillJson, Decoding)
{
    struct Row {
        const char* name;
        const char* text;
        bool succeeds;
    };
    // kind, stops, angle and center are required, and unknown keys are ignored. kind must match a
    // raw value exactly, including case. A null mesh counts as absent. The decoder does not check
    // a mesh's columns × rows against its point count, but it does require integer columns, a
    // colors array and an object. Numbers given as text are rejected, and so is a colour without
    // alpha.
    const std::vector<Row> rows = {
        { "minimal", R"({"kind":"linear","stops":[],"angle":0,"center":{"x":0.5,"y":0.5}})", true },
        { "unknown_keys_ignored", R"({"kind":"radial","stops":[],"angle":0,"center":{"x":0,"y":0},"extra":[1]})",
            true },
        { "null_mesh_is_absent", R"({"kind":"mesh","stops":[],"angle":0,"center":{"x":0,"y":0},"mesh":null})", true },
        { "mismatched_mesh_decodes",
            R"({"kind":"mesh","stops":[],"angle":0,"center":{"x":0,"y":0},"mesh":{"columns":5,"rows":2,"points":[{"x":0,"y":0}],"colors":[]}})",
            true },
        { "unknown_kind", R"({"kind":"conic","stops":[],"angle":0,"center":{"x":0.5,"y":0.5}})", false },
        { "kind_wrong_case", R"({"kind":"Linear","stops":[],"angle":0,"center":{"x":0.5,"y":0.5}})", false },
        { "missing_kind", R"({"stops":[],"angle":0,"center":{"x":0.5,"y":0.5}})", false },
        { "missing_stops", R"({"kind":"linear","angle":0,"center":{"x":0.5,"y":0.5}})", false },
        { "missing_angle", R"({"kind":"linear","stops":[],"center":{"x":0.5,"y":0.5}})", false },
        { "missing_center", R"({"kind":"linear","stops":[],"angle":0})", false },
        { "angle_as_text", R"({"kind":"linear","stops":[],"angle":"45","center":{"x":0.5,"y":0.5}})", false },
        { "stops_not_array", R"({"kind":"linear","stops":{},"angle":0,"center":{"x":0.5,"y":0.5}})", false },
        { "stop_without_location",
            R"({"kind":"linear","stops":[{"color":{"r":1,"g":0,"b":0,"a":1}}],"angle":0,"center":{"x":0.5,"y":0.5}})",
            false },
        { "stop_colour_missing_alpha",
            R"({"kind":"linear","stops":[{"color":{"r":1,"g":0,"b":0},"location":0}],"angle":0,"center":{"x":0.5,"y":0.5}})",
            false },
        { "mesh_fractional_columns",
            R"({"kind":"mesh","stops":[],"angle":0,"center":{"x":0,"y":0},"mesh":{"columns":2.5,"rows":2,"points":[],"colors":[]}})",
            false },
        { "mesh_missing_colors",
            R"({"kind":"mesh","stops":[],"angle":0,"center":{"x":0,"y":0},"mesh":{"columns":2,"rows":2,"points":[]}})",
            false },
        { "mesh_wrong_type", R"({"kind":"mesh","stops":[],"angle":0,"center":{"x":0,"y":0},"mesh":[]})", false },
        { "not_an_object", R"(["linear"])", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every input must be valid JSON, so a failing row shows a GradientFill decoding error,
        // not a parse error.
        const auto parsed = json::parse(row.text);
        ASSERT_TRUE(parsed.has_value());
        if (row.succeeds)
            EXPECT_NO_THROW(GradientFill::fromJson(*parsed));
        else
            EXPECT_THROW(GradientFill::fromJson(*parsed), json::DecodeError);
    }
}

TEST(GradientFillJson, RefusesNonFiniteNumbers)
{
    // Starts from valid encoded output, then spoils one number at a time, so each rejection is
    // caused by that number alone.
    json::Json value = json::Json::parse(json::write(GradientFill::linear({ kRed }, 0).toJson()));
    for (const char* key : { "angle" }) {
        json::Json bad = value;
        bad[key] = std::nan("");
        EXPECT_THROW(GradientFill::fromJson(bad), json::DecodeError);
    }
    json::Json badStop = value;
    // Infinity in a nested stop location is rejected just like NaN at the top level.
    badStop["stops"][0]["location"] = HUGE_VAL;
    EXPECT_THROW(GradientFill::fromJson(badStop), json::DecodeError);
}

TEST(GradientFillKind, RawValues)
{
    // Raw values are the lowercase kind names that JSON uses. fromRaw matches exactly, so "MESH"
    // and the empty string give no kind.
    EXPECT_EQ(rawValue(GradientFill::Kind::linear), "linear");
    EXPECT_EQ(rawValue(GradientFill::Kind::radial), "radial");
    EXPECT_EQ(rawValue(GradientFill::Kind::mesh), "mesh");
    EXPECT_EQ(fromRaw<GradientFill::Kind>("mesh"), GradientFill::Kind::mesh);
    EXPECT_EQ(fromRaw<GradientFill::Kind>("MESH"), std::nullopt);
    EXPECT_EQ(fromRaw<GradientFill::Kind>(""), std::nullopt);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
