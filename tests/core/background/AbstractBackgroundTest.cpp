#include "core/background/AbstractBackground.h"

#include <gtest/gtest.h>

#include <climits>

namespace zorv {
namespace {

TEST(AbstractBackground, TableKeepsItsOrderSoStoredIndexesNameTheSamePreset)
{
    const char* names[] = {"Haze", "Lagoon", "Dawn", "Midnight", "Meadow", "Fog", "Rose"};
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
    EXPECT_EQ(all[1].blobs[2], (AbstractBackground::Blob{RGBA::fromHex(0x9EF0D5), {0.5, 0.5}, 0.3}));
    EXPECT_EQ(all[5].blobs[0], (AbstractBackground::Blob{RGBA::fromHex(0xFFFFFF), {0.3, 0.3}, 0.7}));
    EXPECT_EQ(all[6].blobs[0], (AbstractBackground::Blob{RGBA::fromHex(0xF48FB1), {0.75, 0.25}, 0.65}));
}

TEST(AbstractBackground, AtLimitsTheIndexToTheTable)
{
    struct Row {
        const char* name;
        int index;
        const char* expected;
    };
    const Row rows[] = {
        {"negative_gives_first", -1, "Haze"},
        {"very_negative", INT_MIN, "Haze"},
        {"first", 0, "Haze"},
        {"middle", 3, "Midnight"},
        {"last", 6, "Rose"},
        {"past_the_end_gives_last", 7, "Rose"},
        {"far_past_the_end", 99, "Rose"},
        {"largest_int", INT_MAX, "Rose"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AbstractBackground::at(row.index).name, row.expected);
    }
}

TEST(AbstractBackground, EqualityComparesEveryBlobInOrder)
{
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

} // namespace
} // namespace zorv
