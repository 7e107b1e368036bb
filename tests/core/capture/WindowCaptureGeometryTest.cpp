/*
 * Checks the geometry and pixel steps of a window capture. displayIndex picks the display a frame
 * lies on, and scaleFor finds its scale. captureRect widens the frame by a shadow margin and cuts
 * it to the display, and onTransparentCanvas places the window's pixels in that rectangle.
 * finished, composited and trimmedToVisible then turn the canvas into the image for each
 * WindowBackground. frameOf derives a frame from the client area and its insets.
 */
#include "core/capture/WindowCaptureGeometry.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Writes the same four bytes into every pixel, stepping through the buffer four bytes at a time.
RgbaImage filled(int width, int height, std::array<std::uint8_t, 4> rgba)
{
    RgbaImage image = RgbaImage::blank(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4)
        std::copy(rgba.begin(), rgba.end(), image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    return image;
}

std::array<std::uint8_t, 4> pixel(const RgbaImage& image, int x, int y)
{
    // Pixel x of row y starts x × 4 bytes into that row.
    const std::uint8_t* p = image.row(y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

TEST(WindowBackground, RawValuesRoundTripAndUnknownTextsGiveNothing)
{
    // Every background survives rawValue then fromRaw; text such as "Solid" or the empty string
    // gives nothing.
    for (WindowBackground background : kAllWindowBackgrounds)
        EXPECT_EQ(fromRaw<WindowBackground>(rawValue(background)), background);
    EXPECT_EQ(rawValue(WindowBackground::trimShadow), "trimShadow");
    EXPECT_FALSE(fromRaw<WindowBackground>("Solid"));
    EXPECT_FALSE(fromRaw<WindowBackground>(""));
    EXPECT_EQ(rawValue(WindowCaptureError::noDisplay), "noDisplay");
    EXPECT_EQ(rawValue(WindowCaptureError::noWindow), "noWindow");
}

TEST(WindowCaptureGeometry, TheDisplayHoldingTheLargerPartWins)
{
    const std::vector<PixelRect> sideBySide = { { 0, 0, 1920, 1080 }, { 1920, 0, 2560, 1440 } };
    struct Row {
        const char* name;
        PixelRect frame;
        std::vector<PixelRect> displays;
        std::optional<std::size_t> expected;
    };
    // The display with the larger overlap wins. At x 1800 the 400-wide frame has 120 columns on
    // the first display and 280 on the second. At x 1720 it has 200 on each, and the first listed
    // wins. A frame that only touches an edge, lies off every display or has no area gives
    // nothing, as does an empty display list.
    const Row rows[] = {
        { "wholly_on_the_first", { 100, 100, 400, 300 }, sideBySide, 0 },
        { "wholly_on_the_second", { 2000, 100, 400, 300 }, sideBySide, 1 },
        { "larger_part_on_the_second", { 1800, 100, 400, 300 }, sideBySide, 1 },
        { "equal_parts_first_listed_wins", { 1720, 100, 400, 300 }, sideBySide, 0 },
        { "touching_an_edge_only", { 1920 + 2560, 0, 100, 100 }, sideBySide, std::nullopt },
        { "off_every_display", { -500, -500, 100, 100 }, sideBySide, std::nullopt },
        { "no_displays", { 0, 0, 100, 100 }, {}, std::nullopt },
        { "empty_frame", { 10, 10, 0, 0 }, sideBySide, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowCaptureGeometry::displayIndex(row.frame, row.displays), row.expected);
    }
}

TEST(WindowCaptureGeometry, ScaleIsThatOfTheWindowsScreenAndOneWhenNoneMatches)
{
    const std::vector<ScreenScale> screens = { { "eDP-1", { 0, 0, 2880, 1800 }, 2 },
        { "HDMI-1", { 2880, 0, 1920, 1080 }, 1 }, { "DP-2", { 4800, 0, 3840, 2160 }, 1.5 } };
    struct Row {
        const char* name;
        std::string displayName;
        PixelRect display;
        std::vector<ScreenScale> screens;
        double expected;
    };
    // Lookup goes by name first, then by the display's bounds, so XWAYLAND0 gets DP-2's 1.5. It
    // falls back to 1, and a screen with scale 0 is skipped.
    const Row rows[] = {
        { "by_name_high_density", "eDP-1", { 0, 0, 2880, 1800 }, screens, 2 },
        { "by_name_ordinary", "HDMI-1", { 2880, 0, 1920, 1080 }, screens, 1 },
        { "by_name_fractional", "DP-2", { 4800, 0, 3840, 2160 }, screens, 1.5 },
        { "name_unknown_falls_to_bounds", "XWAYLAND0", { 4800, 0, 3840, 2160 }, screens, 1.5 },
        { "no_matching_screen_is_one_not_two", "VGA-1", { 0, 2000, 1024, 768 }, screens, 1 },
        { "no_screens_at_all", "eDP-1", { 0, 0, 2880, 1800 }, {}, 1 },
        { "unusable_scale_ignored", "X", { 0, 0, 10, 10 }, { { "X", { 0, 0, 10, 10 }, 0 } }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowCaptureGeometry::scaleFor(row.displayName, row.display, row.screens), row.expected);
    }
}

TEST(WindowCaptureGeometry, CaptureRectGrowsByTheMarginExceptForTrimShadowAndStaysOnTheDisplay)
{
    const PixelRect display { 0, 0, 1920, 1080 };
    struct Row {
        const char* name;
        PixelRect frame;
        WindowBackground background;
        PixelRect display;
        double scale;
        PixelRect expected;
    };
    // The margin is 64 points times the scale: 64 at 1x grows 300,200,400,300 to 236,136,528,428,
    // 128 at 2x and 80 at 1.25x. trimShadow adds none. The result is cut to the display, so
    // 10,20,400,300 grows to −54,−44,528,428 and becomes 0,0,474,384. Coordinates stay absolute on
    // a second display. No overlap gives an empty rectangle, as does a frame whose right edge,
    // 2147483600, passes 2^31 − 1.
    const Row rows[] = {
        { "transparent_at_1x", { 300, 200, 400, 300 }, WindowBackground::transparent, display, 1,
            { 236, 136, 528, 428 } },
        { "solid_at_2x_margin_128_pixels", { 300, 200, 800, 600 }, WindowBackground::solid, display, 2,
            { 172, 72, 1056, 856 } },
        { "fractional_scale_rounds_the_margin", { 300, 200, 400, 300 }, WindowBackground::transparent, display, 1.25,
            { 220, 120, 560, 460 } },
        { "trim_shadow_is_the_frame", { 300, 200, 800, 600 }, WindowBackground::trimShadow, display, 2,
            { 300, 200, 800, 600 } },
        { "margin_cut_at_the_display_edge", { 10, 20, 400, 300 }, WindowBackground::transparent, display, 1,
            { 0, 0, 474, 384 } },
        { "straddling_cut_to_the_display", { 1800, 900, 400, 300 }, WindowBackground::trimShadow, display, 1,
            { 1800, 900, 120, 180 } },
        { "second_display_origin", { 2000, 100, 400, 300 }, WindowBackground::trimShadow, { 1920, 0, 2560, 1440 }, 1,
            { 2000, 100, 400, 300 } },
        { "off_the_display", { 3000, 100, 400, 300 }, WindowBackground::trimShadow, display, 1, {} },
        { "empty_frame", { 100, 100, 0, 300 }, WindowBackground::transparent, display, 1, {} },
        { "huge_coordinates_do_not_wrap", { 2147483000, 0, 600, 100 }, WindowBackground::transparent, display, 1, {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowCaptureGeometry::captureRect(row.frame, row.background, row.display, row.scale), row.expected);
    }
    // A 400 × 300 point window at scale 2 with no margin gives 800 × 600 pixels.
    const PixelRect trimmed
        = WindowCaptureGeometry::captureRect({ 100, 100, 800, 600 }, WindowBackground::trimShadow, display, 2);
    EXPECT_EQ(trimmed.width, 800);
    EXPECT_EQ(trimmed.height, 600);
}

TEST(WindowCaptureGeometry, TreatmentsOfAWindowOnItsTransparentMargin)
{
    const PixelRect windowRect { 100, 100, 20, 10 };
    const RgbaImage window = filled(20, 10, { 200, 40, 40, 255 });
    // A 20×10 window at 100,100 with the 64 margin gives the capture rect 36,36,148,138. The
    // window therefore lands at 64,64 on the canvas, its last column is 83, and column 84 is
    // margin.
    const PixelRect captureRect
        = WindowCaptureGeometry::captureRect(windowRect, WindowBackground::transparent, { 0, 0, 1920, 1080 }, 1);
    const RgbaImage canvas = WindowCaptureGeometry::onTransparentCanvas(window, windowRect, captureRect);
    ASSERT_EQ(canvas.width, 148);
    ASSERT_EQ(canvas.height, 138);
    EXPECT_EQ(pixel(canvas, 0, 0), (std::array<std::uint8_t, 4> { 0, 0, 0, 0 }));
    EXPECT_EQ(pixel(canvas, 64, 64), (std::array<std::uint8_t, 4> { 200, 40, 40, 255 }));
    EXPECT_EQ(pixel(canvas, 83, 73), (std::array<std::uint8_t, 4> { 200, 40, 40, 255 }));
    EXPECT_EQ(pixel(canvas, 84, 73), (std::array<std::uint8_t, 4> { 0, 0, 0, 0 }));

    // transparent gives back exactly the window's pixels. solid does too, because the opaque
    // window hides the colour, and trimShadow returns the canvas as taken.
    const RgbaImage transparent = WindowCaptureGeometry::finished(canvas, WindowBackground::transparent, {});
    EXPECT_EQ(transparent, window);

    const RGBA grey = RGBA::fromHex(0xE5E5EA);
    const RgbaImage solid = WindowCaptureGeometry::finished(canvas, WindowBackground::solid, grey);
    EXPECT_EQ(solid, window); // an opaque window covers the colour entirely

    const RgbaImage asTaken = WindowCaptureGeometry::finished(canvas, WindowBackground::trimShadow, grey);
    EXPECT_EQ(asTaken, canvas);
}

TEST(WindowCaptureGeometry, SolidLaysASoftShadowOverTheColourFullyOpaque)
{
    RgbaImage image = RgbaImage::blank(3, 1);
    const std::uint8_t shadow[] = { 0, 0, 0, 0, 0, 0, 0, 128, 255, 255, 255, 255 };
    std::copy(std::begin(shadow), std::end(shadow), image.pixels.begin());
    // Each pixel is laid over the colour and made opaque, so a clear pixel gives the colour,
    // 229,229,234. Black at alpha 128 keeps 127/255 of it: 229 × 127 / 255 = 114.05 becomes 114,
    // and 234 × 127 / 255 = 116.54 becomes 117. Opaque white stays white.
    const RgbaImage out = WindowCaptureGeometry::composited(image, RGBA::fromHex(0xE5E5EA));
    EXPECT_EQ(pixel(out, 0, 0), (std::array<std::uint8_t, 4> { 229, 229, 234, 255 }));
    EXPECT_EQ(pixel(out, 1, 0), (std::array<std::uint8_t, 4> { 114, 114, 117, 255 }));
    EXPECT_EQ(pixel(out, 2, 0), (std::array<std::uint8_t, 4> { 255, 255, 255, 255 }));
}

TEST(WindowCaptureGeometry, TrimmingKeepsWhatIsAboveTheThresholdAndNothingElse)
{
    struct Row {
        const char* name;
        std::vector<std::pair<std::pair<int, int>, std::uint8_t>> alphas; // (x, y) → alpha on a 6 × 5 image
        PixelSize expected;
    };
    // Alpha 4 or more counts as visible, and the result is the smallest box holding every visible
    // pixel, so points 1,1 and 4,3 give 4 × 3. With nothing visible the image keeps its full size.
    const Row rows[] = {
        { "nothing_visible_keeps_the_margin", {}, { 6, 5 } },
        { "alpha_three_is_not_visible", { { { 2, 2 }, 3 } }, { 6, 5 } },
        { "alpha_four_is", { { { 2, 2 }, 4 } }, { 1, 1 } },
        { "box_of_two_points", { { { 1, 1 }, 255 }, { { 4, 3 }, 90 } }, { 4, 3 } },
        { "whole_image", { { { 0, 0 }, 255 }, { { 5, 4 }, 255 } }, { 6, 5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RgbaImage image = RgbaImage::blank(6, 5);
        for (const auto& [at, alpha] : row.alphas)
            image.row(at.second)[at.first * 4 + 3] = alpha;
        const RgbaImage trimmed = WindowCaptureGeometry::trimmedToVisible(image);
        EXPECT_EQ((PixelSize { trimmed.width, trimmed.height }), row.expected);
    }
}

TEST(WindowCaptureGeometry, CanvasRefusesPixelsThatDoNotFitTheirRectangle)
{
    const RgbaImage window = filled(20, 10, { 1, 2, 3, 255 });
    // The canvas is empty when the pixels don't match the window rect (20 columns for a 21-wide
    // rect) or when the window and capture rect don't overlap.
    EXPECT_TRUE(WindowCaptureGeometry::onTransparentCanvas(window, { 0, 0, 21, 10 }, { 0, 0, 50, 50 }).isEmpty());
    EXPECT_TRUE(WindowCaptureGeometry::onTransparentCanvas(window, { 0, 0, 20, 10 }, { 100, 100, 5, 5 }).isEmpty());
    // A window reaching past the capture rectangle (the display's edge) is cut to it.
    const RgbaImage cut = WindowCaptureGeometry::onTransparentCanvas(window, { -5, 0, 20, 10 }, { 0, 0, 30, 10 });
    ASSERT_EQ(cut.width, 30);
    EXPECT_EQ(pixel(cut, 14, 5), (std::array<std::uint8_t, 4> { 1, 2, 3, 255 }));
    EXPECT_EQ(pixel(cut, 15, 5), (std::array<std::uint8_t, 4> { 0, 0, 0, 0 }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(WindowCaptureGeometry, FrameIsTheClientWithDecorationsAndWithoutADrawnShadow)
{
    const PixelRect client { 400, 300, 800, 600 };
    struct Row {
        const char* name;
        EdgeInsets decorations;
        EdgeInsets shadow;
        PixelRect expected;
    };
    // Insets read as left, right, top, bottom. Decorations 1,1,20,1 move the origin out by 1 and
    // 20 and add 2 and 21 to the size. Shadow 26,26,23,29 moves it in by 26 and 23 and takes 52
    // off each side length. Negative or oversized insets leave the client unchanged. A shadow
    // wider than the window leaves a 1 × 1 frame at the shifted origin, 400 + 500 and 300 + 400.
    const Row rows[] = {
        { "bare_client", {}, {}, client },
        { "title_bar_and_borders", { 1, 1, 20, 1 }, {}, { 399, 280, 802, 621 } },
        { "client_side_shadow_cut_away", {}, { 26, 26, 23, 29 }, { 426, 323, 748, 548 } },
        { "absurd_widths_ignored", { -5, 99999, 0, 0 }, { 0, 0, -1, 5000 }, client },
        { "shadow_wider_than_the_window_keeps_a_pixel", {}, { 500, 500, 400, 400 }, { 900, 700, 1, 1 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowCaptureGeometry::frameOf(client, row.decorations, row.shadow), row.expected);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
