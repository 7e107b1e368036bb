/*
 * Checks OverlayLayout's placement and text helpers. lensFrame puts a 130-point lens 24 points
 * below and right of the pointer, moving it left or above near the right or bottom edge.
 * infoChipFrame hangs a chip under the lens. sizeChipFrame puts a chip above or below a selection
 * and keeps it on its screen. infoText and sizeText format the read-outs. loupeSource maps the 15
 * by 15 pixels around a centre onto a 120 by 120 loupe clipped to the image.
 */
#include "core/capture/OverlayLayout.h"

#include <gtest/gtest.h>

#include <optional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A 1920 by 1080 screen in points with its origin at 0, 0.
const Rect kScreen { 0, 0, 1920, 1080 };

TEST(OverlayLayout, TheLensAvoidsTheRightAndBottomEdges)
{
    struct Row {
        const char* name;
        Point mouse;
        Rect expected;
    };
    // Moving left puts the lens at mouse x minus 154, so 1762.5 gives 1608.5. Moving above puts it
    // at mouse y minus 184, so 893 gives 709. At the corner (1919,1079) both moves apply:
    // (1765,895).
    const Row rows[] = {
        { "below_right_of_the_pointer", { 100, 100 }, { 124, 124, 130, 130 } },
        { "158_points_from_the_right_edge_still_right", { 1762, 100 }, { 1786, 124, 130, 130 } },
        { "under_158_from_the_right_goes_left", { 1762.5, 100 }, { 1608.5, 124, 130, 130 } },
        { "188_points_from_the_bottom_still_below", { 100, 892 }, { 124, 916, 130, 130 } },
        { "under_188_from_the_bottom_goes_above", { 100, 893 }, { 124, 709, 130, 130 } },
        { "bottom_right_corner", { 1919, 1079 }, { 1765, 895, 130, 130 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OverlayLayout::lensFrame(row.mouse, kScreen), row.expected);
    }
}

TEST(OverlayLayout, ChipsSitUnderTheLensAndAboveOrBelowTheSelection)
{
    const Rect lens { 124, 124, 130, 130 };
    // The chip sits at lens y plus 136, 6 points under the lens bottom at 254. It is 24 tall, as
    // wide as the text or the lens if wider, and centred on the lens: 170 wide centred on x 189
    // starts at 104.
    EXPECT_EQ(OverlayLayout::infoChipFrame(lens, 90), (Rect { 124, 260, 130, 24 })) << "at least the lens width";
    EXPECT_EQ(OverlayLayout::infoChipFrame(lens, 170), (Rect { 104, 260, 170, 24 })) << "centred when wider";

    struct Row {
        const char* name;
        Rect selection;
        Rect expected;
    };
    // The chip is the 60-point text plus 20, 24 tall. It goes 30 above the selection when y is at
    // least 30; otherwise it goes 6 below the bottom, so 29 plus 50 plus 6 gives 85. With no room
    // below it goes above, and with neither it sits 6 inside the screen top. x is held to at most
    // maxX minus 80, which is 1840.
    const Row rows[] = {
        { "room_above", { 100, 200, 50, 50 }, { 100, 170, 80, 24 } },
        { "exactly_30_above", { 100, 30, 50, 50 }, { 100, 0, 80, 24 } },
        { "under_30_from_the_top_goes_below", { 100, 29, 50, 50 }, { 100, 85, 80, 24 } },
        { "at_the_top", { 0, 0, 1920, 100 }, { 0, 106, 80, 24 } },
        // Near the other edges the chip stays wholly on screen.
        { "reaching_the_bottom", { 100, 500, 50, 580 }, { 100, 470, 80, 24 } },
        { "whole_height_from_the_top", { 100, 0, 50, 1080 }, { 100, 6, 80, 24 } },
        { "whole_height_just_below_the_top", { 100, 10, 50, 1070 }, { 100, 16, 80, 24 } },
        { "whole_screen", { 0, 0, 1920, 1080 }, { 0, 6, 80, 24 } },
        { "near_the_bottom_from_near_the_top", { 100, 20, 50, 1045 }, { 100, 26, 80, 24 } },
        { "at_the_right_edge", { 1900, 500, 20, 50 }, { 1840, 470, 80, 24 } },
        { "right_and_top", { 1890, 0, 30, 40 }, { 1840, 46, 80, 24 } },
        { "at_the_left_edge", { 0, 500, 20, 50 }, { 0, 470, 80, 24 } },
        { "bottom_right_corner", { 1880, 1000, 40, 80 }, { 1840, 970, 80, 24 } },
    };
    const Rect screen { 0, 0, 1920, 1080 };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rect chip = OverlayLayout::sizeChipFrame(row.selection, 60, screen);
        EXPECT_EQ(chip, row.expected);
        EXPECT_GE(chip.x, screen.x);
        EXPECT_GE(chip.y, screen.y);
        EXPECT_LE(chip.maxX(), screen.maxX());
        EXPECT_LE(chip.maxY(), screen.maxY());
    }
    // A second screen to the right and below: its own edges count.
    const Rect right { 1920, 200, 1280, 1024 };
    // The second screen's own top, 200, gives y 206, and its right edge, 3200, limits x to 3120.
    EXPECT_EQ(OverlayLayout::sizeChipFrame({ 1920, 200, 100, 1024 }, 60, right), (Rect { 1920, 206, 80, 24 }));
    EXPECT_EQ(OverlayLayout::sizeChipFrame({ 3190, 600, 10, 10 }, 60, right), (Rect { 3120, 570, 80, 24 }));
}

