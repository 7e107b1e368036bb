/*
 * Tests RecordingLayout, which places a captured source on an output canvas for a style. The style
 * sets the background padding and window bar, the output format and resolution, and whether the
 * source fills the frame or fits inside it. compute gives the canvas size, the window and image
 * rectangles, the scale applied to padding and bar, and baseCrop, the part of the source shown.
 * scaled shrinks a layout into a box, fitted centres a rectangle of a given aspect, and
 * presentationLayout carries the canvas, window, image and scale over.
 */
#include "core/recording/RecordingLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using F = RecordingStyle::Format;
using R = RecordingStyle::Resolution;

// Sets only the style fields these tests vary and leaves the rest at their defaults.
RecordingStyle style(
    bool backgroundOn, double padding, Presentation::Frame frame, F format, R resolution, bool fillFrame)
{
    RecordingStyle s;
    s.backgroundOn = backgroundOn;
    s.background.padding = padding;
    s.background.frame = frame;
    s.format = format;
    s.resolution = resolution;
    s.fillFrame = fillFrame;
    return s;
}

// Compares each side within 1e-9, since the layout is computed in doubles.
void expectRect(const Rect& actual, const Rect& expected, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

TEST(RecordingLayout, Compute)
{
    const auto none = Presentation::Frame::none;
    const auto window = Presentation::Frame::window;
    struct Row {
        const char* name;
        double ws;
        double hs;
        double k;
        RecordingStyle style;
        std::int64_t canvasWidth;
        std::int64_t canvasHeight;
        Rect window;
        Rect image;
        double scale;
        Rect baseCrop;
    };
    // 1012.5 / 2880 × 2: the scale when a 2880-wide source at factor 2 is shown 1012.5 pixels
    // wide.
    const double s = 0.703125;
    // In the original format the canvas is the source plus padding, rounded up to even sides, so
    // 1439 by 899 becomes 1440 by 900. Padding and the 28-point window bar are multiplied by
    // scale: 48 at scale 2 is 96 per side, and the bar adds 56, so 2000 by 1000 gives a 2192 by
    // 1248 canvas with the image at y 152. Fill formats cut a centred baseCrop of the image's
    // aspect from the source: a 1080 by 1920 image from a 1080-high source takes 607.5 wide at x
    // 656.25. Padding is capped at 360, a third of the 1080 height, and at 720 the scale 2/3 turns
    // 48 into 32.
    const Row rows[] = {
        { "original_without_background_evens_the_canvas", 1439, 899, 2,
            style(false, 48, window, F::original, R::p1080, false), 1440, 900, { 0, 0, 1439, 899 }, { 0, 0, 1439, 899 },
            2, { 0, 0, 1439, 899 } },
        { "original_with_padding", 2000, 1000, 2, style(true, 48, none, F::original, R::p1080, false), 2192, 1192,
            { 96, 96, 2000, 1000 }, { 96, 96, 2000, 1000 }, 2, { 0, 0, 2000, 1000 } },
        { "original_with_window_bar", 2000, 1000, 2, style(true, 48, window, F::original, R::p1080, false), 2192, 1248,
            { 96, 96, 2000, 1056 }, { 96, 152, 2000, 1000 }, 2, { 0, 0, 2000, 1000 } },
        { "fractional_offsets_round_half_away", 100, 50, 1, style(true, 0.75, none, F::original, R::p1080, false), 102,
            52, { 1, 1, 100, 50 }, { 1, 1, 100, 50 }, 1, { 0, 0, 100, 50 } },
        { "one_pixel_source", 1, 1, 1, style(false, 0, none, F::original, R::p1080, false), 2, 2, { 0, 0, 1, 1 },
            { 0, 0, 1, 1 }, 1, { 0, 0, 1, 1 } },
        { "fill_vertical_crops_the_centre", 1920, 1080, 2, style(false, 48, none, F::vertical, R::p1080, true), 1080,
            1920, { 0, 0, 1080, 1920 }, { 0, 0, 1080, 1920 }, 1, { 656.25, 0, 607.5, 1080 } },
        { "fill_square_720_scales_the_padding", 1920, 1080, 2, style(true, 48, none, F::square, R::p720, true), 720,
            720, { 32, 32, 656, 656 }, { 32, 32, 656, 656 }, 2.0 / 3, { (1920 - 1080) / 2.0, 0, 1080, 1080 } },
        { "fill_with_window_bar", 1920, 1080, 2, style(true, 0, window, F::landscape, R::p1080, true), 1920, 1080,
            { 0, 0, 1920, 1080 }, { 0, 28, 1920, 1052 }, 1, { 0, 14, 1920, 1052 } },
        { "fill_padding_capped_at_a_third", 1920, 1080, 2, style(true, 1000, none, F::landscape, R::p1080, true), 1920,
            1080, { 360, 360, 1200, 360 }, { 360, 360, 1200, 360 }, 1, { 0, 252, 1920, 576 } },
        { "fit_landscape_widens_the_canvas", 1000, 1000, 2, style(false, 48, none, F::landscape, R::p1080, false), 1920,
            1080, { 420.12, 0, 1080, 1080 }, { 420.12, 0, 1080, 1080 }, 2 * 1.08, { 0, 0, 1000, 1000 } },
        { "fit_vertical_with_window_bar", 2880, 1800, 2, style(true, 48, window, F::vertical, R::p1080, false), 1080,
            1920, { 33.75, 633.8671875, 1012.5, 652.5 }, { 33.75, 653.5546875, 1012.5, 632.8125 }, s,
            { 0, 0, 2880, 1800 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordingLayout layout = RecordingLayout::compute(row.ws, row.hs, row.k, row.style);
        EXPECT_EQ(layout.canvasWidth, row.canvasWidth);
        EXPECT_EQ(layout.canvasHeight, row.canvasHeight);
        expectRect(layout.window, row.window, "window");
        expectRect(layout.image, row.image, "image");
        EXPECT_NEAR(layout.scale, row.scale, 1e-12);
        expectRect(layout.baseCrop, row.baseCrop, "baseCrop");
    }
}

TEST(RecordingLayout, EmptyOrNegativeSourcesGiveNoNaN)
{
    const auto none = Presentation::Frame::none;
    const RecordingStyle styles[] = {
        style(false, 0, none, F::original, R::p1080, false),
        style(true, 48, none, F::original, R::p1080, false),
        style(false, 0, none, F::landscape, R::p1080, false),
        style(true, 48, none, F::vertical, R::p720, false),
        style(false, 0, none, F::square, R::p1080, true),
        style(true, 48, none, F::portrait, R::p1080, true),
    };
    // Zero, negative and NaN sources, each tried under every style above.
    const std::pair<double, double> sources[]
        = { { 0, 0 }, { -10, -20 }, { 0, 100 }, { 100, 0 }, { std::nan(""), 50 } };
    for (const RecordingStyle& s : styles) {
        for (const auto& [w, h] : sources) {
            SCOPED_TRACE(std::string(rawValue(s.format)) + " " + std::to_string(w) + "x" + std::to_string(h));
            const RecordingLayout layout = RecordingLayout::compute(w, h, 2, s);
            for (const Rect& r : { layout.window, layout.image, layout.baseCrop }) {
                EXPECT_FALSE(std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.width) || std::isnan(r.height));
                EXPECT_GE(r.width, 0);
                EXPECT_GE(r.height, 0);
            }
            EXPECT_FALSE(std::isnan(layout.scale));
            // Even for these sources the canvas is at least 2 wide and both sides are even.
            EXPECT_GE(layout.canvasWidth, 2);
            EXPECT_EQ(layout.canvasWidth % 2, 0);
            EXPECT_EQ(layout.canvasHeight % 2, 0);
        }
    }
    // Nothing to fit: an empty card at the centre of the format.
    const RecordingLayout empty = RecordingLayout::compute(0, 0, 2, styles[2]);
    // 960, 540 is the centre of the 1920 by 1080 landscape canvas.
    expectRect(empty.window, { 960, 540, 0, 0 }, "empty window");
}

TEST(RecordingLayout, HugeValuesAreCheckedBeforeBecomingIntegers)
{
    // Padding of 1e300 stops both canvas sides at maxCanvasSide, and an infinite width does the
    // same for the width alone while the height stays 10.
    RecordingStyle s = style(true, 1e300, Presentation::Frame::none, F::original, R::p1080, false);
    const RecordingLayout layout = RecordingLayout::compute(1920, 1080, 2, s);
    EXPECT_EQ(layout.canvasWidth, RecordingLayout::maxCanvasSide);
    EXPECT_EQ(layout.canvasHeight, RecordingLayout::maxCanvasSide);
    const RecordingLayout infinite
        = RecordingLayout::compute(std::numeric_limits<double>::infinity(), 10, 1, RecordingStyle::plain());
    EXPECT_EQ(infinite.canvasWidth, RecordingLayout::maxCanvasSide);
    EXPECT_EQ(infinite.canvasHeight, 10);
}

TEST(RecordingLayout, ScaledToFit)
{
    const RecordingStyle landscape = style(false, 0, Presentation::Frame::none, F::landscape, R::p2160, false);
    const RecordingLayout big = RecordingLayout::compute(3840, 2160, 2, landscape);
    const RecordingLayout small = big.scaled(1600, 1200);
    // f = 1600 / 3840 shrinks the 3840 by 2160 canvas to 1600 by 900 inside 1600 by 1200. The
    // rectangles and scale shrink by f, while baseCrop, in source pixels, stays as it was.
    const double f = 1600.0 / 3840;
    EXPECT_EQ(small.canvasWidth, 1600);
    EXPECT_EQ(small.canvasHeight, 900);
    expectRect(
        small.window, { big.window.x * f, big.window.y * f, big.window.width * f, big.window.height * f }, "window");
    expectRect(small.image, { big.image.x * f, big.image.y * f, big.image.width * f, big.image.height * f }, "image");
    EXPECT_NEAR(small.scale, big.scale * f, 1e-12);
    EXPECT_EQ(small.baseCrop, big.baseCrop);

    const RecordingLayout hd = RecordingLayout::compute(
        1280, 720, 1, style(false, 0, Presentation::Frame::none, F::landscape, R::p720, false));
    // A layout already inside the box comes back unchanged.
    EXPECT_EQ(hd.scaled(1600, 1200), hd);

    // Only the height is too large: the height decides.
    const RecordingLayout tall = RecordingLayout::compute(
        1080, 1920, 1, style(false, 0, Presentation::Frame::none, F::vertical, R::p1080, false));
    // 1080 by 1920 into 1600 by 960 gives the factor 960 / 1920 = 0.5, so the canvas is 540 by
    // 960.
    const RecordingLayout fitted = tall.scaled(1600, 960);
    EXPECT_EQ(fitted.canvasWidth, 540);
    EXPECT_EQ(fitted.canvasHeight, 960);

    // Odd results are made even upwards.
    const RecordingLayout odd = hd.scaled(641, 1000);
    EXPECT_EQ(odd.canvasWidth, 642);
    EXPECT_EQ(odd.canvasHeight, 361 + 1);
}

TEST(RecordingLayout, FittedAndPresentationLayout)
{
    // fitted returns the largest rectangle of the given width-to-height ratio centred in the rect.
    // Ratio 2 in 100 by 100 is 100 by 50 at y 25, and a zero ratio or an empty rect returns the
    // rect as given.
    expectRect(RecordingLayout::fitted(2, { 0, 0, 100, 100 }), { 0, 25, 100, 50 }, "wide");
    expectRect(RecordingLayout::fitted(0.5, { 10, 10, 100, 100 }), { 35, 10, 50, 100 }, "tall");
    expectRect(RecordingLayout::fitted(0, { 1, 2, 3, 4 }), { 1, 2, 3, 4 }, "zero_aspect");
    expectRect(RecordingLayout::fitted(2, { 1, 2, 0, 4 }), { 1, 2, 0, 4 }, "empty_rect");

    // The same input as original_with_window_bar, so the canvas is 2192 by 1248.
    const RecordingLayout layout = RecordingLayout::compute(
        2000, 1000, 2, style(true, 48, Presentation::Frame::window, F::original, R::p1080, false));
    const PresentationLayout p = layout.presentationLayout();
    EXPECT_EQ(p.canvasWidth, 2192);
    EXPECT_EQ(p.canvasHeight, 1248);
    EXPECT_EQ(p.window, layout.window);
    EXPECT_EQ(p.image, layout.image);
    EXPECT_EQ(p.scale, layout.scale);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
