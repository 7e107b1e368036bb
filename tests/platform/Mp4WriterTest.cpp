#include "platform/engines/Mp4Writer.h"
#include "fakes/FakeVideoSource.h"
#include "platform/recording/VideoProbe.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/VideoEngine.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A writer of `size` pictures with the encoding of a `source` video at 30 fps, and its converter.
struct OpenWriter {
    std::unique_ptr<Mp4Writer> writer;
    std::unique_ptr<FrameConverter> converter;

    OpenWriter(const std::filesystem::path& file, PixelSize size, PixelSize source, std::vector<int> audioTracks = {},
        bool fragmented = false)
    {
        Mp4WriterSettings settings;
        settings.fragmented = fragmented;
        settings.video = size;
        settings.audioTracks = std::move(audioTracks);
        settings.encoding = VideoEncoding::choose(source.width, source.height, 30);
        auto opened = Mp4Writer::open(file, settings);
        EXPECT_TRUE(opened) << opened.error().description();
        if (!opened)
            return;
        writer = std::move(*opened);
        converter = test::frameConverter(size, writer->pictureLayout());
    }
    // Frame `index` of the fake pattern at `time` seconds.
    void write(long long index, double time)
    {
        const PixelSize size = converter->outputSize();
        writer->writeVideo(
            converter->convert(test::FakeVideoSource::frame(size.width, size.height, index, 0)).value(), time);
    }
};

TEST(Mp4Writer, LargeVideosGoOutAsTaggedHevc)
{
    test::TempDir dir;
    const auto file = dir / "large.mp4";
    ASSERT_EQ(VideoEncoding::choose(4098, 1000, 30).codec, VideoCodec::hevc);
    OpenWriter open(file, { 320, 240 }, { 4098, 1000 });
    ASSERT_TRUE(open.writer);
    for (int i = 0; i < 20; ++i)
        open.write(i, i / 30.0);
    ASSERT_FALSE(open.writer->finish(20 / 30.0));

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
    // A whole file keeps its length in its index; a fragmented one only in its samples' durations,
    // where the last picture shown is not the last one stored.
    for (bool fragmented : { false, true }) {
        SCOPED_TRACE(fragmented ? "fragmented" : "whole");
        test::TempDir dir;
        const auto file = dir / "timed.mp4";
        OpenWriter open(file, { 160, 120 }, { 160, 120 }, {}, fragmented);
        ASSERT_TRUE(open.writer);
        // Uneven capture times, two of them closer than the time base can tell apart.
        const double times[] = { 0.0, 0.033, 0.070, 0.1000001, 0.1000002, 0.5, 0.6, 0.7, 0.8 };
        for (int i = 0; i < 9; ++i)
            open.write(i, times[i]);
        ASSERT_FALSE(open.writer->finish(2.0));

        const auto probe = test::probeMedia(file);
        EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), 2.0, 0.01);
        // A picture reordered near the end may leave a whole file's samples a frame short.
        EXPECT_NEAR(test::probeNumber(test::streamOf(probe, "video"), "duration"), 2.0, fragmented ? 0.01 : 0.07);
        const auto shown = test::videoFrameTimes(file);
        ASSERT_EQ(shown.size(), 9u);
        // On the 30 fps grid; the two that share a slot take neighbouring ones.
        const double expected[] = { 0.0, 1 / 30.0, 2 / 30.0, 3 / 30.0, 4 / 30.0, 0.5, 0.6, 0.7, 0.8 };
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_NEAR(shown[i], expected[i], 0.0005) << i;
    }
}

TEST(Mp4Writer, SoundThatStopsShortIsPaddedToTheEndOfThePicture)
{
    test::TempDir dir;
    const auto file = dir / "short-sound.mp4";
    OpenWriter open(file, { 160, 120 }, { 160, 120 }, { 2, 1 });
    ASSERT_TRUE(open.writer);
    for (int i = 0; i < 60; ++i)
        open.write(i, i / 30.0);
    // Half a second of sound on the first track, none at all on the second.
    AudioBlock block;
    block.channels = 2;
    block.samples.assign(static_cast<std::size_t>(kRecordingSampleRate), 0.25f);
    open.writer->writeAudio(0, block, 0.0);
    ASSERT_FALSE(open.writer->finish(2.0));

    const auto probe = test::probeMedia(file);
    for (int index : { 0, 1 }) {
        SCOPED_TRACE(index);
        const auto sound = test::streamOf(probe, "audio", index);
        ASSERT_TRUE(sound.is_object()) << probe.dump();
        EXPECT_NEAR(test::probeNumber(sound, "duration"), 2.0, 0.05);
    }
}

