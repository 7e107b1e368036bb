/*
 * Checks AudioTrackMixer::mixDown, which rewrites a recording in place so that its two audio
 * tracks become one stereo AAC track, while the video packets stay byte for byte the same. The
 * helpers inspect results through ffprobe and ffmpeg. Packet listings with hashes compare the
 * video, repeated probes count audio streams, and a single-frequency correlation measures how much
 * of a tone the mix holds. Files with fewer than two audio tracks, or without video, must come
 * back untouched. A write failure, a quit or an unreadable input must leave the original as it
 * was, with no temporary file beside it.
 */
#include "platform/engines/AudioTrackMixer.h"
#include "GifFile.h"
#include "SampleVideos.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Time, size, flags and a hash of every video packet: equal lists mean the same video samples.
std::string videoPackets(const std::filesystem::path& file)
{
    // Errors go to /dev/null, so a failed probe gives an empty string; the test rules that out
    // before comparing lists.
    return test::commandOutput("ffprobe -v error -select_streams v:0 -show_entries "
                               "packet=pts_time,dts_time,duration_time,size,flags,data_hash -show_data_hash MD5 "
                               "-of csv=p=0 "
        + test::shellQuoted(file.string()) + " 2>/dev/null");
}

// Probes the file again for each index and stops at the first index that gives no audio stream
// object, so the result is the number of audio streams.
int audioTrackCount(const std::filesystem::path& file)
{
    int count = 0;
    while (test::streamOf(test::probeMedia(file), "audio", count).is_object())
        ++count;
    return count;
}

// How strongly a pitch sounds in the file's decoded audio (mono), relative to its loudness.
double pitchStrength(const std::filesystem::path& file, double pitch)
{
    // Decodes only the first audio track, folded to one channel at 48 kHz, as raw 32-bit
    // little-endian floats on stdout.
    const std::string raw = test::commandOutput("ffmpeg -v error -i " + test::shellQuoted(file.string())
        + " -map 0:a:0 -ac 1 -ar 48000 -f f32le - 2>/dev/null");
    // Any trailing bytes short of a whole float are dropped.
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    double re = 0, im = 0, power = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // One bin of a discrete Fourier transform at `pitch`, summed alongside the total power of
        // the samples.
        const double phase = 2 * M_PI * pitch * static_cast<double>(i) / 48000;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
        power += samples[i] * samples[i];
    }
    // By Cauchy–Schwarz the bin's magnitude is at most sqrt(power × N), so the result lies in
    // 0..1. A pure sine at the pitch gives about 0.71, and each of two equally loud tones mixed
    // together gives about 0.5, hence the 0.3 threshold below. Silence or no samples gives 0
    // instead of dividing by zero.
    return samples.empty() || power == 0 ? 0
                                         : std::hypot(re, im) / std::sqrt(power * static_cast<double>(samples.size()));
}

TEST(AudioTrackMixer, FoldsComputerSoundAndMicrophoneIntoOneStereoTrack)
{
    test::TempDir dir;
    const auto file = dir / "raw.mp4";
    test::SampleVideo sample;
    sample.audioTracks = { 2, 1 }; // a 440 Hz and an 880 Hz tone
    test::writeSampleVideo(file, sample);
    const std::string videoBefore = videoPackets(file);
    // The container's duration before mixing, so the test can check that the rewrite neither pads
    // nor trims the file.
    const double durationBefore = test::probeNumber(test::probeMedia(file)["format"], "duration");
    ASSERT_EQ(audioTrackCount(file), 2);
    ASSERT_FALSE(videoBefore.empty());

    // An empty optional means success.
    ASSERT_FALSE(AudioTrackMixer::mixDown(file));

    const auto probe = test::probeMedia(file);
    ASSERT_EQ(audioTrackCount(file), 1) << probe.dump();
    const auto audio = test::streamOf(probe, "audio");
    EXPECT_EQ(audio.value("codec_name", ""), "aac");
    EXPECT_EQ(audio.value("channels", 0), 2);
    EXPECT_EQ(audio.value("sample_rate", ""), "48000");
    // About 160 kb/s, with 40 kb/s of slack for the encoder.
    EXPECT_NEAR(test::probeNumber(audio, "bit_rate"), 160'000, 40'000);
    EXPECT_EQ(videoPackets(file), videoBefore);
    EXPECT_NEAR(test::probeNumber(probe["format"], "duration"), durationBefore, 0.03);
    // Both recorded sounds are in the one track, and not a made-up third.
    EXPECT_GT(pitchStrength(file, 440), 0.3);
    EXPECT_GT(pitchStrength(file, 880), 0.3);
    EXPECT_LT(pitchStrength(file, 660), 0.05);
    // The rewrite leaves nothing else in the folder, no temporary file included.
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string> { "raw.mp4" });
}

