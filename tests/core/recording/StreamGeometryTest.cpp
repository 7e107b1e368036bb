/*
 * Checks how a capture source becomes a video size and how that size drives encoding.
 * StreamGeometry pairs the source rectangle in desktop pixels with an even video size, and
 * CaptureMapping::ofSource turns that pair into a pointer mapping. VideoEncoding picks codec, bit
 * rate and key-frame interval from size and frame rate. RecordingError and RecordingOptions are
 * covered by their descriptions and stored frame-rate fallback.
 */
#include "core/recording/StreamGeometry.h"
#include "core/recording/CaptureMapping.h"
#include "core/recording/RecordingError.h"
#include "core/recording/RecordingOptions.h"
#include "core/recording/VideoEncoding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Video size is the screen size, divided by the scale when at1x is set, with each side rounded
// down to even: 767 → 766 and 3024 / 2 = 1512. A scale of 0 counts as 1.
TEST(StreamGeometry, WholeDisplays)
{
    struct Row {
        const char* name;
        PixelRect screen;
        double scale;
        bool at1x;
        StreamGeometry expected;
    };
    const Row rows[] = {
        { "high_density_keeps_its_pixels", { 0, 0, 3024, 1964 }, 2, false, { { 0, 0, 3024, 1964 }, { 3024, 1964 } } },
        { "high_density_at_1x", { 0, 0, 3024, 1964 }, 2, true, { { 0, 0, 3024, 1964 }, { 1512, 982 } } },
        { "second_monitor_keeps_its_origin", { 1920, 0, 1280, 1024 }, 1, false,
            { { 1920, 0, 1280, 1024 }, { 1280, 1024 } } },
        { "odd_side_made_even", { 0, 0, 1366, 767 }, 1, false, { { 0, 0, 1366, 767 }, { 1366, 766 } } },
        { "fractional_scale", { 0, 0, 2880, 1620 }, 1.5, true, { { 0, 0, 2880, 1620 }, { 1920, 1080 } } },
        { "unusable_scale_counts_as_one", { 0, 0, 800, 600 }, 0, true, { { 0, 0, 800, 600 }, { 800, 600 } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StreamGeometry::display(row.screen, row.scale, row.at1x), row.expected);
    }
}

// Each pointer is taken relative to the source origin and scaled by video over source. The scale-2
// area reads source (200,100) at 800×600, so (1400,780) → (1200,680).
TEST(StreamGeometry, ThePointersDesktopPixelsLandOnTheirOwnVideoPixels)
{
    // The pointer arrives in desktop pixels at any scale; the mapping starts from what is read.
    struct Row {
        const char* name;
        StreamGeometry geometry;
        Point pointer;
        Point expected;
        double scale;
    };
    const PixelRect fullHD { 0, 0, 1920, 1080 };
    const Row rows[] = {
        { "scale_1_display", StreamGeometry::display(fullHD, 1, false), { 1400, 780 }, { 1400, 780 }, 1 },
        { "scale_2_display", StreamGeometry::display(fullHD, 2, false), { 1400, 780 }, { 1400, 780 }, 1 },
        { "scale_2_display_at_1x", StreamGeometry::display(fullHD, 2, true), { 1400, 780 }, { 700, 390 }, 0.5 },
        { "scale_2_area", *StreamGeometry::area(fullHD, 2, { 100, 50, 400, 300 }, false), { 1400, 780 }, { 1200, 680 },
            1 },
        { "scale_1_second_monitor", StreamGeometry::display({ 1920, 0, 1280, 1024 }, 1, false), { 2000, 10 },
            { 80, 10 }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CaptureMapping mapping = CaptureMapping::ofSource(row.geometry.source, row.geometry.video);
        EXPECT_EQ(mapping.videoPoint(row.pointer.x, row.pointer.y), row.expected);
        EXPECT_DOUBLE_EQ(mapping.scale(), row.scale);
    }
}

// Points are scaled and offset by the screen origin, then widened outward to whole pixels:
// 10.5…111.9 becomes 10…112, a width of 102. Heights become even for the video, so 51 → 50. Areas
// are cut to the screen, e.g. 1800 + 400 stops at 1920 for a width of 120.
TEST(StreamGeometry, AreasOfAScreen)
{
    struct Row {
        const char* name;
        PixelRect screen;
        double scale;
        Rect points;
        bool at1x;
        std::optional<StreamGeometry> expected;
    };
    const Row rows[] = {
        { "widened_to_whole_points", { 0, 0, 1920, 1080 }, 1, { 10.5, 20.2, 101.4, 50.6 }, false,
            StreamGeometry { { 10, 20, 102, 51 }, { 102, 50 } } },
        { "scaled_screen_reads_device_pixels", { 0, 0, 3840, 2160 }, 2, { 10, 20, 100, 50 }, false,
            StreamGeometry { { 20, 40, 200, 100 }, { 200, 100 } } },
        { "scaled_screen_at_1x", { 0, 0, 3840, 2160 }, 2, { 10, 20, 100, 50 }, true,
            StreamGeometry { { 20, 40, 200, 100 }, { 100, 50 } } },
        { "offset_by_its_screen", { 1920, 100, 1280, 1024 }, 1, { 0, 0, 300, 200 }, false,
            StreamGeometry { { 1920, 100, 300, 200 }, { 300, 200 } } },
        { "cut_to_the_screen", { 0, 0, 1920, 1080 }, 1, { 1800, 1000, 400, 300 }, false,
            StreamGeometry { { 1800, 1000, 120, 80 }, { 120, 80 } } },
        { "tiny_area_still_two_pixels", { 0, 0, 1920, 1080 }, 1, { 5, 5, 0.5, 0.5 }, false,
            StreamGeometry { { 5, 5, 1, 1 }, { 2, 2 } } },
        { "off_screen_gives_nothing", { 0, 0, 1920, 1080 }, 1, { 2000, 10, 50, 50 }, false, std::nullopt },
        { "negative_size_gives_nothing", { 0, 0, 1920, 1080 }, 1, { 100, 100, -50, 20 }, false, std::nullopt },
        { "not_a_number_gives_nothing", { 0, 0, 1920, 1080 }, 1, { std::nan(""), 0, 50, 50 }, false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StreamGeometry::area(row.screen, row.scale, row.points, row.at1x), row.expected);
    }
}

TEST(StreamGeometry, Windows)
{
    // A window keeps its exact rectangle as the source; only the video size is made even or halved
    // for at1x.
    EXPECT_EQ(StreamGeometry::window({ 100, 50, 801, 601 }, 1, false),
        (StreamGeometry { { 100, 50, 801, 601 }, { 800, 600 } }));
    EXPECT_EQ(
        StreamGeometry::window({ 0, 0, 1600, 1200 }, 2, true), (StreamGeometry { { 0, 0, 1600, 1200 }, { 800, 600 } }));
}

TEST(VideoEncoding, CodecBitRateAndKeyFrames)
{
    struct Row {
        const char* name;
        int width, height, fps;
        VideoEncoding expected;
    };
    // The rows fit a bit rate of width × height × fps × 0.08, truncated: 1920 × 1080 × 30 × 0.08 =
    // 4,976,640. It has a floor of 2,000,000 and a cap of 50,000,000. Key frames come every 2 ×
    // fps frames. The rows place the H.264 limit at 4096 wide and 4096 × 2304 pixels, beyond which
    // HEVC is chosen.
    const Row rows[] = {
        { "full_hd_30", 1920, 1080, 30, { VideoCodec::h264, 4'976'640, 60, 30 } },
        { "small_raised_to_floor", 640, 480, 30, { VideoCodec::h264, 2'000'000, 60, 30 } },
        { "largest_h264", 4096, 2304, 60, { VideoCodec::h264, 45'298'483, 120, 60 } },
        { "too_wide_for_h264", 4098, 1000, 30, { VideoCodec::hevc, 9'835'200, 60, 30 } },
        { "too_many_pixels_for_h264", 4000, 2400, 30, { VideoCodec::hevc, 23'040'000, 60, 30 } },
        { "5k_60_capped", 5120, 2880, 60, { VideoCodec::hevc, 50'000'000, 120, 60 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(VideoEncoding::choose(row.width, row.height, row.fps), row.expected);
    }
}

TEST(RecordingError, Descriptions)
{
    // writeFailed appends its detail after a colon, while captureFailed shows the detail alone.
    EXPECT_EQ(RecordingError::writeFailed().description(), "Couldn't write the video");
    EXPECT_EQ(RecordingError::writeFailed("No space left on device").description(),
        "Couldn't write the video: No space left on device");
    EXPECT_EQ(RecordingError::noFrames().description(), "Nothing was recorded");
    EXPECT_EQ(RecordingError::captureFailed("screen recording needs an X11 session").description(),
        "screen recording needs an X11 session");
}

TEST(RecordingOptions, StoredFrameRate)
{
    // Only 30 and 60 survive; any other stored value falls back to 30.
    EXPECT_EQ(RecordingOptions::fpsFromStored(60), 60);
    EXPECT_EQ(RecordingOptions::fpsFromStored(30), 30);
    EXPECT_EQ(RecordingOptions::fpsFromStored(0), 30);
    EXPECT_EQ(RecordingOptions::fpsFromStored(59), 30);
    EXPECT_EQ(RecordingOptions::fpsFromStored(120), 30);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
