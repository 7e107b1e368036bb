/*
 * Exercises VideoDecoder on a one-second, 30 fps, 320×240 sample with a stereo and a mono audio
 * track, written afresh for each fixture test. The decoder hands out pictures in several ways.
 * next converts to RGBA, either returning the picture or filling a reused frame. nextPicture gives
 * unconverted pictures with their times. nextBgra writes into rows the caller owns. seek,
 * advanceTo and nextTime move through time. The tests check that these share one position, so
 * mixing them skips nothing. Each decoded picture is identified by its flat grey through
 * shownIndex, and the options passed to open choose an output size and, in the thread test,
 * decoding on the caller's thread.
 */
#include "platform/engines/VideoDecoder.h"
#include "SampleVideos.h"
#include "core/util/ThreadPool.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The sample picture a decoded frame shows, read from its centre.
long long shownIndex(const DecodedFrame& frame)
{
    const std::uint8_t* centre = frame.image.row(frame.image.height / 2) + frame.image.width / 2 * 4;
    // Every converted picture must be fully opaque.
    EXPECT_EQ(centre[3], 255);
    return test::sampleIndexOf(centre[1]);
}

// dir is declared before file, so the folder exists when file's initialiser joins a name to it;
// swapping the two members would use dir before it is constructed.
class VideoDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::SampleVideo sample;
        // A stereo and a mono track, so audioTrackCount sees two.
        sample.audioTracks = { 2, 1 };
        test::writeSampleVideo(file, sample);
    }
    test::TempDir dir;
    std::filesystem::path file = dir / "sample.mp4";
};

TEST_F(VideoDecoderTest, ReportsTheVideoAndDecodesEveryPictureInOrder)
{
    auto opened = VideoDecoder::open(file);
    ASSERT_TRUE(opened) << opened.error().description();
    VideoDecoder& decoder = **opened;
    EXPECT_EQ(decoder.width(), 320);
    EXPECT_EQ(decoder.height(), 240);
    EXPECT_EQ(decoder.outputSize(), (PixelSize { 320, 240 }));
    // The duration must be within 0.03 s of 1 s, about one picture's length at 30 fps.
    EXPECT_NEAR(decoder.duration(), 1.0, 0.03);
    EXPECT_NEAR(decoder.frameRate(), 30, 0.01);
    EXPECT_EQ(decoder.audioTrackCount(), 2);

    long long count = 0;
    DecodedFrame frame;
    while (decoder.next(frame)) {
        ASSERT_EQ(frame.image.width, 320);
        ASSERT_EQ(frame.image.height, 240);
        ASSERT_EQ(frame.image.pixels.size(), 320u * 240u * 4u);
        // Picture i is timed at i/30 s, so picture 15 is at 0.5 s.
        EXPECT_NEAR(frame.time, count / 30.0, 0.001) << count;
        EXPECT_EQ(shownIndex(frame), count);
        ++count;
    }
    EXPECT_EQ(count, 30);
    // Running out is not a failure, and once the reusing form of next has returned false, the
    // optional-returning form stays empty too.
    EXPECT_FALSE(decoder.failure());
    EXPECT_FALSE(decoder.next());
}

// Unconverted pictures come in the same order and at the same times as converted ones, also
// after a seek, and mixing both kinds of reading skips nothing.
TEST_F(VideoDecoderTest, HandsOutPicturesAsDecoded)
{
    auto opened = VideoDecoder::open(file);
    ASSERT_TRUE(opened);
    VideoDecoder& decoder = **opened;
    // 0.5 s is picture 15's own time, so reading resumes there.
    ASSERT_TRUE(decoder.seek(0.5));
    long long expected = 15;
    while (auto picture = decoder.nextPicture()) {
        ASSERT_TRUE(picture->frame);
        EXPECT_EQ(picture->frame->size(), (PixelSize { 320, 240 }));
        EXPECT_NEAR(picture->time, expected / 30.0, 0.001);
        ++expected;
        // After pictures 15 to 19 come unconverted, one converted read must give 20. The loop then
        // resumes at 21, so expected ends at 30.
        if (expected == 20) {
            const auto converted = decoder.next();
            ASSERT_TRUE(converted);
            EXPECT_EQ(shownIndex(*converted), 20);
            ++expected;
        }
    }
    EXPECT_EQ(expected, 30);
    EXPECT_FALSE(decoder.failure());
}

