/*
 * Drives GifWriter directly. create fixes the size and the delay per picture. add takes each
 * picture, either as an RgbaImage or as raw rows with a stride. finish writes the file, optionally
 * reporting progress and stopping when the callback returns false. The result is checked by
 * reading its blocks with GifFile and by decoding it with VideoDecoder, and halves builds two-tone
 * grey pictures so the top and bottom of each decoded picture can be told apart. Failing,
 * abandoned and cancelled paths must leave the folder empty or the earlier file untouched.
 */
#include "platform/engines/GifWriter.h"
#include "GifFile.h"
#include "SampleVideos.h"
#include "platform/engines/VideoDecoder.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A picture whose top half is grey `top` and bottom half grey `bottom`.
RgbaImage halves(int width, int height, std::uint8_t top, std::uint8_t bottom)
{
    RgbaImage image = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y) {
        // For height 48, rows 0 to 23 take the top grey and rows 24 to 47 the bottom.
        const std::uint8_t grey = y < height / 2 ? top : bottom;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            p[0] = p[1] = p[2] = grey;
            p[3] = 255;
        }
    }
    return image;
}

TEST(GifWriter, WritesEveryPictureWithItsDelayAndLoopsForever)
{
    test::TempDir dir;
    // The 0.05 s delay is stored as 5 hundredths of a second.
    auto writer = GifWriter::create(dir / "out.gif", 64, 48, 0.05);
    ASSERT_TRUE(writer) << writer.error().description();
    // Rows that repeat the previous picture and rows that change, so both kinds come back.
    struct Shown {
        std::uint8_t top;
        std::uint8_t bottom;
    };
    const Shown pictures[] = { { 10, 200 }, { 60, 200 }, { 60, 200 }, { 60, 100 }, { 250, 100 }, { 10, 30 } };
    for (const Shown& picture : pictures) {
        // Rows handed over with padding at their ends, as a larger buffer would give them.
        const RgbaImage image = halves(64, 48, picture.top, picture.bottom);
        // Each row sits at a 300-byte stride, past its 64 × 4 = 256 bytes of pixels, with 0xEE
        // filler. A writer that ignored the stride would pull the filler into the rows that
        // follow.
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(48) * 300, 0xEE);
        for (int y = 0; y < 48; ++y)
            std::copy_n(image.row(y), image.rowBytes(), padded.begin() + y * 300);
        ASSERT_FALSE((*writer)->add(padded.data(), 300));
    }
    EXPECT_EQ((*writer)->frameCount(), 6);
    ASSERT_FALSE((*writer)->finish());
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string> { "out.gif" });

    const auto gif = test::GifFile::read(dir / "out.gif");
    ASSERT_TRUE(gif.valid);
    EXPECT_EQ(gif.width, 64);
    EXPECT_EQ(gif.height, 48);
    EXPECT_EQ(gif.loopCount, 0);
    EXPECT_EQ(gif.delays, std::vector<int>(6, 5));

    auto decoder = VideoDecoder::open(dir / "out.gif");
    ASSERT_TRUE(decoder) << decoder.error().description();
    for (const Shown& picture : pictures) {
        const auto frame = (*decoder)->next();
        ASSERT_TRUE(frame);
        // Row 5 lies in the top half and row 40 in the bottom; the tolerance of 3 allows small
        // shifts in the written greys.
        EXPECT_NEAR(frame->image.row(5)[1], picture.top, 3);
        EXPECT_NEAR(frame->image.row(40)[1], picture.bottom, 3);
    }
    // There are exactly six pictures, so the repeated {60, 200} picture came back as its own frame
    // rather than being dropped.
    EXPECT_FALSE((*decoder)->next());
}

