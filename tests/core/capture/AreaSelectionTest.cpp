/*
 * Checks AreaSelection, the pointer state behind choosing a screen rectangle. press sets the
 * anchor. drag moves the pointer and yields a rectangle normalised and clipped to the screen.
 * release returns the rectangle only if it is at least 3×3 points. With the move key held, drags
 * shift the whole rectangle instead of resizing it. hover and nudge move the pointer without a
 * press, and nudge stops at the screen's last pixel row and column.
 */
#include "core/capture/AreaSelection.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The screen is given as x, y, width and height, and every test uses it.
const Rect kScreen { 0, 0, 1920, 1080 };

TEST(AreaSelection, ADragSpansARectangleClippedToTheScreen)
{
    struct Row {
        const char* name;
        Point from;
        Point to;
        Rect expected;
    };
    // Clipping follows normalisation. A drag wholly right of the screen keeps x at the edge, 1920,
    // with zero width but its full 100-point height.
    const Row rows[] = {
        { "down_right", { 100, 100 }, { 300, 250 }, { 100, 100, 200, 150 } },
        { "up_left_is_normalised", { 300, 250 }, { 100, 100 }, { 100, 100, 200, 150 } },
        { "down_left", { 300, 100 }, { 100, 250 }, { 100, 100, 200, 150 } },
        { "past_right_and_bottom_edges", { 1800, 1000 }, { 2100, 1300 }, { 1800, 1000, 120, 80 } },
        { "past_left_and_top_edges", { 50, 60 }, { -100, -100 }, { 0, 0, 50, 60 } },
        { "wholly_outside_is_zero_sized_on_the_edge", { 2000, 100 }, { 2100, 200 }, { 1920, 100, 0, 100 } },
        { "fractional_points", { 10.25, 10.75 }, { 13.5, 14 }, { 10.25, 10.75, 3.25, 3.25 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s(kScreen);
        s.press(row.from);
        EXPECT_FALSE(s.selection()) << "no rectangle before the first drag step";
        s.drag(row.to);
        EXPECT_EQ(s.selection(), row.expected);
        EXPECT_EQ(s.mouse(), row.to);
    }
}

TEST(AreaSelection, ReleaseFinishesOnlySelectionsOfAtLeastThreeByThreePoints)
{
    struct Row {
        const char* name;
        std::vector<Point> steps; // press at the first, drag through the rest
        std::optional<Rect> expected;
    };
    // The size test uses the final clipped rectangle, not the largest one reached during the drag.
    // Both sides must be at least 3, so 102.99 falls short.
    const Row rows[] = {
        { "plain_click", { { 100, 100 } }, std::nullopt },
        { "click_with_zero_drag", { { 100, 100 }, { 100, 100 } }, std::nullopt },
        { "two_pixel_drag", { { 100, 100 }, { 102, 102 } }, std::nullopt },
        { "two_by_two_hundred", { { 100, 100 }, { 102, 300 } }, std::nullopt },
        { "two_hundred_by_two", { { 100, 100 }, { 300, 102 } }, std::nullopt },
        { "exactly_three_by_three", { { 100, 100 }, { 103, 103 } }, Rect { 100, 100, 3, 3 } },
        { "just_under_three", { { 100, 100 }, { 102.99, 200 } }, std::nullopt },
        { "big_drag_back_to_small", { { 100, 100 }, { 400, 400 }, { 101, 101 } }, std::nullopt },
        { "normal", { { 100, 100 }, { 200, 200 }, { 300, 250 } }, Rect { 100, 100, 200, 150 } },
        // Only three points remain on screen: still a selection.
        { "three_points_at_the_edge", { { 1917, 500 }, { 1990, 600 } }, Rect { 1917, 500, 3, 100 } },
        { "outside_the_screen_only", { { 2000, 100 }, { 2100, 200 } }, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s(kScreen);
        s.press(row.steps.front());
        for (std::size_t i = 1; i < row.steps.size(); ++i)
            s.drag(row.steps[i]);
        EXPECT_EQ(s.release(), row.expected);
        // Release ends both dragging and moving.
        EXPECT_FALSE(s.isDragging());
        EXPECT_FALSE(s.isMoving());
    }
}

TEST(AreaSelection, TheMoveKeyCarriesTheRectangleUnchangedInSize)
{
    AreaSelection s(kScreen);
    s.setMoving(true);
    EXPECT_FALSE(s.isMoving()) << "the move key before a drag does nothing";

    s.press({ 100, 100 });
    s.drag({ 200, 150 });
    s.setMoving(true);
    EXPECT_TRUE(s.isMoving());
    s.drag({ 250, 170 });
    // While moving, the pointer's offset is added to both corners. The pointer went from 200,150
    // to 250,170, so the 100×50 rectangle now starts at 150,120.
    EXPECT_EQ(s.selection(), (Rect { 150, 120, 100, 50 }));
    s.drag({ 260, 200 });
    EXPECT_EQ(s.selection(), (Rect { 160, 150, 100, 50 }));

    // Released: resizing resumes from the moved anchor.
    s.setMoving(false);
    s.drag({ 300, 300 });
    // The anchor is now the moved top-left corner, so the next drag resizes from 160,150.
    EXPECT_EQ(s.start(), (Point { 160, 150 }));
    EXPECT_EQ(s.selection(), (Rect { 160, 150, 140, 150 }));
    EXPECT_EQ(s.release(), (Rect { 160, 150, 140, 150 }));
}

TEST(AreaSelection, ANewPressDropsTheEarlierRectangle)
{
    AreaSelection s(kScreen);
    s.press({ 10, 10 });
    s.drag({ 100, 100 });
    s.press({ 500, 500 });
    // A new press clears the earlier rectangle until the next drag step.
    EXPECT_FALSE(s.selection());
    EXPECT_EQ(s.start(), (Point { 500, 500 }));
}

TEST(AreaSelection, HoverAndDragWithoutAPressOnlyMoveThePointer)
{
    // The second constructor argument is the starting pointer position.
    AreaSelection s(kScreen, { 5, 5 });
    s.hover({ 40, 50 });
    s.drag({ 60, 70 });
    // A drag with no press is ignored entirely, pointer included; only hover moved it.
    EXPECT_EQ(s.mouse(), (Point { 40, 50 }));
    EXPECT_FALSE(s.selection());
    EXPECT_FALSE(s.release());
}

TEST(AreaSelection, NudgeMovesThePointerWithinTheScreensPixels)
{
    struct Row {
        const char* name;
        Point from;
        NudgeKey key;
        double step;
        Point expected;
    };
    // Right and down stop at width−1 and height−1 (1919 and 1079), while left and up stop at 0.
    // Fractions are kept.
    const Row rows[] = {
        { "left", { 100, 100 }, NudgeKey::left, 1, { 99, 100 } },
        { "right_with_shift", { 100, 100 }, NudgeKey::right, 10, { 110, 100 } },
        { "down_grows_y", { 100, 100 }, NudgeKey::down, 1, { 100, 101 } },
        { "up_shrinks_y", { 100, 100 }, NudgeKey::up, 10, { 100, 90 } },
        { "stops_at_last_column", { 1915, 10 }, NudgeKey::right, 10, { 1919, 10 } },
        { "stays_on_last_column", { 1919, 10 }, NudgeKey::right, 10, { 1919, 10 } },
        { "stops_at_left_edge", { 3, 10 }, NudgeKey::left, 10, { 0, 10 } },
        { "stops_at_top_edge", { 10, 0.5 }, NudgeKey::up, 1, { 10, 0 } },
        { "stops_at_last_row", { 10, 1078 }, NudgeKey::down, 10, { 10, 1079 } },
        { "keeps_fraction", { 10.5, 20.25 }, NudgeKey::right, 1, { 11.5, 20.25 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AreaSelection s(kScreen, row.from);
        EXPECT_EQ(s.nudge(row.key, row.step), row.expected);
        EXPECT_EQ(s.mouse(), row.expected);
        EXPECT_FALSE(s.selection());
    }
}

TEST(AreaSelection, NudgingDuringADragMovesTheCornerEvenWithTheMoveKeyHeld)
{
    AreaSelection s(kScreen);
    s.press({ 100, 100 });
    s.drag({ 200, 200 });
    s.setMoving(true);
    // A nudge during a drag moves the free corner even while the move key is held, and the anchor
    // stays put.
    s.nudge(NudgeKey::right, 10);
    EXPECT_EQ(s.selection(), (Rect { 100, 100, 110, 100 })) << "the corner followed, the anchor stayed";
    EXPECT_TRUE(s.isMoving()) << "the move key is still held";
    s.drag({ 220, 210 });
    // The pointer went from 210,200 after the nudge to 220,210, so the 110×100 rectangle shifts by
    // 10 each way.
    EXPECT_EQ(s.selection(), (Rect { 110, 110, 110, 100 })) << "and moving resumes afterwards";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
