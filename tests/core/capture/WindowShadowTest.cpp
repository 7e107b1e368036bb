#include "core/capture/WindowShadow.h"

#include <gtest/gtest.h>

#include <array>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A window of `side` pixels, opaque red, centred on a transparent canvas with a margin of 64.
RgbaImage windowOnCanvas(int side, int margin)
{
    RgbaImage canvas = RgbaImage::blank(side + 2 * margin, side + 2 * margin);
    for (int y = margin; y < margin + side; ++y)
        for (int x = margin; x < margin + side; ++x) {
            std::uint8_t* p = canvas.row(y) + x * 4;
            p[0] = 200;
            p[3] = 255;
        }
    return canvas;
}

std::array<std::uint8_t, 4> at(const RgbaImage& image, int x, int y)
{
    const std::uint8_t* p = image.row(y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

TEST(WindowShadow, FallsSoftlyBelowTheWindowAndLeavesItAsItIs)
{
    struct Row {
        const char* name;
        double scale;
    };
    for (const Row& row : { Row { "ordinary screen", 1 }, Row { "high density", 2 } }) {
        SCOPED_TRACE(row.name);
        const int margin = static_cast<int>(64 * row.scale);
        const int side = static_cast<int>(100 * row.scale);
        const RgbaImage canvas = windowOnCanvas(side, margin);
        const RgbaImage shadowed = WindowShadow::under(canvas, row.scale);
        ASSERT_EQ(shadowed.width, canvas.width);
        ASSERT_EQ(shadowed.height, canvas.height);
        const int middle = margin + side / 2;
        const int bottom = margin + side; // first row below the window
        const int step = static_cast<int>(6 * row.scale);

        // The window itself is untouched.
        EXPECT_EQ(at(shadowed, middle, middle), at(canvas, middle, middle));
        EXPECT_EQ(at(shadowed, margin, margin), at(canvas, margin, margin));
        // Below it a black shadow that fades with the distance.
        const auto near = at(shadowed, middle, bottom + step);
        const auto far = at(shadowed, middle, bottom + 4 * step);
        EXPECT_EQ(near[0], 0);
        EXPECT_GT(near[3], 40);
        EXPECT_LT(far[3], near[3]);
        // Dropped downwards: weaker above the window than as far below it.
        EXPECT_LT(at(shadowed, middle, margin - step)[3], near[3]);
        // Left and right alike.
        EXPECT_EQ(at(shadowed, margin - step, middle)[3], at(shadowed, margin + side - 1 + step, middle)[3]);
        // Nothing at the canvas' edges: the margin holds the whole shadow.
        EXPECT_LE(at(shadowed, 0, 0)[3], 3);
        EXPECT_LE(at(shadowed, middle, shadowed.height - 1)[3], 3);
        EXPECT_LE(at(shadowed, 0, middle)[3], 3);
    }
}

TEST(WindowShadow, NothingCastsNothing)
{
    const RgbaImage empty = RgbaImage::blank(80, 60);
    EXPECT_EQ(WindowShadow::under(empty, 1), empty);
    EXPECT_TRUE(WindowShadow::under(RgbaImage {}, 1).isEmpty());
    // A nonsensical scale is taken as 1.
    const RgbaImage canvas = windowOnCanvas(40, 64);
    EXPECT_EQ(WindowShadow::under(canvas, 0), WindowShadow::under(canvas, 1));
}

TEST(WindowShadow, SeeThroughPartsOfTheWindowShowTheShadowThrough)
{
    RgbaImage canvas = windowOnCanvas(60, 64);
    // A half-transparent window pixel over the shadow of the pixels above it.
    std::uint8_t* p = canvas.row(64 + 59) + (64 + 30) * 4;
    p[3] = 128;
    const RgbaImage shadowed = WindowShadow::under(canvas, 1);
    const auto mixed = at(shadowed, 64 + 30, 64 + 59);
    EXPECT_GT(mixed[3], 128);
    EXPECT_LT(mixed[0], 200);
    EXPECT_GT(mixed[0], 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