TEST(GifWriter, LeavesNothingWhenItFailsOrIsAbandoned)
{
    const RgbaImage picture = halves(32, 32, 40, 90);
    struct Row {
        const char* name;
        std::optional<RecordingError::Kind> kind; // of finish(); none when the writer is dropped
        std::function<void(GifWriter&)> before;
    };
    // abandoned destroys the writer without calling finish. wrong_size hands over a 31-wide
    // picture, whose add is refused and whose finish then fails. disk_full_while_writing adds four
    // pictures and finishes under a 100-byte limit.
    const Row rows[] = {
        { "abandoned", std::nullopt, [&](GifWriter& w) { ASSERT_FALSE(w.add(picture)); } },
        { "no_pictures", RecordingError::Kind::noFrames, [](GifWriter&) {} },
        { "wrong_size", RecordingError::Kind::writeFailed,
            [](GifWriter& w) { EXPECT_TRUE(w.add(RgbaImage::blank(31, 32))); } },
        { "disk_full_while_writing", RecordingError::Kind::writeFailed,
            [&](GifWriter& w) {
                for (int i = 0; i < 4; ++i)
                    ASSERT_FALSE(w.add(halves(32, 32, static_cast<std::uint8_t>(i * 60), 90)));
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        {
            auto writer = GifWriter::create(dir / "out.gif", 32, 32, 0.07);
            ASSERT_TRUE(writer);
            row.before(**writer);
            if (row.kind) {
                std::optional<RecordingError> failed;
                {
                    // RLIM_INFINITY lifts the limit for the rows that must fail for other reasons.
                    test::FileSizeLimit full(std::string(row.name) == "disk_full_while_writing" ? 100 : RLIM_INFINITY);
                    failed = (*writer)->finish();
                }
                ASSERT_TRUE(failed);
                EXPECT_EQ(failed->kind, *row.kind);
                EXPECT_TRUE((*writer)->finish()); // nothing more after a failure
            }
        }
        // Once the writer's scope has ended, none of these paths leaves out.gif or a working file.
        EXPECT_TRUE(test::filesIn(dir.path()).empty());
    }
}

TEST(GifWriter, TheEncodingReportsEachPictureAndStopsWhenAsked)
{
    struct Row {
        const char* name;
        double stopAt; // above 1 for never
    };
    const Row rows[] = { { "runs_to_the_end", 2 }, { "stopped_midway", 0.5 }, { "stopped_at_the_last_picture", 1 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir dir;
        test::writeFile(dir / "out.gif", "the earlier GIF");
        auto writer = GifWriter::create(dir / "out.gif", 32, 24, 0.1);
        ASSERT_TRUE(writer);
        for (std::uint8_t shade : { 10, 90, 170, 250 })
            ASSERT_FALSE((*writer)->add(halves(32, 24, shade, 40)));
        std::vector<double> heard;
        const auto failed = (*writer)->finish([&](double fraction) {
            heard.push_back(fraction);
            // The callback hears i/4 after each of the four pictures and stops the encoding by
            // returning false. stopAt 0.5 hears 0.25, then 0.5, and stops. stopAt 1 still cancels,
            // on the last picture.
            return fraction < row.stopAt;
        });
        if (row.stopAt > 1) {
            ASSERT_FALSE(failed);
            EXPECT_EQ(heard, (std::vector<double> { 0.25, 0.5, 0.75, 1 }));
            EXPECT_TRUE(test::GifFile::read(dir / "out.gif").valid);
        } else {
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->kind, RecordingError::Kind::cancelled);
            EXPECT_EQ(heard.back(), row.stopAt);
            // A cancelled finish leaves the earlier GIF in place with no working file beside it,
            // while the uncancelled row replaces it with a valid GIF.
            EXPECT_EQ(test::readFile(dir / "out.gif"), "the earlier GIF");
            EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string> { "out.gif" });
        }
    }
}

TEST(GifWriter, RefusesSizesAndPlacesItCannotWrite)
{
    test::TempDir dir;
    // A zero side, a side above maxSide and a NaN delay are refused; only the unwritable folder is
    // also checked for its error kind.
    EXPECT_FALSE(GifWriter::create(dir / "out.gif", 0, 10, 0.07));
    EXPECT_FALSE(GifWriter::create(dir / "out.gif", 10, GifWriter::maxSide + 1, 0.07));
    EXPECT_FALSE(GifWriter::create(dir / "out.gif", 10, 10, std::nan("")));
    const auto missing = GifWriter::create(dir / "no" / "out.gif", 10, 10, 0.07);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, RecordingError::Kind::writeFailed);
    EXPECT_TRUE(test::filesIn(dir.path()).empty());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
