/*
 * Pins the contents of the built-in gradient table: 23 named entries, linear at indices 0 to 11,
 * radial at 12 to 16 and mesh from 17 on. Expected linear and radial fills are rebuilt from hex
 * colours through evenStops and compared as whole values. Mesh entries are checked colour by
 * colour and point by point against a regular grid with a few moved points. Other tests check that
 * at() clamps out-of-range indices, that indexNamed matches names exactly, and that all() hands
 * every caller the same table, even from several threads at once.
 */
#include "core/background/BuiltInGradients.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Kind = GradientFill::Kind;

// Turns hex colours into evenly spaced stops, the form the table's entries use.
std::vector<GradientFill::Stop> even(std::vector<std::uint32_t> colors)
{
    std::vector<RGBA> rgba;
    for (std::uint32_t c : colors)
        rgba.push_back(RGBA::fromHex(c));
    return GradientFill::evenStops(rgba);
}

TEST(BuiltInGradients, LinearAndRadialEntries)
{
    struct Row {
        int index;
        const char* name;
        Kind kind;
        double angle;
        Point center;
        std::vector<std::uint32_t> colors;
    };
    const std::vector<Row> rows = {
        { 0, "Dusk", Kind::linear, 45, { 0.5, 0.5 }, { 0x7F7FD5, 0x91EAE4 } },
        { 1, "Peach", Kind::linear, 45, { 0.5, 0.5 }, { 0xFFB88C, 0xDE6262 } },
        { 2, "Mint", Kind::linear, 45, { 0.5, 0.5 }, { 0xA8E063, 0x56AB2F } },
        { 3, "Ocean", Kind::linear, 45, { 0.5, 0.5 }, { 0x2193B0, 0x6DD5ED } },
        { 4, "Grape", Kind::linear, 45, { 0.5, 0.5 }, { 0xCC2B5E, 0x753A88 } },
        { 5, "Graphite", Kind::linear, 45, { 0.5, 0.5 }, { 0x434343, 0x1C1C1E } },
        { 6, "Paper", Kind::linear, 45, { 0.5, 0.5 }, { 0xF5F5F7, 0xE5E5EA } },
        { 7, "Sunset", Kind::linear, 60, { 0.5, 0.5 }, { 0xFFC371, 0xFF5F6D, 0x8E2DE2 } },
        { 8, "Aurora", Kind::linear, 30, { 0.5, 0.5 }, { 0x12C2E9, 0xC471ED, 0xF64F59 } },
        { 9, "Lavender", Kind::linear, 90, { 0.5, 0.5 }, { 0xE0C3FC, 0x8EC5FC } },
        { 10, "Citrus", Kind::linear, 120, { 0.5, 0.5 }, { 0xF6D365, 0xFDA085 } },
        { 11, "Deep sea", Kind::linear, 90, { 0.5, 0.5 }, { 0x0F2027, 0x203A43, 0x2C5364 } },
        { 12, "Spotlight", Kind::radial, 45, { 0.5, 0.35 }, { 0x48484A, 0x1C1C1E, 0x0A0A0A } },
        { 13, "Glow", Kind::radial, 45, { 0.5, 0.4 }, { 0xFFFFFF, 0xF2F2F7, 0xD8D8DE } },
        { 14, "Bloom", Kind::radial, 45, { 0.3, 0.3 }, { 0xFBC2EB, 0xA6C1EE } },
        { 15, "Nebula", Kind::radial, 45, { 0.7, 0.3 }, { 0x8E2DE2, 0x4A00E0, 0x120531 } },
        { 16, "Ember", Kind::radial, 45, { 0.5, 1 }, { 0xFF9966, 0xC0392B, 0x2C0A0A } },
    };
    const std::vector<NamedGradient>& all = BuiltInGradients::all();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NamedGradient& entry = all.at(static_cast<std::size_t>(row.index));
        EXPECT_EQ(entry.name, row.name);
        // A whole-value comparison, so linear and radial entries must carry no mesh.
        EXPECT_EQ(entry.fill, (GradientFill { row.kind, even(row.colors), row.angle, row.center, std::nullopt }));
    }
}

