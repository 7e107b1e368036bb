#include "fakes/FakeVideoSource.h"
#include "platform/recording/Mp4Writer.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(Mp4Writer, LargeVideosGoOutAsTaggedHevc)
{
    test::TempDir dir;
    const auto file = dir / "large.mp4";
    Mp4WriterSettings settings;
    settings.video = { 320, 240 };
    settings.encoding = VideoEncoding::choose(4098, 1000, 30);
    ASSERT_EQ(settings.encoding.codec, VideoCodec::hevc);
    auto writer = Mp4Writer::open(file, settings);
    ASSERT_TRUE(writer) << writer.error().description();
    FrameConverter converter(settings.video, (*writer)->pictureLayout());
    for (int i = 0; i < 20; ++i) {
        auto picture = converter.convert(test::FakeVideoSource::frame(320, 240, i, 0));
        ASSERT_TRUE(picture);
        (*writer)->writeVideo(std::move(*picture), i / 30.0);
    }
    ASSERT_FALSE((*writer)->finish(20 / 30.0));

    const auto probe = test::probeMedia(file);
    const auto video = test::streamOf(probe, "video");
    ASSERT_TRUE(video.is_object()) << probe.dump();
    EXPECT_EQ(video.value("codec_name", ""), "hevc");
    EXPECT_EQ(video.value("color_primaries", ""), "bt709");
    EXPECT_EQ(video.value("color_transfer", ""), "bt709");
    EXPECT_EQ(video.value("color_space", ""), "bt709");
    EXPECT_EQ(std::stoi(video.value("nb_read_frames", "0")), 20);
    EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), 20 / 30.0, 0.02);
}

TEST(Mp4Writer, PicturesSitOnTheFrameGridAndTheLastLastsUntilTheEnd)
{
    test::TempDir dir;
    const auto file = dir / "timed.mp4";
    Mp4WriterSettings settings;
    settings.video = { 160, 120 };
    settings.encoding = VideoEncoding::choose(160, 120, 30);
    auto writer = Mp4Writer::open(file, settings);
    ASSERT_TRUE(writer);
    FrameConverter converter(settings.video, (*writer)->pictureLayout());
    // Uneven capture times, two of them closer than the time base can tell apart.
    const double times[] = { 0.0, 0.033, 0.070, 0.1000001, 0.1000002, 0.5 };
    for (int i = 0; i < 6; ++i)
        (*writer)->writeVideo(converter.convert(test::FakeVideoSource::frame(160, 120, i, 0)).value(), times[i]);
    ASSERT_FALSE((*writer)->finish(2.0));

    const auto probe = test::probeMedia(file);
    EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), 2.0, 0.01);
    const auto shown = test::videoFrameTimes(file);
    ASSERT_EQ(shown.size(), 6u);
    // On the 30 fps grid; the two that share a slot take neighbouring ones.
    const double expected[] = { 0.0, 1 / 30.0, 2 / 30.0, 3 / 30.0, 4 / 30.0, 15 / 30.0 };
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i], expected[i], 0.0005) << i;
}

TEST(Mp4Writer, FinishingTwiceIsAFailureNotACrash)
{
    test::TempDir dir;
    Mp4WriterSettings settings;
    settings.video = { 64, 64 };
    settings.encoding = VideoEncoding::choose(64, 64, 30);
    auto writer = Mp4Writer::open(dir / "twice.mp4", settings);
    ASSERT_TRUE(writer);
    FrameConverter converter(settings.video, (*writer)->pictureLayout());
    (*writer)->writeVideo(converter.convert(test::FakeVideoSource::frame(64, 64, 0, 0)).value(), 0);
    EXPECT_FALSE((*writer)->finish(0.1));
    EXPECT_TRUE((*writer)->finish(0.1));
    (*writer)->writeVideo(converter.convert(test::FakeVideoSource::frame(64, 64, 1, 0)).value(), 0.2);
}

} // namespace
} // namespace zorv
