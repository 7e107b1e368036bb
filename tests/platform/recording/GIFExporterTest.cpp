/*
 * Checks that GIFExporter::exportVideo turns an MP4 into a looping GIF sampled every 0.07 s,
 * scaled down to 1000 pixels wide when the video is wider, and that every failure leaves the
 * folder as it was. Each sample picture is one flat grey, so decoding a GIF picture back through
 * VideoDecoder and reading its centre tells which source picture it shows, and expectedPicture
 * gives the picture that should be on screen at each planned moment. GifFile reads the delays,
 * size and loop count straight from the bytes, and filesIn confirms that no working file is left
 * beside the output.
 */
#include "platform/recording/GIFExporter.h"
#include "GifFile.h"
#include "SampleVideos.h"
#include "platform/engines/VideoDecoder.h"
#include "support/MediaProbe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The sample picture index each GIF picture shows, read from its centre.
std::vector<long long> shownPictures(const std::filesystem::path& gif)
{
    std::vector<long long> shown;
    auto decoder = VideoDecoder::open(gif);
    EXPECT_TRUE(decoder) << decoder.error().description();
    if (!decoder)
        return shown;
    while (const auto frame = (*decoder)->next()) {
        // Pixels are four bytes each and byte 1 is green, which for a flat grey is the grey level;
        // for example, 64 maps back to picture (64 - 16) / 8 = 6.
        const std::uint8_t* centre = frame->image.row(frame->image.height / 2) + frame->image.width / 2 * 4;
        shown.push_back(test::sampleIndexOf(centre[1]));
    }
    return shown;
}

// The source picture on screen at planned moment `j` of a 30 fps sample.
long long expectedPicture(int j, long long lastPicture)
{
    // Picture j is planned at j × 0.07 s, and multiplying by 30 fps and flooring gives the picture
    // on screen then: j = 3 gives 0.2105 × 30 = 6.3, so 6, and j = 14 gives 29.4, so 29. The
    // 0.0005 s nudge keeps a boundary moment such as j = 10, exactly picture 21, from flooring to
    // 20 through rounding error. lastPicture holds the final picture once the video has ended.
    return std::min(static_cast<long long>(std::floor((j * 0.07 + 0.0005) * 30)), lastPicture);
}

TEST(GIFExporter, FullHdSecondBecomesFifteenLoopingPicturesAThousandWide)
{
    test::TempDir dir;
    test::SampleVideo sample;
    sample.width = 1920;
    sample.height = 1080;
    test::writeSampleVideo(dir / "hd.mp4", sample);

    ASSERT_FALSE(GIFExporter::exportVideo(dir / "hd.mp4", dir / "hd.gif"));
    const auto gif = test::GifFile::read(dir / "hd.gif");
    ASSERT_TRUE(gif.valid);
    EXPECT_EQ(gif.width, 1000);
    // The height keeps the aspect ratio: 1080 × 1000 / 1920 = 562.5, written as 563.
    EXPECT_EQ(gif.height, 563);
    // A loop count of 0 in the NETSCAPE block means the animation repeats without end.
    EXPECT_EQ(gif.loopCount, 0);
    // The moments 0, 0.07, …, 0.98 are the 15 that fall before the 1 s end, and each lasts 7
    // hundredths of a second.
    EXPECT_EQ(gif.delays, std::vector<int>(15, 7));
    const auto probe = test::probeMedia(dir / "hd.gif");
    // The media probe's own count of decoded frames must agree with the block-by-block reading.
    EXPECT_EQ(test::streamOf(probe, "video").value("nb_read_frames", ""), "15") << probe.dump();

    const auto shown = shownPictures(dir / "hd.gif");
    ASSERT_EQ(shown.size(), 15u);
    for (int j = 0; j < 15; ++j)
        EXPECT_EQ(shown[static_cast<std::size_t>(j)], expectedPicture(j, 29)) << j;
    // Only the input and the GIF remain, so no working file is left behind.
    EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string> { "hd.gif", "hd.mp4" }));
}