// All mesh entries share angle 45 and a centred point. Their plain stops are just the first and
// last mesh colours. The grid is square, side by side.
TEST(BuiltInGradients, MeshEntries)
{
    struct Row {
        int index;
        const char* name;
        int side;
        std::vector<std::uint32_t> colors;
        std::vector<std::pair<int, Point>> moved;
    };
    const std::vector<Row> rows = {
        { 17, "Iris", 3, { 0x1B1464, 0x5B2A86, 0xB33F94, 0x3A2E9A, 0x8E5CF7, 0xF06CA8, 0x6A82FB, 0xC3A6FF, 0xFFC1D9 },
            { { 4, { 0.4, 0.45 } } } },
        { 18, "Tropic", 3, { 0x00B4D8, 0x48CAE4, 0xFFD166, 0x06D6A0, 0x90E0EF, 0xFFB4A2, 0x118AB2, 0x7AE582, 0xFF8FAB },
            { { 4, { 0.55, 0.4 } } } },
        { 19, "Peach fuzz", 3,
            { 0xFFE5D9, 0xFFCAD4, 0xF4ACB7, 0xFFD6A5, 0xFFB5A7, 0xD8A7FF, 0xFFF1E6, 0xFFC09F, 0xB8C0FF },
            { { 4, { 0.45, 0.55 } } } },
        { 20, "Northern", 4,
            { 0x020617, 0x0B1D3A, 0x102A43, 0x020617, 0x05445E, 0x0FD9A3, 0x2DD4BF, 0x0B1D3A, 0x1E1B4B, 0x7C3AED,
                0x22D3EE, 0x0F172A, 0x020617, 0x1E1B4B, 0x0B1D3A, 0x020617 },
            { { 5, { 0.3, 0.38 } }, { 6, { 0.62, 0.3 } }, { 10, { 0.7, 0.62 } } } },
        { 21, "Citrine", 3,
            { 0xFFF3B0, 0xFFD60A, 0xFF9F1C, 0xFFE066, 0xFFB703, 0xFB5607, 0xFFC8DD, 0xFF8FAB, 0xE63946 },
            { { 4, { 0.6, 0.55 } } } },
        { 22, "Slate", 3, { 0xF8FAFC, 0xE2E8F0, 0xCBD5E1, 0xE0E7FF, 0xF1F5F9, 0x94A3B8, 0xC7D2FE, 0xCBD5E1, 0x64748B },
            { { 4, { 0.35, 0.4 } } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NamedGradient& entry = BuiltInGradients::all().at(static_cast<std::size_t>(row.index));
        EXPECT_EQ(entry.name, row.name);
        const GradientFill& fill = entry.fill;
        EXPECT_EQ(fill.kind, Kind::mesh);
        EXPECT_EQ(fill.angle, 45);
        EXPECT_EQ(fill.center, (Point { 0.5, 0.5 }));
        EXPECT_EQ(fill.stops, even({ row.colors.front(), row.colors.back() }));
        ASSERT_TRUE(fill.mesh.has_value());
        const GradientMesh& mesh = *fill.mesh;
        EXPECT_EQ(mesh.columns, row.side);
        EXPECT_EQ(mesh.rows, row.side);
        ASSERT_EQ(mesh.colors.size(), row.colors.size());
        for (std::size_t k = 0; k < row.colors.size(); ++k)
            EXPECT_EQ(mesh.colors[k], RGBA::fromHex(row.colors[k])) << k;
        // Grid point k sits at column k % side and row k / side, each scaled to 0..1. For side 3,
        // k = 4 gives (0.5, 0.5), the centre, which every 3x3 entry moves. For side 4, k = 5 gives
        // (1/3, 1/3).
        for (int k = 0; k < row.side * row.side; ++k) {
            SCOPED_TRACE(k);
            Point expected { static_cast<double>(k % row.side) / (row.side - 1),
                static_cast<double>(k / row.side) / (row.side - 1) };
            // A listed index replaces its grid position with the moved point.
            for (const auto& [index, to] : row.moved)
                if (index == k)
                    expected = to;
            EXPECT_EQ(mesh.points[static_cast<std::size_t>(k)], expected);
        }
    }
}

TEST(BuiltInGradients, TableShape)
{
    const std::vector<NamedGradient>& all = BuiltInGradients::all();
    // The size is asserted first, so the index ranges checked below match the table.
    ASSERT_EQ(all.size(), 23u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        names.insert(all[i].name);
        // Index 11 is the last linear entry and 16 the last radial one.
        const Kind expected = i <= 11 ? Kind::linear : (i <= 16 ? Kind::radial : Kind::mesh);
        EXPECT_EQ(all[i].fill.kind, expected) << i;
        // A mesh is present exactly on the mesh entries.
        EXPECT_EQ(all[i].fill.mesh.has_value(), expected == Kind::mesh) << i;
    }
    // All names are distinct, so a name picks out one entry.
    EXPECT_EQ(names.size(), all.size());
    // all() returns a reference to one table, so every call gives the same address.
    EXPECT_EQ(&BuiltInGradients::all(), &all); // built once, shared
}

// at() clamps the index. Anything below 0, including INT_MIN, gives the first entry, and anything
// at or past 23 gives the last.
TEST(BuiltInGradients, LookupIsLimitedToTheTable)
{
    struct Row {
        const char* name;
        int index;
        const char* expected;
    };
    const std::vector<Row> rows = {
        { "below_zero", -5, "Dusk" },
        { "first", 0, "Dusk" },
        { "sunset", 7, "Sunset" },
        { "last", 22, "Slate" },
        { "one_past", 23, "Slate" },
        { "far_past", 1000, "Slate" },
        { "most_negative", std::numeric_limits<int>::min(), "Dusk" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BuiltInGradients::at(row.index).name, row.expected);
    }
    const GradientFill& sunset = BuiltInGradients::at(7).fill;
    EXPECT_EQ(sunset.angle, 60);
    EXPECT_EQ(sunset.stops, even({ 0xFFC371, 0xFF5F6D, 0x8E2DE2 }));

    // indexNamed compares exactly, so lower-case "deep sea" and an empty name find nothing.
    EXPECT_EQ(BuiltInGradients::indexNamed("Deep sea"), 11);
    EXPECT_EQ(BuiltInGradients::indexNamed("Northern"), 20);
    EXPECT_EQ(BuiltInGradients::indexNamed("deep sea"), std::nullopt);
    EXPECT_EQ(BuiltInGradients::indexNamed(""), std::nullopt);
}

// Eight threads call all() at once and record the address they get; each must equal the first, so
// concurrent callers share one table.
TEST(BuiltInGradients, ConcurrentFirstReadersShareOneTable)
{
    // Each thread writes only its own slot, so the vector needs no lock.
    std::vector<const std::vector<NamedGradient>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &BuiltInGradients::all(); });
    // All threads are joined before the addresses are read.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto* table : seen)
        EXPECT_EQ(table, seen.front());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
