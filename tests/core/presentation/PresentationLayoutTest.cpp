/*
 * Checks PresentationLayout::compute. It takes an image size in pixels, a scale and a
 * Presentation, and returns a whole-pixel canvas, the window card, the image rectangle inside it
 * and the scale actually used. Padding, frame bars and aspect settings grow the canvas around the
 * image, and an exact size rescales the whole natural layout to fit. Stored values are bounded so
 * no setting can demand a huge canvas. expectLayout checks each row's figures within a shared
 * tolerance, together with the fixed relations between card and image.
 */
#include "core/presentation/PresentationLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Starts from the default Presentation and applies one change, so each row states only how it
// differs.
Presentation look(const std::function<void(Presentation&)>& change)
{
    Presentation p;
    change(p);
    return p;
}

// Builds an aspect named shape from a width-to-height ratio and an optional exact pixel size for
// each side.
Presentation::Aspect ratio(double width, double height, std::optional<std::int64_t> exactWidth = std::nullopt,
    std::optional<std::int64_t> exactHeight = std::nullopt)
{
    return { "shape", width, height, exactWidth, exactHeight };
}

struct Row {
    const char* name;
    double pixelWidth;
    double pixelHeight;
    double scale;
    Presentation presentation;
    double canvasWidth;
    double canvasHeight;
    Rect window;
    Rect image;
    double layoutScale;
};

void expectLayout(const Row& row)
{
    SCOPED_TRACE(row.name);
    const auto layout = PresentationLayout::compute(row.pixelWidth, row.pixelHeight, row.scale, row.presentation);
    // The canvas is always whole pixels.
    EXPECT_EQ(layout.canvasWidth, row.canvasWidth);
    EXPECT_EQ(layout.canvasHeight, row.canvasHeight);
    // Worked figures are given to two decimals.
    const double tolerance = 0.006;
    EXPECT_NEAR(layout.window.x, row.window.x, tolerance);
    EXPECT_NEAR(layout.window.y, row.window.y, tolerance);
    EXPECT_NEAR(layout.window.width, row.window.width, tolerance);
    EXPECT_NEAR(layout.window.height, row.window.height, tolerance);
    EXPECT_NEAR(layout.image.x, row.image.x, tolerance);
    EXPECT_NEAR(layout.image.y, row.image.y, tolerance);
    EXPECT_NEAR(layout.image.width, row.image.width, tolerance);
    EXPECT_NEAR(layout.image.height, row.image.height, tolerance);
    EXPECT_NEAR(layout.scale, row.layoutScale, 0.00001);
    // The card and the image share x and width; the bar sits above the image.
    EXPECT_EQ(layout.window.x, layout.image.x);
    EXPECT_EQ(layout.window.width, layout.image.width);
    EXPECT_DOUBLE_EQ(layout.window.maxY(), layout.image.maxY());
}