TEST(OverlayLayout, ReadOutTexts)
{
    struct Row {
        const char* name;
        std::optional<RGBA> color;
        Point mouse;
        std::string expected;
    };
    // Colour is uppercase hex and the position is floored, with two spaces between them; no colour
    // gives an em dash.
    const Row rows[] = {
        { "colour_and_position", RGBA::fromHex(0x1E90FF), { 412.7, 77.2 }, "#1E90FF  412, 77" },
        { "no_colour", std::nullopt, { 0, 0 }, "\u2014  0, 0" },
        { "position_floors", RGBA::fromHex(0), { 1919.99, 1079.5 }, "#000000  1919, 1079" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OverlayLayout::infoText(row.color, row.mouse), row.expected);
    }

    // Sizes are scaled to pixels and rounded half away from zero: 1.25 times 2 is 2.5, giving 3,
    // and 0.75 times 2 is 1.5, giving 2.
    EXPECT_EQ(OverlayLayout::sizeText({ 100, 100, 200, 150 }, 1), "200 \u00D7 150");
    EXPECT_EQ(OverlayLayout::sizeText({ 0, 0, 3, 3 }, 2), "6 \u00D7 6");
    EXPECT_EQ(OverlayLayout::sizeText({ 0, 0, 1.25, 0.75 }, 2), "3 \u00D7 2") << "halves away from zero";
}

TEST(OverlayLayout, TheLoupeDrawsOnlyThePixelsInsideTheImage)
{
    struct Row {
        const char* name;
        PixelPoint center;
        std::optional<OverlayLayout::LoupeSource> expected;
    };
    using LS = OverlayLayout::LoupeSource;
    // Each source pixel fills 8 by 8, so 15 pixels make 120. At centre (0,0) only x and y 0..7
    // exist, so they land at 7 times 8, which is 56, and span 64. At x -7 only column 0 remains,
    // at 112; at -8 none does.
    const Row rows[] = {
        { "inside", { 100, 100 }, LS { { 93, 93, 15, 15 }, { 0, 0, 120, 120 } } },
        { "last_column_leaves_seven_black_columns", { 1919, 500 }, LS { { 1912, 493, 8, 15 }, { 0, 0, 64, 120 } } },
        { "top_left_corner", { 0, 0 }, LS { { 0, 0, 8, 8 }, { 56, 56, 64, 64 } } },
        { "just_outside_still_shows_edge", { -7, 10 }, LS { { 0, 3, 1, 15 }, { 112, 0, 8, 120 } } },
        { "far_outside", { -8, 10 }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OverlayLayout::loupeSource(row.center, 1920, 1080), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
