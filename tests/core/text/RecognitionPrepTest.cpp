#include "core/text/RecognitionPrep.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

// A page of `lines` bars of ink `lineHeight` rows tall, one line height apart, on a ground.
GreyImage page(int width, int height, int lineHeight, int lines, std::uint8_t ground, std::uint8_t ink)
{
    GreyImage image { width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, ground) };
    for (int l = 0; l < lines; ++l)
        for (int y = lineHeight + l * 2 * lineHeight; y < lineHeight * 2 + l * 2 * lineHeight && y < height; ++y)
            for (int x = 10; x < width - 10; x += 3) // glyph-like: ink with gaps, the ground stays the larger class
                image.row(y)[x] = ink;
    return image;
}

TEST(RecognitionPrep, GreyIsLuminanceOverWhite)
{
    RgbaImage image = RgbaImage::blank(4, 1);
    const std::uint8_t pixels[] = { 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255 };
    std::copy(std::begin(pixels), std::end(pixels), image.pixels.begin());
    const GreyImage grey = RecognitionPrep::grey(image);
    EXPECT_EQ(grey.pixels, (std::vector<std::uint8_t> { 255, 0, 255, 76 }));
    EXPECT_TRUE(RecognitionPrep::grey(RgbaImage {}).isEmpty());
}

TEST(RecognitionPrep, PlanFollowsTheMeasuredGroundAndLineHeight)
{
    struct Row {
        const char* name;
        GreyImage image;
        RecognitionPlan expected;
    };
    const Row rows[] = {
        { "blank_is_left_alone", GreyImage { 200, 100, std::vector<std::uint8_t>(20000, 255) }, { 1, false, 0 } },
        { "large_dark_on_light_left_alone", page(600, 400, 40, 3, 250, 20), { 1, false, 40 } },
        { "small_dark_on_light_scaled_up", page(600, 100, 14, 2, 250, 20), { 3, false, 14 } },
        { "mid_size_scaled_by_two", page(600, 200, 17, 3, 240, 40), { 2, false, 17 } },
        { "light_on_dark_inverted", page(600, 400, 40, 3, 30, 220), { 1, true, 40 } },
        { "low_contrast_grey_on_grey", page(600, 100, 14, 2, 140, 110), { 3, false, 14 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecognitionPrep::plan(row.image), row.expected);
    }
}

TEST(RecognitionPrep, HugeAreasAreScaledDownToTheBound)
{
    const GreyImage tall = page(1920, 12000, 16, 300, 255, 0);
    const RecognitionPlan plan = RecognitionPrep::plan(tall);
    EXPECT_LT(plan.scale, 1);
    const GreyImage prepared = RecognitionPrep::prepared(tall, plan);
    EXPECT_LE(static_cast<std::int64_t>(prepared.width) * prepared.height, RecognitionPrep::maxPixels + 20000);
    EXPECT_EQ(prepared.pixels.size(), static_cast<std::size_t>(prepared.width) * prepared.height);
}

TEST(RecognitionPrep, PreparedImageIsInvertedAndResizedAsPlanned)
{
    GreyImage image { 2, 2, { 0, 255, 255, 0 } };
    const GreyImage inverted = RecognitionPrep::prepared(image, { 1, true, 0 });
    EXPECT_EQ(inverted.pixels, (std::vector<std::uint8_t> { 255, 0, 0, 255 }));

    const GreyImage doubled = RecognitionPrep::prepared(image, { 2, false, 0 });
    ASSERT_EQ(doubled.width, 4);
    ASSERT_EQ(doubled.height, 4);
    EXPECT_EQ(doubled.row(0)[0], 0); // corners keep their values
    EXPECT_EQ(doubled.row(0)[3], 255);
    EXPECT_EQ(doubled.row(3)[3], 0);

    const GreyImage flat { 4, 4, std::vector<std::uint8_t>(16, 90) };
    const GreyImage halved = RecognitionPrep::prepared(flat, { 0.5, false, 0 });
    EXPECT_EQ(halved, (GreyImage { 2, 2, std::vector<std::uint8_t>(4, 90) }));
    const GreyImage tiny = RecognitionPrep::prepared(flat, { 0.01, false, 0 });
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
}

} // namespace
} // namespace zorv
