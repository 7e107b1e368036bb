#include "core/image/ImageCrop.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Each pixel's red and green say where it came from.
RgbaImage coordinates(int width, int height)
{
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
        ASSERT_EQ(cut->pixels.size(), static_cast<std::size_t>(cut->width * cut->height * 4));
        for (int y = 0; y < cut->height; ++y)
            for (int x = 0; x < cut->width; ++x) {
                const std::uint8_t* p = cut->row(y) + x * 4;
                ASSERT_EQ(p[0], row.expected->x + x);
                ASSERT_EQ(p[1], row.expected->y + y);
            }
    }
}

TEST(ImageCrop, NothingIsCutFromAnEmptyImage)
{
    EXPECT_EQ(crop(RgbaImage {}, { 0, 0, 1, 1 }), std::nullopt);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
