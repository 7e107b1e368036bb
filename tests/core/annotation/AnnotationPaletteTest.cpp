/*
 * Tests for AnnotationPalette, the fixed list of seven named swatches. They check each swatch's
 * name, its byte-exact channels and hex form, and that colors() hands out one shared list. They
 * also check that indexOf matches a colour to the first swatch within a per-channel tolerance, and
 * that colorAt falls back to the default swatch for any index outside the list.
 */
#include "core/annotation/AnnotationPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(AnnotationPalette, HoldsTheSevenSwatchesInOrderWithExactByteChannels)
{
    struct Row {
        const char* name;
        int r, g, b;
        const char* hex;
    };
    const Row rows[] = {
        { "Red", 255, 59, 48, "#FF3B30" },
        { "Orange", 255, 149, 0, "#FF9500" },
        { "Yellow", 255, 204, 0, "#FFCC00" },
        { "Green", 52, 199, 89, "#34C759" },
        { "Blue", 0, 122, 255, "#007AFF" },
        { "Black", 28, 28, 30, "#1C1C1E" },
        { "White", 255, 255, 255, "#FFFFFF" },
    };
    const auto& colors = AnnotationPalette::colors();
    ASSERT_EQ(colors.size(), std::size(rows));
    ASSERT_EQ(AnnotationPalette::maxColors, static_cast<int>(colors.size()));
    for (std::size_t i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(colors[i].name, rows[i].name);
        // Each channel is a byte value divided by 255 with alpha 1, so it compares exactly with an
        // RGBA built the same way.
        EXPECT_EQ(colors[i].color, (RGBA { rows[i].r / 255.0, rows[i].g / 255.0, rows[i].b / 255.0, 1.0 }));
        EXPECT_EQ(colors[i].color.hexString(), rows[i].hex);
    }
    EXPECT_EQ(colors[AnnotationPalette::defaultIndex].color, RGBA::red);
    // Two calls returning the same address show that the list is built once rather than on each
    // call.
    EXPECT_EQ(&AnnotationPalette::colors(), &colors) << "built once and shared";
}

TEST(AnnotationPalette, IndexOfFindsTheFirstSwatchWithinTolerance)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        RGBA color;
        double tolerance;
        std::optional<int> expected;
    };
    const Row rows[] = {
        { "red_opaque", RGBA::red, 0.01, 0 },
        { "red_alpha_ignored", { RGBA::red.r, RGBA::red.g, RGBA::red.b, 0.2 }, 0.01, 0 },
        { "red_alpha_zero_tolerance_zero", { RGBA::red.r, RGBA::red.g, RGBA::red.b, 0 }, 0, 0 },
        { "near_yellow", { 1, 0.8, 0.005, 1 }, 0.01, 2 },
        { "grey_matches_nothing", { 0.5, 0.5, 0.5, 1 }, 0.01, std::nullopt },
        { "exact_blue_tolerance_zero", RGBA::fromHex(0x007AFF), 0, 4 },
        { "exact_white_tolerance_zero", RGBA::fromHex(0xFFFFFF), 0, 6 },
        { "difference_equal_to_tolerance_matches", { 0.75, 0.75, 0.75, 1 }, 0.25, 6 },
        { "difference_just_over_tolerance_misses", { 0.74, 0.74, 0.74, 1 }, 0.25, std::nullopt },
        { "only_one_channel_off", { 1, 59.0 / 255, 0.5, 1 }, 0.01, std::nullopt },
        { "wide_tolerance_lowest_index_wins_for_black", { 0, 0, 0, 1 }, 1, 0 },
        { "wide_tolerance_lowest_index_wins_for_white", { 1, 1, 1, 1 }, 1, 0 },
        { "negative_tolerance_matches_nothing", RGBA::red, -0.01, std::nullopt },
        { "nan_channel_matches_nothing", { nan, 59.0 / 255, 48.0 / 255, 1 }, 1, std::nullopt },
        { "nan_tolerance_matches_nothing", RGBA::red, nan, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AnnotationPalette::indexOf(row.color, row.tolerance), row.expected);
    }
}

TEST(AnnotationPalette, EveryEntryFindsItself)
{
    const auto& colors = AnnotationPalette::colors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        SCOPED_TRACE(colors[i].name);
        // Matching each swatch to itself at tolerance 0.01 also shows that no earlier swatch lies
        // within 0.01 of a later one.
        EXPECT_EQ(AnnotationPalette::indexOf(colors[i].color, 0.01), static_cast<int>(i));
    }
}

// colorAt returns the swatch at any index from 0 to 6, and Red, the default, for negatives, one
// past the end, huge values and INT_MIN.
TEST(AnnotationPalette, ColorAtFallsBackToTheDefaultOutsideThePalette)
{
    struct Row {
        const char* name;
        int index;
        const char* expected;
    };
    const Row rows[] = {
        { "first", 0, "Red" },
        { "last", 6, "White" },
        { "middle", 3, "Green" },
        { "one_past_end", 7, "Red" },
        { "negative", -1, "Red" },
        { "huge", 1'000'000, "Red" },
        { "int_min", std::numeric_limits<int>::min(), "Red" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AnnotationPalette::colorAt(row.index).name, row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