TEST(AudioTrackMixer, LeavesFilesWithoutTwoAudioTracksAndAVideoAlone)
{
    struct Row {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    const Row rows[] = {
        { "computer_sound_only",
            [](const std::filesystem::path& f) {
                // The braced list in fifth place is the audio tracks, as `sample.audioTracks` is
                // elsewhere: here a single two-channel track.
                test::writeSampleVideo(f, { 320, 240, 30, 10, { 2 }, {} });
            } },
        { "microphone_only",
            [](const std::filesystem::path& f) {
                test::writeSampleVideo(f, { 320, 240, 30, 10, { 1 }, {} });
            } },
        { "no_audio",
            [](const std::filesystem::path& f) {
                test::writeSampleVideo(f, { 320, 240, 30, 10, {}, {} });
            } },
        { "two_tracks_no_video",
            [](const std::filesystem::path& f) {
                // Two audio tracks but no video stream at all, so the track count alone is not
                // enough for the mixer to act.
                test::commandOutput("ffmpeg -v error -y -f lavfi -i sine=d=0.5 -f lavfi -i sine=f=880:d=0.5 -map 0 "
                                    "-map 1 -c:a aac "
                    + test::shellQuoted(f.string()));
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        const auto file = dir / "raw.mp4";
        row.make(file);
        const std::string before = test::readFile(file);
        ASSERT_FALSE(before.empty());
        // Each of these cases is success, not an error, and comparing the whole file's bytes shows
        // it was not rewritten.
        EXPECT_FALSE(AudioTrackMixer::mixDown(file));
        EXPECT_EQ(test::readFile(file), before);
        EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string> { "raw.mp4" });
    }
}

TEST(AudioTrackMixer, AFailureKeepsTheTracksSeparateAndLeavesNoTemporaryFile)
{
    test::TempDir dir;
    const auto file = dir / "raw.mp4";
    test::SampleVideo sample;
    sample.audioTracks = { 2, 1 };
    test::writeSampleVideo(file, sample);
    const std::string before = test::readFile(file);
    std::optional<RecordingError> failed;
    {
        // The limit holds only inside this block, so the reads that follow are not bound by it.
        test::FileSizeLimit full(4096);
        failed = AudioTrackMixer::mixDown(file);
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RecordingError::Kind::writeFailed);
    // rfind at position 0 checks only that the description starts with this prefix, whatever cause
    // follows it.
    EXPECT_EQ(failed->description().rfind("Couldn't write the video: ", 0), 0u) << failed->description();
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(audioTrackCount(file), 2);
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string> { "raw.mp4" });

    // A quit stops it the same way.
    const std::atomic<bool> quitting = true;
    // The flag is already set when mixDown begins, so it reports cancelled and leaves the file as
    // it was.
    const std::optional<RecordingError> stopped = AudioTrackMixer::mixDown(file, &quitting);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->kind, RecordingError::Kind::cancelled);
    EXPECT_EQ(test::readFile(file), before);
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string> { "raw.mp4" });

    test::writeFile(dir / "broken.mp4", "not a recording");
    // A file that is not a recording is reported as writeFailed and keeps its bytes.
    const auto unreadable = AudioTrackMixer::mixDown(dir / "broken.mp4");
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->kind, RecordingError::Kind::writeFailed);
    EXPECT_EQ(test::readFile(dir / "broken.mp4"), "not a recording");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