TEST_F(VideoDecoderTest, ScalesToTheSizeAskedFor)
{
    // An odd, non-proportional size checks that the output is exactly the size asked for.
    auto opened = VideoDecoder::open(file, { PixelSize { 101, 75 } });
    ASSERT_TRUE(opened);
    const auto frame = (*opened)->next();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.width, 101);
    EXPECT_EQ(frame->image.height, 75);
    EXPECT_EQ(shownIndex(*frame), 0);
}

TEST_F(VideoDecoderTest, SeeksToThePictureOnScreenAtATime)
{
    auto opened = VideoDecoder::open(file);
    ASSERT_TRUE(opened);
    VideoDecoder& decoder = **opened;
    struct Row {
        const char* name;
        double time;
        long long shown;
    };
    // 0.51 s still shows 15 because 16 starts at 0.533 s. 5 s lies past the end and gives the last
    // picture, 29, and -1 s gives the first.
    const Row rows[] = {
        { "exact_time", 0.5, 15 },
        { "between_pictures", 0.51, 15 },
        { "backwards", 0.1, 3 },
        { "before_the_start", -1, 0 },
        { "past_the_end", 5, 29 },
        { "start", 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(decoder.seek(row.time));
        const auto frame = decoder.next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(shownIndex(*frame), row.shown);
        EXPECT_NEAR(frame->time, row.shown / 30.0, 0.001);
    }
    // After a seek, the following pictures come in order.
    ASSERT_TRUE(decoder.seek(0.7));
    for (long long expected = 21; expected < 30; ++expected) {
        const auto frame = decoder.next();
        ASSERT_TRUE(frame);
        EXPECT_EQ(shownIndex(*frame), expected);
    }
    EXPECT_FALSE(decoder.next());
    EXPECT_FALSE(decoder.failure());
}

TEST_F(VideoDecoderTest, AdvancesToThePictureOnScreenAtEachMoment)
{
    auto opened = VideoDecoder::open(file);
    ASSERT_TRUE(opened);
    VideoDecoder& decoder = **opened;
    // Before anything is read, the next picture due is the first, at 0 s.
    EXPECT_NEAR(decoder.nextTime().value_or(-1), 0, 0.001);
    struct Row {
        const char* name;
        double time;
        long long shown; // -1: no new picture by then
    };
    // advanceTo reports only a newly reached picture. At 0.02 s, picture 1 (0.033 s) is not yet
    // due. At 0.07 s it passes picture 1 to reach picture 2 (0.067 s). Calling again at 0.1 s
    // finds nothing new.
    const Row rows[] = {
        { "first_picture", 0, 0 },
        { "nothing_new_yet", 0.02, -1 },
        { "passes_over_one", 0.07, 2 },
        { "exact_time", 0.1, 3 },
        { "same_moment_again", 0.1, -1 },
        { "to_the_end", 5, 29 },
        { "after_the_end", 6, -1 },
    };
    DecodedFrame frame;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool advanced = decoder.advanceTo(row.time, frame);
        EXPECT_EQ(advanced, row.shown >= 0);
        if (advanced && row.shown >= 0) {
            EXPECT_EQ(shownIndex(frame), row.shown);
            EXPECT_NEAR(frame.time, row.shown / 30.0, 0.001);
        }
        // Once picture 3 is shown, the next one due is picture 4 at 0.133 s.
        if (row.shown == 3) {
            EXPECT_NEAR(decoder.nextTime().value_or(-1), 4 / 30.0, 0.001);
        }
    }
    // With the last picture shown, no next time remains.
    EXPECT_FALSE(decoder.nextTime());
    // A seek puts the picture on screen then next, for every way of reading on.
    ASSERT_TRUE(decoder.seek(0.52));
    // At 0.52 s picture 15 is on screen, so its 0.5 s time comes next. Advancing to 0.55 s then
    // reaches 16 (0.533 s) but not 17 (0.567 s).
    EXPECT_NEAR(decoder.nextTime().value_or(-1), 0.5, 0.001);
    ASSERT_TRUE(decoder.advanceTo(0.55, frame));
    EXPECT_EQ(shownIndex(frame), 16);
    EXPECT_FALSE(decoder.failure());
}

