/*
 * Checks crop, which copies the part of a PixelRect that lies on an RgbaImage or gives nullopt
 * when nothing does. It also checks subtract, which removes a cut from a list of rectangles. Crop
 * output is checked pixel by pixel against an image whose red and green bytes are each pixel's own
 * x and y. Subtraction is checked by counting, on a 24 × 24 grid, how many rectangles cover each
 * cell before and after.
 */
#include "core/image/ImageCrop.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <random>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Each pixel's red and green say where it came from.
RgbaImage coordinates(int width, int height)
{
    // Coordinates are stored as bytes, so images built here must stay under 256 on each side;
    // alpha is set opaque.
    RgbaImage image = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[3] = 255;
        }
    return image;
}

TEST(ImageCrop, CutsThePartOfTheRectangleThatLiesOnTheImage)
{
    struct Row {
        const char* name;
        PixelRect rect;
        std::optional<PixelRect> expected; // in source pixels
    };
    // {-3, -2, 6, 5} ends at x 3 and y 3, so 3 × 3 survives. Rectangles whose far edge passes
    // INT_MAX, or whose right edge INT_MIN + INT_MAX = −1 lies left of the image, give nullopt.
    const Row rows[] = {
        { "inside", { 2, 3, 4, 5 }, PixelRect { 2, 3, 4, 5 } },
        { "whole_image", { 0, 0, 20, 10 }, PixelRect { 0, 0, 20, 10 } },
        { "one_pixel_bottom_right", { 19, 9, 1, 1 }, PixelRect { 19, 9, 1, 1 } },
        { "partly_left_and_above", { -3, -2, 6, 5 }, PixelRect { 0, 0, 3, 3 } },
        { "partly_right_and_below", { 15, 8, 10, 10 }, PixelRect { 15, 8, 5, 2 } },
        { "larger_than_the_image", { -5, -5, 100, 100 }, PixelRect { 0, 0, 20, 10 } },
        { "entirely_right", { 20, 0, 5, 5 }, std::nullopt },
        { "entirely_above", { 0, -5, 5, 5 }, std::nullopt },
        { "empty_width", { 2, 2, 0, 5 }, std::nullopt },
        { "negative_height", { 2, 2, 5, -1 }, std::nullopt },
        { "edges_beyond_int", { INT_MAX - 1, 0, INT_MAX, 5 }, std::nullopt },
        { "far_left_huge_width", { INT_MIN, 0, INT_MAX, 5 }, std::nullopt },
    };
    const RgbaImage image = coordinates(20, 10);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<RgbaImage> cut = crop(image, row.rect);
        ASSERT_EQ(cut.has_value(), row.expected.has_value());
        if (!cut)
            continue;
        ASSERT_EQ(cut->width, row.expected->width);
        ASSERT_EQ(cut->height, row.expected->height);
        // The crop's buffer holds exactly width × height × 4 bytes.
        ASSERT_EQ(cut->pixels.size(), static_cast<std::size_t>(cut->width * cut->height * 4));
        for (int y = 0; y < cut->height; ++y)
            for (int x = 0; x < cut->width; ++x) {
                const std::uint8_t* p = cut->row(y) + x * 4;
                // Red and green hold the source position, so each pixel must equal the expected
                // origin plus its offset in the crop.
                ASSERT_EQ(p[0], row.expected->x + x);
                ASSERT_EQ(p[1], row.expected->y + y);
            }
    }
}

TEST(ImageCrop, NothingIsCutFromAnEmptyImage)
{
    EXPECT_EQ(crop(RgbaImage {}, { 0, 0, 1, 1 }), std::nullopt);
}

// How often each cell of a 24 × 24 grid is covered by `rects`.
std::vector<int> coverage(const std::vector<PixelRect>& rects)
{
    // A cell counts as covered when its 1 × 1 rectangle intersects a given rectangle.
    std::vector<int> cells(24 * 24, 0);
    for (const PixelRect& rect : rects)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (!intersection(rect, { x, y, 1, 1 }).isEmpty())
                    ++cells[static_cast<std::size_t>(y * 24 + x)];
    return cells;
}

// Every cell of the rectangles outside the cut is covered once, no cell inside it is.
void expectSubtracted(const std::vector<PixelRect>& rects, const PixelRect& cut)
{
    // Cells in the cut must end uncovered, and every other cell must keep its previous count, so
    // no piece overlaps another.
    const std::vector<PixelRect> left = subtract(rects, cut);
    const std::vector<int> before = coverage(rects);
    const std::vector<int> after = coverage(left);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const std::size_t cell = static_cast<std::size_t>(y * 24 + x);
            const bool inCut = !intersection(cut, { x, y, 1, 1 }).isEmpty();
            ASSERT_EQ(after[cell], inCut ? 0 : before[cell]) << "cell " << x << "," << y;
        }
    for (const PixelRect& rect : left)
        EXPECT_FALSE(rect.isEmpty());
}

TEST(RectSubtraction, LeavesWhatTheCutMissesExactlyOnce)
{
    struct Row {
        const char* name;
        std::vector<PixelRect> rects;
        PixelRect cut;
        std::size_t pieces;
    };
    // A hole leaves four bands, and a corner cut leaves two. A cut that only touches an edge
    // leaves the rectangle whole. A zero-width rectangle is dropped even when the cut misses it.
    const Row rows[] = {
        { "hole_in_the_middle", { { 2, 2, 10, 10 } }, { 5, 5, 2, 2 }, 4 },
        { "cut_covers_all", { { 2, 2, 10, 10 } }, { 0, 0, 20, 20 }, 0 },
        { "cut_misses", { { 2, 2, 10, 10 } }, { 15, 15, 3, 3 }, 1 },
        { "cut_touches_the_edge", { { 2, 2, 10, 10 } }, { 12, 2, 3, 10 }, 1 },
        { "cut_takes_the_top", { { 2, 2, 10, 10 } }, { 0, 0, 20, 5 }, 1 },
        { "cut_takes_a_corner", { { 2, 2, 10, 10 } }, { 8, 8, 10, 10 }, 2 },
        { "cut_through_the_middle", { { 2, 2, 10, 10 } }, { 0, 6, 20, 2 }, 2 },
        { "empty_rect_goes", { { 2, 2, 0, 10 }, { 3, 3, 4, 4 } }, { 20, 20, 1, 1 }, 1 },
        { "empty_cut", { { 2, 2, 10, 10 } }, { 5, 5, 0, 0 }, 1 },
        { "several_rects", { { 0, 0, 6, 6 }, { 10, 10, 6, 6 } }, { 4, 4, 8, 8 }, 4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectSubtracted(row.rects, row.cut);
        EXPECT_EQ(subtract(row.rects, row.cut).size(), row.pieces);
    }
}

TEST(RectSubtraction, RandomCutsInTurnLeaveTheSameCellsAsThePlainCount)
{
    // Positions from −3 let rectangles stick out of the grid; only cells 0..23 are counted.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> at(-3, 22);
    std::uniform_int_distribution<int> side(0, 14);
    for (int round = 0; round < 200; ++round) {
        std::vector<PixelRect> rects { { at(random), at(random), side(random), side(random) } };
        for (int cuts = 0; cuts < 4; ++cuts) {
            const PixelRect cut { at(random), at(random), side(random), side(random) };
            SCOPED_TRACE(round);
            expectSubtracted(rects, cut);
            // Each round applies four cuts in turn to the previous result, checking each step.
            rects = subtract(rects, cut);
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
