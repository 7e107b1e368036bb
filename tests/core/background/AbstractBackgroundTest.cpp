/*
 * Locks down the catalogue of abstract backgrounds. all() returns seven presets in a fixed order,
 * each a base colour plus colour blobs with a centre and radius, and at() maps an integer index
 * onto that table. Since a preset is named by its position, the tests check the order and every
 * number. They also check that out-of-range indexes clamp to the ends, and that equality compares
 * name, base and each blob in order.
 */
#include "core/background/AbstractBackground.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(AbstractBackground, TableKeepsItsOrderSoStoredIndexesNameTheSamePreset)
{
    // Listed in table order. Fog alone has two blobs and every other preset has three; all base
    // and blob colours are fully opaque.
    const char* names[] = { "Haze", "Lagoon", "Dawn", "Midnight", "Meadow", "Fog", "Rose" };
    const auto& all = AbstractBackground::all();
    ASSERT_EQ(all.size(), std::size(names));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].blobs.size(), all[i].name == "Fog" ? 2u : 3u);
        EXPECT_EQ(all[i].base.a, 1);
        for (const auto& blob : all[i].blobs)
            EXPECT_EQ(blob.color.a, 1);
    }
    // Spot checks of the numbers behind two presets.
    EXPECT_EQ(all[1].base, RGBA::fromHex(0x0B3D5C));
    EXPECT_EQ(all[1].blobs[2], (AbstractBackground::Blob { RGBA::fromHex(0x9EF0D5), { 0.5, 0.5 }, 0.3 }));
    EXPECT_EQ(all[5].blobs[0], (AbstractBackground::Blob { RGBA::fromHex(0xFFFFFF), { 0.3, 0.3 }, 0.7 }));
    EXPECT_EQ(all[6].blobs[0], (AbstractBackground::Blob { RGBA::fromHex(0xF48FB1), { 0.75, 0.25 }, 0.65 }));
}

// Every number of every preset: catalog looks are compared field by field with stored ones.
TEST(AbstractBackground, EveryPresetHoldsItsWholeTable)
{
    // Converts 0–255 channel values to the 0..1 doubles RGBA holds, always opaque; exact equality
    // below needs the catalogue's colours to equal these quotients bit for bit.
    const auto rgb = [](int r, int g, int b) { return RGBA { r / 255.0, g / 255.0, b / 255.0, 1 }; };
    using Blob = AbstractBackground::Blob;
    const std::vector<AbstractBackground> expected = {
        { "Haze", rgb(237, 231, 246),
            { Blob { rgb(255, 179, 217), { 0.2, 0.3 }, 0.6 }, Blob { rgb(160, 196, 255), { 0.8, 0.7 }, 0.7 },
                Blob { rgb(205, 180, 255), { 0.6, 0.15 }, 0.45 } } },
        { "Lagoon", rgb(11, 61, 92),
            { Blob { rgb(0, 194, 168), { 0.25, 0.75 }, 0.7 }, Blob { rgb(58, 134, 255), { 0.8, 0.3 }, 0.6 },
                Blob { rgb(158, 240, 213), { 0.5, 0.5 }, 0.3 } } },
        { "Dawn", rgb(255, 229, 208),
            { Blob { rgb(255, 158, 109), { 0.15, 0.85 }, 0.7 }, Blob { rgb(255, 107, 154), { 0.85, 0.2 }, 0.6 },
                Blob { rgb(255, 216, 107), { 0.6, 0.7 }, 0.45 } } },
        { "Midnight", rgb(10, 10, 26),
            { Blob { rgb(106, 61, 232), { 0.2, 0.2 }, 0.6 }, Blob { rgb(30, 64, 175), { 0.8, 0.8 }, 0.7 },
                Blob { rgb(181, 23, 158), { 0.75, 0.25 }, 0.4 } } },
        { "Meadow", rgb(232, 245, 225),
            { Blob { rgb(123, 211, 137), { 0.2, 0.6 }, 0.7 }, Blob { rgb(249, 224, 127), { 0.8, 0.3 }, 0.55 },
                Blob { rgb(94, 196, 182), { 0.7, 0.9 }, 0.5 } } },
        { "Fog", rgb(217, 222, 229),
            { Blob { rgb(255, 255, 255), { 0.3, 0.3 }, 0.7 }, Blob { rgb(154, 165, 181), { 0.8, 0.8 }, 0.6 } } },
        { "Rose", rgb(252, 228, 236),
            { Blob { rgb(244, 143, 177), { 0.75, 0.25 }, 0.65 }, Blob { rgb(255, 204, 188), { 0.2, 0.8 }, 0.6 },
                Blob { rgb(206, 147, 216), { 0.5, 0.5 }, 0.4 } } },
    };
    const auto& all = AbstractBackground::all();
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].base, expected[i].base);
        ASSERT_EQ(all[i].blobs.size(), expected[i].blobs.size());
        // Fields are compared one by one first so a failure names the differing blob field; the
        // whole-object comparison after the loop also exercises operator== itself.
        for (std::size_t b = 0; b < all[i].blobs.size(); ++b) {
            SCOPED_TRACE(b);
            EXPECT_EQ(all[i].blobs[b].color, expected[i].blobs[b].color);
            EXPECT_EQ(all[i].blobs[b].center, expected[i].blobs[b].center);
            EXPECT_EQ(all[i].blobs[b].radius, expected[i].blobs[b].radius);
        }
        EXPECT_EQ(all[i], expected[i]);
    }
}

TEST(AbstractBackground, AtLimitsTheIndexToTheTable)
{
    struct Row {
        const char* name;
        int index;
        const char* expected;
    };
    // Negative indexes, including INT_MIN, give the first preset, and anything past 6, up to
    // INT_MAX, gives the last.
    const Row rows[] = {
        { "negative_gives_first", -1, "Haze" },
        { "very_negative", INT_MIN, "Haze" },
        { "first", 0, "Haze" },
        { "middle", 3, "Midnight" },
        { "last", 6, "Rose" },
        { "past_the_end_gives_last", 7, "Rose" },
        { "far_past_the_end", 99, "Rose" },
        { "largest_int", INT_MAX, "Rose" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AbstractBackground::at(row.index).name, row.expected);
    }
}

TEST(AbstractBackground, EqualityComparesEveryBlobInOrder)
{
    // Each copy changes exactly one thing: blob order, name, one centre by 0.01, or blob count.
    // Each must compare unequal, while at(0) must equal the table's first entry.
    const AbstractBackground haze = AbstractBackground::all()[0];
    AbstractBackground reordered = haze;
    std::swap(reordered.blobs[0], reordered.blobs[1]);
    AbstractBackground renamed = haze;
    renamed.name = "Other";
    AbstractBackground moved = haze;
    moved.blobs[2].center.y += 0.01;
    AbstractBackground fewer = haze;
    fewer.blobs.pop_back();

    EXPECT_EQ(haze, AbstractBackground::at(0));
    EXPECT_NE(haze, reordered);
    EXPECT_NE(haze, renamed);
    EXPECT_NE(haze, moved);
    EXPECT_NE(haze, fewer);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