TEST(Mp4Writer, WhatWasWrittenPlaysBeforeTheFileIsFinished)
{
    test::TempDir dir;
    const auto file = dir / "growing.mp4";
    OpenWriter open(file, { 160, 120 }, { 160, 120 }, { 2 }, true);
    ASSERT_TRUE(open.writer);
    AudioBlock block; // a tenth of a second of sound with every third picture
    block.channels = 2;
    block.samples.assign(static_cast<std::size_t>(kRecordingSampleRate / 10 * 2), 0.25f);
    for (int i = 0; i < 90; ++i) {
        open.write(i, i / 30.0);
        if (i % 3 == 0)
            open.writer->writeAudio(0, block, i / 30.0);
    }
    // A crash now: the file as it stands on disk, never finished.
    const auto crashed = dir / "crashed.mp4";
    std::filesystem::copy_file(file, crashed);
    const auto shown = test::videoFrameTimes(crashed);
    ASSERT_FALSE(shown.empty()) << std::filesystem::file_size(crashed) << " bytes";
    EXPECT_GE(shown.back(), 1.0); // all but about the last second of the three
    EXPECT_EQ(shown.front(), 0.0);
    // Its length reaches past its last picture, so that an adopted recording keeps every one.
    EXPECT_GE(VideoProbe::duration(crashed).value_or(0), shown.back() + 1 / 30.0 - 0.001);

    // Finished, the same file is whole and seekable as before.
    ASSERT_FALSE(open.writer->finish(3.0));
    const auto probe = test::probeMedia(file);
    // The sound's encoder delay may stay untrimmed at the end: far below what the ear notices.
    EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), 3.0, 0.05);
    const auto whole = test::videoFrameTimes(file);
    ASSERT_EQ(whole.size(), 90u);
    EXPECT_EQ(whole.front(), 0.0);
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_NEAR(whole[i], static_cast<double>(i) / 30.0, 0.0005) << i;
}

TEST(Mp4Writer, ACrashedFileWithDroppedFramesIsAsLongAsItsPictures)
{
    // Under load the recorder skips frames: the pictures' times have gaps, and a file cut short
    // must still be as long as its last picture lasts.
    test::TempDir dir;
    const auto file = dir / "gaps.mp4";
    OpenWriter open(file, { 160, 120 }, { 160, 120 }, {}, true);
    ASSERT_TRUE(open.writer);
    for (int i = 0; i < 120; ++i)
        if (i % 7 != 3 && (i < 40 || i > 47))
            open.write(i, i / 30.0);
    ASSERT_FALSE(open.writer->finish(4.0));
    // Cut anywhere, as a crash may leave it in the middle of a write.
    const auto size = std::filesystem::file_size(file);
    for (int percent = 30; percent <= 100; percent += 7) {
        SCOPED_TRACE(percent);
        const auto crashed = dir / ("crashed-" + std::to_string(percent) + ".mp4");
        std::filesystem::copy_file(file, crashed);
        std::filesystem::resize_file(crashed, size * percent / 100);
        const auto shown = test::videoFrameTimes(crashed);
        if (shown.empty())
            continue;
        EXPECT_GE(VideoProbe::duration(crashed).value_or(0), shown.back() + 1 / 30.0 - 0.001) << shown.size();
    }
}

TEST(Mp4Writer, FinishingTwiceIsAFailureNotACrash)
{
    test::TempDir dir;
    OpenWriter open(dir / "twice.mp4", { 64, 64 }, { 64, 64 });
    ASSERT_TRUE(open.writer);
    open.write(0, 0);
    EXPECT_FALSE(open.writer->finish(0.1));
    EXPECT_TRUE(open.writer->finish(0.1));
    open.write(1, 0.2);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
