/*
 * Checks VideoRepair::keepWholeFrames, which rewrites a fragmented MP4 cut short by a crash so
 * that only complete frames remain. It leaves whole, frameless and unreadable files untouched.
 * Each row writes raw.mp4 afresh from a cut of one whole video, then inspects both the returned
 * WholeFrames and the file, decoding and probing it through the media helpers. A second test
 * captures the log and standard error to check that libav's messages are routed through the
 * program's log with its prefix.
 */
#include "platform/engines/VideoRepair.h"
#include "GifFile.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"
#include "support/qt/LogLines.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(VideoRepair, KeepsTheWholeFramesOfAVideoACrashCutAndLeavesAWholeOneAlone)
{
    test::TempDir dir;
    const auto whole = dir / "whole.mp4";
    test::writeFragmentedVideo(whole);
    const std::string video = test::readFile(whole);
    // The video is over 64 KiB and its first frame ends within the first quarter. So cuts at one
    // half and three quarters keep whole frames, while a cut 100 bytes before that end keeps none.
    ASSERT_GT(video.size(), 64u * 1024);
    const long long firstFrameEnd = test::firstVideoPacketEnd(whole);
    ASSERT_GT(firstFrameEnd, 0);
    ASSERT_LT(firstFrameEnd, static_cast<long long>(video.size()) / 4);
    enum class Kept { all, some, none, unreadable };
    struct Row {
        const char* name;
        std::string bytes;
        Kept kept;
    };
    const Row rows[] = {
        { "whole", video, Kept::all },
        { "cut_in_half", video.substr(0, video.size() / 2), Kept::some },
        { "cut_at_three_quarters", video.substr(0, video.size() * 3 / 4), Kept::some },
        { "cut_inside_the_first_frame", video.substr(0, static_cast<std::size_t>(firstFrameEnd - 100)), Kept::none },
        { "not_a_video", std::string(4096, 'x'), Kept::unreadable },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = dir / "raw.mp4";
        test::writeFile(file, row.bytes);
        const Expected<VideoRepair::WholeFrames, RecordingError> kept = VideoRepair::keepWholeFrames(file);
        EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string> { "raw.mp4", "whole.mp4" }))
            << "no temporary file is left";
        switch (row.kept) {
        case Kept::all:
            ASSERT_TRUE(kept) << kept.error().description();
            EXPECT_FALSE(kept->damage);
            // 120 frames over about 4 s, 30 per second, and a whole file is not rewritten.
            EXPECT_EQ(kept->frames, 120);
            EXPECT_NEAR(kept->seconds, 4.0, 0.05);
            EXPECT_EQ(test::readFile(file), row.bytes) << "a whole file is left as it is";
            break;
        case Kept::some: {
            ASSERT_TRUE(kept) << kept.error().description();
            ASSERT_TRUE(kept->damage);
            EXPECT_FALSE(kept->unwritten);
            EXPECT_GT(kept->frames, 10);
            EXPECT_LT(kept->frames, 120);
            // A cut file reports damage and dropped bytes, decodes without errors, and keeps as
            // many frames as the probe finds, with its audio and a video duration matching
            // seconds.
            EXPECT_GT(kept->droppedBytes, 0);
            EXPECT_EQ(test::decodeErrors(file), "");
            EXPECT_EQ(static_cast<long long>(test::videoFrameTimes(file).size()), kept->frames);
            const auto probe = test::probeMedia(file);
            EXPECT_TRUE(test::streamOf(probe, "audio").is_object()) << "the sound is kept";
            EXPECT_NEAR(test::probeNumber(test::streamOf(probe, "video"), "duration"), kept->seconds, 0.05);
            break;
        }
        case Kept::none:
            ASSERT_FALSE(kept);
            EXPECT_EQ(kept.error().kind, RecordingError::Kind::noFrames);
            EXPECT_EQ(test::readFile(file), row.bytes);
            break;
        case Kept::unreadable:
            ASSERT_FALSE(kept);
            EXPECT_EQ(kept.error().kind, RecordingError::Kind::writeFailed);
            EXPECT_EQ(test::readFile(file), row.bytes);
            break;
        }
    }

    // A quit stops it, leaving the file as it was for the next start.
    const auto cut = dir / "raw.mp4";
    test::writeFile(cut, video.substr(0, video.size() / 2));
    // The flag is already true at the call, so the result is cancelled rather than a repair, and
    // the cut file stays as it was.
    const std::atomic<bool> quitting = true;
    const Expected<VideoRepair::WholeFrames, RecordingError> stopped = VideoRepair::keepWholeFrames(cut, &quitting);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().kind, RecordingError::Kind::cancelled);
    EXPECT_EQ(test::readFile(cut), video.substr(0, video.size() / 2));
}

// What libav says of a damaged file reaches the program's log as the program's own lines, never
// raw on standard error.
TEST(VideoRepair, TheEnginesOwnLinesReachTheLogWithTheProgramsPrefix)
{
    test::TempDir dir;
    const auto whole = dir / "whole.mp4";
    test::writeFragmentedVideo(whole);
    const std::string video = test::readFile(whole);
    const long long firstFrameEnd = test::firstVideoPacketEnd(whole);
    ASSERT_GT(firstFrameEnd, 100);
    const auto cut = dir / "raw.mp4";
    // The cut falls 100 bytes inside the first frame, which the first test shows keeps no frames,
    // so the decoder has errors to report.
    test::writeFile(cut, video.substr(0, static_cast<std::size_t>(firstFrameEnd - 100)));

    QStringList lines;
    std::string raw;
    {
        test::LogLines log;
        testing::internal::CaptureStderr();
        const Expected<VideoRepair::WholeFrames, RecordingError> kept = VideoRepair::keepWholeFrames(cut);
        raw = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(kept);
        // The lines are copied while log is still alive, before its scope ends.
        lines = log.lines;
    }
    // Decoder lines must start with the program's prefix followed by libav's bracketed context,
    // and none may reach the captured standard error raw.
    const QStringList fromTheDecoder = lines.filter(QRegularExpression("^Zorvik: \\[h264 @ 0x[0-9a-f]+\\] "));
    EXPECT_FALSE(fromTheDecoder.filter("Invalid NAL unit size").isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(raw.find("[h264 @"), std::string::npos) << raw;
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