TEST(PresentationLayout, WorkedLooks)
{
    // Default padding is 128 pixels per side at scale 2, so 800 by 600 becomes 1056 by 856.
    // Browser frames add an 80-pixel bar and the window frame a 56-pixel bar, and each lowers the
    // image by its bar height. A 16:9 aspect widens the canvas to 856 × 16/9 ≈ 1522 and centres
    // the card at (1522 - 800) / 2 = 361. An exact 1600 by 1200 with no ratio scales 1056 by 856
    // by the tighter factor 1200/856, giving a scale of 2 × 1200/856 ≈ 2.80374 and a card width of
    // 800 × 1200/856 ≈ 1121.50.
    const Row rows[] = {
        { "default_look", 800, 600, 2, Presentation {}, 1056, 856, { 128, 128, 800, 600 }, { 128, 128, 800, 600 }, 2 },
        { "browser_light_frame", 800, 600, 2, look([](auto& p) { p.frame = Presentation::Frame::browserLight; }), 1056,
            936, { 128, 128, 800, 680 }, { 128, 208, 800, 600 }, 2 },
        { "browser_dark_frame", 800, 600, 2, look([](auto& p) { p.frame = Presentation::Frame::browserDark; }), 1056,
            936, { 128, 128, 800, 680 }, { 128, 208, 800, 600 }, 2 },
        { "window_frame", 800, 600, 2, look([](auto& p) { p.frame = Presentation::Frame::window; }), 1056, 912,
            { 128, 128, 800, 656 }, { 128, 184, 800, 600 }, 2 },
        { "widescreen_16_9", 800, 600, 2, look([](auto& p) { p.aspect = Presentation::aspects()[0]; }), 1522, 856,
            { 361, 128, 800, 600 }, { 361, 128, 800, 600 }, 2 },
        { "square_1_1", 800, 600, 2, look([](auto& p) { p.aspect = Presentation::aspects()[2]; }), 1056, 1056,
            { 128, 228, 800, 600 }, { 128, 228, 800, 600 }, 2 },
        { "ratio_already_holds", 800, 600, 2, look([](auto& p) { p.aspect = ratio(1056, 856); }), 1056, 856,
            { 128, 128, 800, 600 }, { 128, 128, 800, 600 }, 2 },
        { "exact_1600_by_1200", 800, 600, 2, look([](auto& p) { p.aspect = Presentation::aspects()[3]; }), 1600, 1200,
            { 239.72, 179.44, 1121.50, 841.12 }, { 239.72, 179.44, 1121.50, 841.12 }, 2.80374 },
        { "exact_size_without_ratio", 800, 600, 2, look([](auto& p) { p.aspect = ratio(0, 0, 1600, 1200); }), 1600,
            1200, { 239.25, 179.44, 1121.50, 841.12 }, { 239.25, 179.44, 1121.50, 841.12 }, 2.80374 },
        { "exact_width_only_keeps_ratio", 800, 600, 2,
            look([](auto& p) { p.aspect = ratio(4, 3, 1600, std::nullopt); }), 1141, 856, { 171, 128, 800, 600 },
            { 171, 128, 800, 600 }, 2 },
        { "exact_size_zero_is_ignored", 800, 600, 2, look([](auto& p) { p.aspect = ratio(4, 3, 0, 1200); }), 1141, 856,
            { 171, 128, 800, 600 }, { 171, 128, 800, 600 }, 2 },
        { "negative_ratio_term_is_ignored", 800, 600, 2, look([](auto& p) { p.aspect = ratio(-16, 9); }), 1056, 856,
            { 128, 128, 800, 600 }, { 128, 128, 800, 600 }, 2 },
        { "half_point_padding_rounds_away_from_zero", 800, 600, 1, look([](auto& p) { p.padding = 0.5; }), 801, 601,
            { 1, 1, 800, 600 }, { 1, 1, 800, 600 }, 1 },
        { "window_frame_square_exact_size", 100, 100, 1, look([](auto& p) {
             // With no padding the card is only the frame bar plus the image.
             p.padding = 0;
             p.frame = Presentation::Frame::window;
             // The natural layout is 100 wide and 128 tall, a 28-point bar over the image. The
             // exact 1000 by 1000 canvas rescales it by min(1000/100, 1000/128) = 7.8125, which
             // gives a 781.25-wide card at x = (1000 - 781.25) / 2 = 109.375 and puts the image 28
             // × 7.8125 = 218.75 below the top.
             p.aspect = ratio(1, 1, 1000, 1000);
         }),
            1000, 1000, { 109.375, 0, 781.25, 1000 }, { 109.375, 218.75, 781.25, 781.25 }, 7.8125 },
        { "no_padding_fits_the_image", 640, 480, 1, look([](auto& p) { p.padding = 0; }), 640, 480, { 0, 0, 640, 480 },
            { 0, 0, 640, 480 }, 1 },
    };
    // An exact size needs both sides. With only a width, or with a zero side, the 4:3 ratio alone
    // applies: 856 × 4/3 = 1141.33 rounds to 1141 and the card sits at 171. A negative ratio term
    // leaves the padded size unchanged.
    for (const auto& row : rows)
        expectLayout(row);
}