// Counts this process's threads as the entries of Linux's /proc/self/task, one per thread.
std::size_t threadsOfThisProcess()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A probe's decoder works on the caller's thread; left to choose, a decoder starts threads of its
// own, which the count must see.
TEST_F(VideoDecoderTest, DecodesOnTheCallersThreadWhenAskedForOne)
{
    const std::size_t before = threadsOfThisProcess();
    {
        auto opened = VideoDecoder::open(file, { PixelSize { 16, 16 }, 1 });
        ASSERT_TRUE(opened) << opened.error().description();
        ASSERT_TRUE((*opened)->next());
        // The count is taken while the decoder is still open, so any threads it started would be
        // counted.
        EXPECT_EQ(threadsOfThisProcess(), before);
    }
    // FFmpeg counts the processors this process may run on, as our pools do.
    if (ThreadPool::hardwareThreads() > 1) {
        auto opened = VideoDecoder::open(file);
        ASSERT_TRUE(opened) << opened.error().description();
        ASSERT_TRUE((*opened)->next());
        EXPECT_GT(threadsOfThisProcess(), before);
    }
}

// Pictures decoded into the caller's rows in canvas order (B, G, R, A) are the RGBA pictures with
// red and blue swapped, to the byte, at the video's own size and scaled; rows too small or
// unaligned get nothing and lose no picture.
TEST_F(VideoDecoderTest, DecodesIntoTheCallersRowsInCanvasOrder)
{
    for (const std::optional<PixelSize> size : { std::optional<PixelSize> {}, std::optional(PixelSize { 200, 90 }) }) {
        SCOPED_TRACE(size ? "scaled" : "own size");
        // plain gives the RGBA reference pictures; lent, opened the same way, writes the same
        // pictures into rows.
        auto plain = VideoDecoder::open(file, { size, 1 });
        auto lent = VideoDecoder::open(file, { size, 1 });
        ASSERT_TRUE(plain && lent);
        const PixelSize out = (*lent)->outputSize();
        // The stride is the row's bytes rounded up to a multiple of 64: 200 × 4 = 800 becomes 832,
        // and 320 × 4 = 1280 already is one.
        const std::size_t stride = (static_cast<std::size_t>(out.width) * 4 + 63) / 64 * 64;
        // The buffer holds 64 bytes beyond stride × height, all set to 7 beforehand.
        std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(out.height) + 64, 7);
        // A byte count one short of the buffer, and a stride 4 bytes off the multiple of 64, are
        // refused. The count of 30 below shows that these refused calls consumed no picture.
        EXPECT_FALSE((*lent)->nextBgra({ rows.data(), stride, rows.size() - 1 }));
        EXPECT_FALSE((*lent)->nextBgra({ rows.data(), stride - 4, rows.size() }));
        long long count = 0;
        while (const auto want = (*plain)->next()) {
            const auto time = (*lent)->nextBgra({ rows.data(), stride, rows.size() });
            ASSERT_TRUE(time) << count;
            EXPECT_EQ(*time, want->time);
            long long unlike = 0;
            for (int y = 0; y < out.height; ++y)
                for (int x = 0; x < out.width; ++x) {
                    const std::uint8_t* rgba = want->image.row(y) + x * 4;
                    const std::uint8_t* bgra = rows.data() + stride * static_cast<std::size_t>(y) + x * 4;
                    // Canvas order puts blue first, so bytes 0, 1 and 2 must equal the RGBA
                    // picture's bytes 2, 1 and 0, and alpha must be 255.
                    unlike += bgra[0] != rgba[2] || bgra[1] != rgba[1] || bgra[2] != rgba[0] || bgra[3] != 255;
                }
            EXPECT_EQ(unlike, 0) << count;
            ++count;
        }
        EXPECT_EQ(count, 30);
        // Past the last picture nextBgra returns nothing, and reaching that end is no failure.
        EXPECT_FALSE((*lent)->nextBgra({ rows.data(), stride, rows.size() }));
        EXPECT_FALSE((*lent)->failure());
    }
}

TEST(VideoDecoder, RefusesWhatIsNotAVideo)
{
    test::TempDir dir;
    test::writeFile(dir / "text.mp4", "not a video at all");
    test::writeAudioOnly(dir / "sound.m4a");
    struct Row {
        const char* name;
        std::filesystem::path file;
        RecordingError::Kind kind;
    };
    const Row rows[] = {
        { "missing_file", dir / "missing.mp4", RecordingError::Kind::writeFailed },
        { "not_a_video", dir / "text.mp4", RecordingError::Kind::writeFailed },
        { "no_video_track", dir / "sound.m4a", RecordingError::Kind::noFrames },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto opened = VideoDecoder::open(row.file);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, row.kind);
        // Only the failures to read carry an underlying cause; a file with no video track is
        // reported as noFrames without one.
        EXPECT_EQ(opened.error().cause.has_value(), row.kind == RecordingError::Kind::writeFailed);
    }
    auto huge = VideoDecoder::open(dir / "missing.mp4", { PixelSize { 100000, 10 } });
    EXPECT_FALSE(huge);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
