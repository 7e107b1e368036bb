/*
 * Checks that AudioPackets, opened on a recording and a time span, copies that span's sound into
 * an Mp4Writer unchanged. It also checks that a file without sound gives an empty reader rather
 * than an error, and that an unreadable file gives a writeFailed error. exportSpan drives the
 * writer the way an export does. Before each picture it asks the reader to copy every packet up to
 * that picture's time, and before finishing it copies the rest up to the span's end.
 */
#include "platform/engines/AudioPackets.h"
#include "SampleVideos.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Copies the sound of [start, end) of `source` beside one second of grey pictures per second of
// span, interleaved as an export does.
void exportSpan(const std::filesystem::path& source, const std::filesystem::path& out, double start, double end)
{
    // The Expected holds a null pointer when the source has no sound; `opened` keeps the reader
    // for the whole function, so the raw pointer below stays usable while the writer runs.
    auto opened = AudioPackets::open(source, start, end);
    ASSERT_TRUE(opened) << opened.error().description();
    AudioPackets* sound = opened.value().get();
    Mp4WriterSettings settings;
    settings.video = { 64, 48 };
    settings.encoding = VideoEncoding::choose(64, 48, 30);
    // With a null reader the export gets no sound stream, which the second test checks.
    settings.copiedAudio = sound;
    auto writer = Mp4Writer::open(out, settings);
    ASSERT_TRUE(writer) << writer.error().description();
    const auto converter = test::frameConverter({ 64, 48 }, writer.value()->pictureLayout());
    // The 1e-9 slack keeps rounding in the repeated 1/30 steps from adding a picture at `end`:
    // span 1 to 2 gives 30 pictures, at 1, 1.033 and so on, each stamped relative to the span's
    // start.
    for (double t = start; t < end - 1e-9; t += 1.0 / 30) {
        VideoFrame frame { 64, 48, 64 * 4, std::vector<std::uint8_t>(64 * 48 * 4, 90), 0 };
        if (sound) {
            // copyUntil returns an error or nothing. Copying sound up to t before writing the
            // picture at t keeps the packets interleaved in time order.
            ASSERT_FALSE(sound->copyUntil(t, *writer.value()));
        }
        writer.value()->writeVideo(converter->convert(frame).value(), t - start);
    }
    if (sound) {
        // Copies the sound after the last picture, up to the end of the span.
        ASSERT_FALSE(sound->copyUntil(end, *writer.value()));
    }
    ASSERT_FALSE(writer.value()->finish(end - start));
}

TEST(AudioPackets, TheRecordedSoundOfASpanPassesThroughUnchanged)
{
    test::TempDir dir;
    test::SampleVideo sample;
    sample.frames = 90;
    sample.audioTracks = { 2 };
    test::writeSampleVideo(dir / "raw.mp4", sample);
    struct Row {
        const char* name;
        double start;
        double end;
    };
    const Row rows[] = { { "whole", 0, 3 }, { "middle_second", 1, 2 }, { "tail", 2.5, 3 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto out = dir / (std::string(row.name) + ".mp4");
        exportSpan(dir / "raw.mp4", out, row.start, row.end);
        const auto probe = test::probeMedia(out);
        const auto audio = test::streamOf(probe, "audio");
        ASSERT_TRUE(audio.is_object()) << probe.dump();
        EXPECT_EQ(audio.value("codec_name", ""), "aac");
        EXPECT_EQ(audio.value("channels", 0), 2);
        EXPECT_NEAR(test::probeNumber(audio, "duration"), row.end - row.start, 0.05);
        // Even the tail that starts at 2.5 s begins at 0 in the export, and its duration matches
        // the span within 0.05 s.
        EXPECT_NEAR(test::probeNumber(audio, "start_time"), 0, 0.03);
    }
}

TEST(AudioPackets, NoSoundMeansNoReaderAndABrokenFileIsAnError)
{
    test::TempDir dir;
    test::writeSampleVideo(dir / "silent.mp4", test::SampleVideo {});
    auto silent = AudioPackets::open(dir / "silent.mp4", 0, 1);
    ASSERT_TRUE(silent);
    // A file without sound is success with an empty reader, and its export has no audio stream.
    EXPECT_FALSE(silent.value());
    exportSpan(dir / "silent.mp4", dir / "out.mp4", 0, 1);
    EXPECT_FALSE(test::streamOf(test::probeMedia(dir / "out.mp4"), "audio").is_object());

    test::writeFile(dir / "junk.mp4", "not a video at all");
    const auto junk = AudioPackets::open(dir / "junk.mp4", 0, 1);
    ASSERT_FALSE(junk);
    EXPECT_EQ(junk.error().kind, RecordingError::Kind::writeFailed);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
