/*
 * Tests the window and editor arithmetic as tables of inputs and expected outputs. It covers how a
 * new editor window is sized to the screen, how a line width maps to a position and back, the crop
 * shape at each position, the texts for kinds and tools, and where new windows cascade. Each table
 * loop uses SCOPED_TRACE with the row name, so a failing expectation reports which row broke.
 */
#include "core/editor/EditorWindowMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(EditorWindowMath, WindowFitsTheScreenAndNeverOpensAboveActualSize)
{
    // One windowFit case: image size, screen size, whether the larger window share is asked for,
    // and the zoom and content size expected back.
    struct Row {
        const char* name;
        double imageW, imageH, screenW, screenH;
        bool larger;
        EditorWindowMath::WindowFit expected;
    };
    // The expected values use 380 points of side chrome, 110 of top chrome and a 900 × 560
    // minimum. For example, 3000 × 1000 on 1920 × 1080 gives a width limit of (1632 − 380) / 3000
    // ≈ 0.417 and a height limit of (918 − 110) / 1000 = 0.808; the smaller one wins, and the
    // height 0.417 × 1000 + 110 ≈ 527 is raised to 560. An image that fits, such as 1000 × 600,
    // gets zoom 1 and content of 1380 × 710.
    const std::vector<Row> rows {
        { "small_capture_gets_the_minimum", 100, 100, 1920, 1055, false, { 1, 900, 560 } },
        { "wide_capture_shrinks_by_width", 3000, 1000, 1920, 1080, false,
            { (0.85 * 1920 - 380) / 3000, (0.85 * 1920 - 380) / 3000 * 3000 + 380,
                std::max((0.85 * 1920 - 380) / 3000 * 1000 + 110, 560.0) } },
        { "tall_capture_shrinks_by_height", 800, 3000, 1920, 1080, false,
            { (0.85 * 1080 - 110) / 3000, std::max((0.85 * 1080 - 110) / 3000 * 800 + 380, 900.0),
                (0.85 * 1080 - 110) / 3000 * 3000 + 110 } },
        { "larger_window_takes_95_percent", 3000, 1000, 1920, 1080, true,
            { (0.95 * 1920 - 380) / 3000, (0.95 * 1920 - 380) / 3000 * 3000 + 380,
                std::max((0.95 * 1920 - 380) / 3000 * 1000 + 110, 560.0) } },
        { "image_that_fits_stays_at_100", 1000, 600, 1920, 1080, false, { 1, 1380, 710 } },
        { "screen_smaller_than_the_chrome", 500, 500, 300, 100, false, { EditorWindowMath::kMinZoom, 900, 560 } },
        { "empty_image_counts_as_one_point", 0, 0, 1920, 1080, false, { 1, 900, 560 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EditorWindowMath::WindowFit fit
            = EditorWindowMath::windowFit(row.imageW, row.imageH, row.screenW, row.screenH, row.larger);
        // Zoom is compared to 1e-9 and sizes to 1e-6, because the expected values are computed
        // with the same floating-point formulas rather than written as literals.
        EXPECT_NEAR(fit.zoom, row.expected.zoom, 1e-9);
        EXPECT_NEAR(fit.contentWidth, row.expected.contentWidth, 1e-6);
        EXPECT_NEAR(fit.contentHeight, row.expected.contentHeight, 1e-6);
        // Whatever the row, zoom stays at or below 1, so the window never opens above the image's
        // actual size.
        EXPECT_LE(fit.zoom, 1);
    }
}

// Point widths map to the nearest position; 4.5 and 8 sit exactly between two positions and go to
// the lower one.
TEST(EditorWindowMath, WidthPositionIsTheNearestLowerOnATie)
{
    // Out-of-range sizes clamp: 40 gives the top position 2, and 0 gives position 0.
    const std::vector<std::pair<double, int>> rows { { 3, 0 }, { 4.5, 0 }, { 4.6, 1 }, { 8, 1 }, { 8.5, 2 }, { 10, 2 },
        { 40, 2 }, { 0, 0 } };
    for (const auto& [points, expected] : rows) {
        SCOPED_TRACE(points);
        EXPECT_EQ(EditorWindowMath::widthIndex(points), expected);
    }
    // Going the other way, position 1 gives a width of 6; positions outside the range give no
    // width.
    EXPECT_EQ(EditorWindowMath::lineWidth(1), 6);
    EXPECT_FALSE(EditorWindowMath::lineWidth(3));
    EXPECT_FALSE(EditorWindowMath::lineWidth(-1));
}

TEST(EditorWindowMath, CropShapesByPosition)
{
    // Position 0 is a known shape with no fixed ratio, so the crop is free.
    EXPECT_TRUE(EditorWindowMath::cropShape(0, 800, 600).known);
    EXPECT_FALSE(EditorWindowMath::cropShape(0, 800, 600).ratio);
    // Position 1 takes the image's own ratio, here 800 / 600.
    EXPECT_DOUBLE_EQ(*EditorWindowMath::cropShape(1, 800, 600).ratio, 800.0 / 600.0);
    // A zero height is read as 1, so 800 × 0 gives a ratio of 800 rather than dividing by zero.
    EXPECT_DOUBLE_EQ(*EditorWindowMath::cropShape(1, 800, 0).ratio, 800.0) << "a zero height counts as one";
    EXPECT_DOUBLE_EQ(*EditorWindowMath::cropShape(5, 1, 1).ratio, 16.0 / 9.0);
    EXPECT_DOUBLE_EQ(*EditorWindowMath::cropShape(6, 1, 1).ratio, 9.0 / 16.0);
    // Positions past the end or below zero are not known shapes.
    EXPECT_FALSE(EditorWindowMath::cropShape(7, 1, 1).known);
    EXPECT_FALSE(EditorWindowMath::cropShape(-1, 1, 1).known);
}

TEST(EditorWindowMath, EveryToolAndKindHasItsTexts)
{
    // Every kind in kAllAnnotationKinds must have a non-empty name, so a newly added kind without
    // a name fails here.
    for (AnnotationKind kind : kAllAnnotationKinds)
        EXPECT_FALSE(EditorWindowMath::name(kind).empty());
    EXPECT_EQ(EditorWindowMath::name(AnnotationKind::ellipse), "Oval");
    EXPECT_TRUE(EditorWindowMath::hint(Tool::rectangle).empty());
    EXPECT_EQ(EditorWindowMath::hint(Tool::counter), "Click to place the next number.");
    // Blur and pixelate share one hint text.
    EXPECT_EQ(EditorWindowMath::hint(Tool::blur), EditorWindowMath::hint(Tool::pixelate));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The cascade tests place a 1380 × 570 window in an area that starts at (0, 24) and measures 1920
// × 1056.
TEST(EditorWindowMath, NewWindowsCascadePastOpenOnes)
{
    using Spot = EditorWindowMath::Spot;
    constexpr int step = EditorWindowMath::kCascadeStep;
    struct Row {
        const char* name;
        Spot centred;
        std::vector<Spot> taken;
        Spot expected;
    };
    // A taken spot moves the window only when it matches the current candidate; each match moves
    // it one kCascadeStep down and right, and the order of the taken list does not matter, as in
    // the third row.
    const Row rows[] = {
        { "first_window_stays_centred", { 270, 255 }, {}, { 270, 255 } },
        { "second_steps_down_and_right", { 270, 255 }, { { 270, 255 } }, { 270 + step, 255 + step } },
        { "third_steps_past_both", { 270, 255 }, { { 270 + step, 255 + step }, { 270, 255 } },
            { 270 + 2 * step, 255 + 2 * step } },
        { "a_window_elsewhere_changes_nothing", { 270, 255 }, { { 10, 10 } }, { 270, 255 } },
        { "off_the_area_goes_back_to_its_corner", { 500, 500 }, { { 500, 500 } }, { 0, 24 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The arguments are the centred spot, the window size, the spots of open windows, then the
        // area's origin and size.
        EXPECT_EQ(EditorWindowMath::cascaded(row.centred, 1380, 570, row.taken, 0, 24, 1920, 1056), row.expected);
    }
    // However many windows stand in the way, it ends.
    std::vector<Spot> everywhere;
    // Two hundred windows fill the diagonal and one more fills the area's corner, so every
    // candidate is taken; cascaded must still return instead of looping forever.
    for (int i = 0; i < 200; ++i)
        everywhere.push_back({ 270 + i * step, 255 + i * step });
    everywhere.push_back({ 0, 24 });
    const Spot spot = EditorWindowMath::cascaded({ 270, 255 }, 1380, 570, everywhere, 0, 24, 1920, 1056);
    EXPECT_GE(spot.x, 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