TEST(GIFExporter, PlansPicturesAndSizeFromTheVideo)
{
    struct Row {
        const char* name;
        test::SampleVideo sample;
        int width;
        int height;
        std::size_t pictures;
    };
    // A single 0.03 s picture still yields one GIF picture. Six frames at 30 fps last 0.2 s,
    // covered by moments 0, 0.07 and 0.14. Three frames last 0.1 s, covered by 0 and 0.07. The
    // 200×1200 row keeps its 1200 height, so the 1000 cap applies to width, not to the longer
    // side.
    const Row rows[] = {
        { "three_hundredths_of_a_second", { 320, 240, 30, 1, {}, 0.03 }, 320, 240, 1 },
        { "small_video_keeps_its_size", { 640, 480, 30, 6, {}, {} }, 640, 480, 3 },
        { "narrow_high_video", { 200, 1200, 30, 3, {}, {} }, 200, 1200, 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        test::writeSampleVideo(dir / "in.mp4", row.sample);
        ASSERT_FALSE(GIFExporter::exportVideo(dir / "in.mp4", dir / "out.gif"));
        const auto gif = test::GifFile::read(dir / "out.gif");
        EXPECT_TRUE(gif.valid);
        EXPECT_EQ(gif.width, row.width);
        EXPECT_EQ(gif.height, row.height);
        EXPECT_EQ(gif.delays, std::vector<int>(row.pictures, 7));
        EXPECT_EQ(gif.loopCount, 0);
    }
}

TEST(GIFExporter, RepeatsTheLastPictureWhenTheVideoEndsEarly)
{
    test::TempDir dir;
    test::SampleVideo sample;
    sample.frames = 9; // 0.3 s of pictures, the last one held to the end of the second
    sample.end = 1.0;
    test::writeSampleVideo(dir / "short.mp4", sample);
    ASSERT_FALSE(GIFExporter::exportVideo(dir / "short.mp4", dir / "short.gif"));
    const auto shown = shownPictures(dir / "short.gif");
    // There are still 15 moments because the video ends at 1 s. From j = 5 on (10.5 before the
    // cap), every moment shows picture 8, the last one written.
    ASSERT_EQ(shown.size(), 15u);
    for (int j = 0; j < 15; ++j)
        EXPECT_EQ(shown[static_cast<std::size_t>(j)], expectedPicture(j, 8)) << j;
}

TEST(GIFExporter, FailuresLeaveNoGifBehind)
{
    test::TempDir dir;
    test::writeAudioOnly(dir / "sound.m4a");
    test::writeFile(dir / "broken.mp4", "no video in here");
    test::SampleVideo sample;
    test::writeSampleVideo(dir / "fine.mp4", sample);
    struct Row {
        const char* name;
        std::filesystem::path video;
        std::filesystem::path gif;
        RecordingError::Kind kind;
    };
    // A file with sound only is reported as noFrames. Text posing as an MP4, a missing input and a
    // missing output folder are all writeFailed.
    const Row rows[] = {
        { "no_video_track", dir / "sound.m4a", dir / "out.gif", RecordingError::Kind::noFrames },
        { "unreadable_video", dir / "broken.mp4", dir / "out.gif", RecordingError::Kind::writeFailed },
        { "missing_video", dir / "missing.mp4", dir / "out.gif", RecordingError::Kind::writeFailed },
        { "missing_folder", dir / "fine.mp4", dir / "gone" / "out.gif", RecordingError::Kind::writeFailed },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto failed = GIFExporter::exportVideo(row.video, row.gif);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->kind, row.kind);
        // Checked after every row: no out.gif, no working file and no "gone" folder appear.
        EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string> { "broken.mp4", "fine.mp4", "sound.m4a" }));
    }
    // The noFrames kind reads as this user-facing sentence.
    EXPECT_EQ(GIFExporter::exportVideo(dir / "sound.m4a", dir / "out.gif")->description(), "Nothing was recorded");
}

TEST(GIFExporter, AFullDiskLeavesTheEarlierGifWhole)
{
    test::TempDir dir;
    test::SampleVideo sample;
    test::writeSampleVideo(dir / "in.mp4", sample);
    test::writeFile(dir / "out.gif", "the earlier GIF");
    std::optional<RecordingError> failed;
    {
        // Writes past 2000 bytes fail only while this object lives, and the block ends it before
        // the checks read files back.
        test::FileSizeLimit full(2000);
        failed = GIFExporter::exportVideo(dir / "in.mp4", dir / "out.gif");
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, RecordingError::Kind::writeFailed);
    // rfind from position 0 matches only at the start, so the description must begin with this
    // phrase but may carry more after it.
    EXPECT_EQ(failed->description().rfind("Couldn't write the video", 0), 0u) << failed->description();
    // The earlier GIF survives byte for byte, so the failed export never wrote over the
    // destination in place.
    EXPECT_EQ(test::readFile(dir / "out.gif"), "the earlier GIF");
    EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string> { "in.mp4", "out.gif" }));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