TEST(PresentationLayout, StoredSizesCannotDemandAHugeCanvas)
{
    // Padding of 1e9 yields 1000 pixels per side here (100 + 2 × 1000 = 2100), and negative
    // padding counts as none. No canvas side exceeds 16384: an INT_MAX square clamps to 16384 by
    // 16384, and 100000 by 50000 or its 200-billion form keeps 2:1 as 16384 by 8192. A side driven
    // by a ratio stops at 16 times the other, as in 856 × 16 = 13696 and 1056 × 16 = 16896.
    const Row rows[] = {
        { "padding_beyond_the_bound", 100, 100, 1, look([](auto& p) { p.padding = 1e9; }), 2100, 2100,
            { 1000, 1000, 100, 100 }, { 1000, 1000, 100, 100 }, 1 },
        { "negative_padding_acts_as_none", 800, 600, 2, look([](auto& p) { p.padding = -300; }), 800, 600,
            { 0, 0, 800, 600 }, { 0, 0, 800, 600 }, 2 },
        { "largest_exact_size", 800, 600, 2, look([](auto& p) { p.aspect = ratio(1, 1, INT_MAX, INT_MAX); }), 16384,
            16384, { 1985.94, 3537.45, 12412.12, 9309.09 }, { 1985.94, 3537.45, 12412.12, 9309.09 },
            16384.0 / 1056 * 2 },
        { "oversized_exact_size_keeps_its_shape", 800, 600, 2,
            look([](auto& p) { p.aspect = ratio(0, 0, 100000, 50000); }), 16384, 8192,
            { 4363.96, 1224.97, 7656.07, 5742.06 }, { 4363.96, 1224.97, 7656.07, 5742.06 }, 8192.0 / 856 * 2 },
        { "exact_size_beyond_32_bits_keeps_its_shape", 800, 600, 2,
            look([](auto& p) { p.aspect = ratio(0, 0, 200'000'000'000, 100'000'000'000); }), 16384, 8192,
            { 4363.96, 1224.97, 7656.07, 5742.06 }, { 4363.96, 1224.97, 7656.07, 5742.06 }, 8192.0 / 856 * 2 },
        { "bound_exact_side_is_kept", 800, 600, 2, look([](auto& p) { p.aspect = ratio(0, 0, 16384, 856); }), 16384,
            856, { 7792, 128, 800, 600 }, { 7792, 128, 800, 600 }, 2 },
        { "extreme_wide_ratio", 800, 600, 2, look([](auto& p) { p.aspect = ratio(1e6, 1); }), 13696, 856,
            { 6448, 128, 800, 600 }, { 6448, 128, 800, 600 }, 2 },
        { "extreme_tall_ratio", 800, 600, 2, look([](auto& p) { p.aspect = ratio(1, 1e300); }), 1056, 16896,
            { 128, 8148, 800, 600 }, { 128, 8148, 800, 600 }, 2 },
    };
    // An exact 16384 by 856 is within the bound and is kept, which centres the card at (16384 -
    // 800) / 2 = 7792 at the unchanged scale 2.
    for (const auto& row : rows)
        expectLayout(row);
}

TEST(PresentationLayout, CornerRadiusShadowTextureBackdropAndAddressDoNotMove)
{
    // The same image and scale must give identical layouts with and without these settings, so
    // none of them changes the geometry.
    const auto plain = PresentationLayout::compute(1234, 567, 1.5, Presentation {});
    const auto dressed = PresentationLayout::compute(1234, 567, 1.5, look([](auto& p) {
        p.backdrop = Presentation::Backdrop::wallpaper();
        p.cornerRadius = 40;
        p.shadow = 1;
        p.urlText = "example.com";
        p.imageOptions = { { 0, 0 }, 1 };
        p.texture = { BackgroundTexture::Kind::grid, 1 };
    }));
    EXPECT_EQ(plain, dressed);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
