/*
 * Checks how BackgroundImageOptions places an image so it covers a target rectangle, how it turns
 * a blur amount into a radius, what its default value is and what its JSON form looks like. The
 * table tests build options from a focus point and a blur amount. They compare coverRect or
 * blurRadius against rectangles and radii worked out by hand. The JSON test writes options, reads
 * them back through fromJson and feeds it malformed objects that must be rejected.
 */
#include "core/background/BackgroundImageOptions.h"
#include "core/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The image is scaled until it covers the target, and the overflow is split by the focus clamped
// to 0..1. For example, a 200x100 image in a 100x100 target keeps scale 1 and overflows by 100 on
// x, and focus 0.5 puts its left edge at -50. A 50x50 image in the 100x200 target at (10,20)
// scales by 4 to 200x200 and overflows by 100 on x, so x is 10 - 50 = -40 while y stays 20.
TEST(BackgroundImageOptions, CoverRectSplitsTheOverflowByTheFocus)
{
    struct Row {
        const char* name;
        Point focus;
        double imageWidth;
        double imageHeight;
        Rect target;
        Rect expected;
    };
    // A zero or negative image size gives back the target unchanged. A NaN focus coordinate
    // behaves like 0, so the left edge is kept. A focus of {2,-1} clamps x to 1, giving -100,
    // while y has no overflow to move.
    const Row rows[] = {
        { "wide_image_centred", { 0.5, 0.5 }, 200, 100, { 0, 0, 100, 100 }, { -50, 0, 200, 100 } },
        { "wide_image_left_edge_kept", { 0, 0.5 }, 200, 100, { 0, 0, 100, 100 }, { 0, 0, 200, 100 } },
        { "wide_image_right_edge_kept", { 1, 0.5 }, 200, 100, { 0, 0, 100, 100 }, { -100, 0, 200, 100 } },
        { "small_image_is_enlarged", { 0.5, 0.5 }, 50, 50, { 10, 20, 100, 200 }, { -40, 20, 200, 200 } },
        { "tall_image_top_kept", { 0.5, 0 }, 100, 400, { 0, 0, 100, 100 }, { 0, 0, 100, 400 } },
        { "tall_image_bottom_kept", { 0.5, 1 }, 100, 400, { 0, 0, 100, 100 }, { 0, -300, 100, 400 } },
        { "focus_outside_acts_as_its_limit", { 2, -1 }, 200, 100, { 0, 0, 100, 100 }, { -100, 0, 200, 100 } },
        { "focus_below_zero_on_x", { -3, 7 }, 100, 400, { 0, 0, 100, 100 }, { 0, -300, 100, 400 } },
        { "zero_width_gives_target", { 0.5, 0.5 }, 0, 100, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "zero_height_gives_target", { 0.5, 0.5 }, 100, 0, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "negative_size_gives_target", { 0.5, 0.5 }, -10, 100, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "nan_focus_acts_as_zero", { std::numeric_limits<double>::quiet_NaN(), 0.5 }, 200, 100, { 0, 0, 100, 100 },
            { 0, 0, 200, 100 } },
    };
    for (const auto& row : rows) {
        // Adds the row name to any failure message; EXPECT lets the remaining rows run after a
        // failure.
        SCOPED_TRACE(row.name);
        // Blur is 0 because only placement is checked here.
        const BackgroundImageOptions options { row.focus, 0 };
        EXPECT_EQ(options.coverRect(row.imageWidth, row.imageHeight, row.target), row.expected);
    }
}

// The blur amount is clamped to 0..1 and multiplied by 4% of the longer side: 0.5 x 0.04 x 1000 =
// 20, and for the portrait row 1 x 0.04 x 800 = 32.
TEST(BackgroundImageOptions, BlurRadiusIsAtMostFourPercentOfTheLongerSide)
{
    struct Row {
        const char* name;
        double blur;
        double width;
        double height;
        double expected;
    };
    const Row rows[] = {
        { "half_blur_landscape", 0.5, 1000, 500, 20 },
        { "above_one_acts_as_one", 2, 1000, 500, 40 },
        { "negative_acts_as_none", -1, 1000, 500, 0 },
        { "full_blur_portrait_uses_height", 1, 300, 800, 32 },
        { "none", 0, 1000, 1000, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(
            (BackgroundImageOptions { { 0.5, 0.5 }, row.blur }.blurRadius(row.width, row.height)), row.expected);
    }
}

TEST(BackgroundImageOptions, DefaultIsACentredSharpCrop)
{
    const auto options = BackgroundImageOptions::defaultValue();
    EXPECT_EQ(options, (BackgroundImageOptions { { 0.5, 0.5 }, 0 }));
    // A 300x100 image in a 100x100 target keeps scale 1 and overflows by 200 on x; the centred
    // focus shifts it by half of that, to -100.
    EXPECT_EQ(options.coverRect(300, 100, { 0, 0, 100, 100 }), (Rect { -100, 0, 300, 100 }));
    EXPECT_EQ(options.blurRadius(4000, 3000), 0);
}

TEST(BackgroundImageOptions, JsonFormRequiresFocusAndBlur)
{
    // A focus y of 1.5 lies outside 0..1, yet it is written and read back as given, so the JSON
    // form does not clamp.
    const BackgroundImageOptions options { { 0.25, 1.5 }, 0.75 };
    // Compact output, with focus written before blur.
    EXPECT_EQ(json::write(options.toJson()), R"({"focus":{"x":0.25,"y":1.5},"blur":0.75})");
    EXPECT_EQ(BackgroundImageOptions::fromJson(json::Json::parse(json::write(options.toJson()))), options);

    struct Row {
        const char* name;
        const char* text;
        bool decodes;
    };
    // Extra keys are ignored. A missing, null or wrongly typed member, or a value that is not an
    // object, raises json::DecodeError.
    const Row rows[] = {
        { "extra_key_is_ignored", R"({"focus":{"x":0,"y":1},"blur":0,"other":true})", true },
        { "missing_blur", R"({"focus":{"x":0,"y":1}})", false },
        { "missing_focus", R"({"blur":0})", false },
        { "null_blur", R"({"focus":{"x":0,"y":1},"blur":null})", false },
        { "blur_as_text", R"({"focus":{"x":0,"y":1},"blur":"0"})", false },
        { "focus_without_y", R"({"focus":{"x":0},"blur":0})", false },
        { "not_an_object", "[]", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto value = json::Json::parse(row.text);
        if (row.decodes) {
            EXPECT_NO_THROW(BackgroundImageOptions::fromJson(value));
        } else {
            EXPECT_THROW(BackgroundImageOptions::fromJson(value), json::DecodeError);
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
