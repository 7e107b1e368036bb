/*
 * Tests the conversion of padded BGRX frames into encoder pictures in yuv420p or nv12 layout. It
 * covers colour values, scaling to the output size, banded conversion on several threads against
 * one thread, refusal of malformed frames, reading and writing back pixel areas of a picture, and
 * adopting pictures made by another converter. solid() builds the input frames and
 * test::frameConverter makes converters for an output size, a layout and optionally a thread
 * count.
 */
#include "platform/engines/FrameConverter.h"
#include "fakes/FakeVideoSource.h"
#include "support/VideoEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Each row carries 16 bytes beyond width × 4, so a 64 wide frame has a stride of 272; the
// converter must honour the stride and ignore the fourth byte of each pixel.
VideoFrame solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = static_cast<std::size_t>(width) * 4 + 16; // padded rows, as a server may send
    // Zero fill so the row padding holds defined bytes.
    frame.bgrx.assign(frame.stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red, then an unused byte.
            std::uint8_t* p
                = frame.bgrx.data() + static_cast<std::size_t>(y) * frame.stride + static_cast<std::size_t>(x) * 4;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 0xA5; // garbage in the padding byte
        }
    return frame;
}

TEST(FrameConverter, ScreenColoursBecomeLimitedRangeBt709)
{
    struct Row {
        const char* name;
        std::uint8_t r, g, b;
        std::array<int, 3> yuv;
    };
    // Y = 16 + 219 (0.2126 R + 0.7152 G + 0.0722 B); Cb, Cr = 128 + 224 × the scaled differences.
    const Row rows[] = {
        { "white", 255, 255, 255, { 235, 128, 128 } },
        { "black", 0, 0, 0, { 16, 128, 128 } },
        { "red", 255, 0, 0, { 63, 102, 240 } },
        { "green", 0, 255, 0, { 173, 42, 26 } },
        { "blue", 0, 0, 255, { 32, 240, 118 } },
    };
    for (PictureLayout layout : { PictureLayout::yuv420p, PictureLayout::nv12 }) {
        const auto converter = test::frameConverter({ 64, 48 }, layout);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (layout == PictureLayout::nv12 ? " nv12" : " yuv420p"));
            auto picture = converter->convert(solid(64, 48, row.r, row.g, row.b));
            ASSERT_TRUE(picture) << picture.error();
            // An interior pixel whose 2 × 2 chroma block is all one colour; rounding in the
            // converter is allowed 2 either way.
            const auto yuv = (*picture)->yuvAt(31, 23);
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(yuv[static_cast<std::size_t>(i)] - row.yuv[static_cast<std::size_t>(i)]), 2)
                    << "component " << i << " is " << yuv[static_cast<std::size_t>(i)];
        }
    }
}

TEST(FrameConverter, FramesOfAnotherSizeAreScaledToTheOutput)
{
    const auto converter = test::frameConverter({ 100, 60 }, PictureLayout::yuv420p);
    // Same size, double size and an odd size of another aspect ratio all come out at 100 × 60, and
    // the bottom right pixel (99, 59) is still white, so scaling reaches the last row and column.
    for (PixelSize size : { PixelSize { 100, 60 }, PixelSize { 200, 120 }, PixelSize { 37, 91 } }) {
        SCOPED_TRACE(size.width);
        auto picture = converter->convert(solid(size.width, size.height, 255, 255, 255));
        ASSERT_TRUE(picture);
        EXPECT_EQ((*picture)->size(), (PixelSize { 100, 60 }));
        EXPECT_NEAR((*picture)->yuvAt(99, 59)[0], 235, 2);
    }
}

// Conversion split into bands on four threads must match one thread exactly, including odd
// heights, scaling, nv12 and an output of 2 rows, fewer than the threads.
TEST(FrameConverter, ConvertingInBandsOnThreadsGivesWhatOneThreadGives)
{
    struct Case {
        const char* name;
        PixelSize output;
        PixelSize input;
        PictureLayout layout;
    };
    const Case cases[] = {
        { "full_hd_same_size", { 1920, 1080 }, { 1920, 1080 }, PictureLayout::yuv420p },
        { "odd_height_same_size", { 642, 361 }, { 642, 361 }, PictureLayout::yuv420p },
        { "shrunk", { 960, 540 }, { 1920, 1080 }, PictureLayout::yuv420p },
        { "odd_sizes_scaled", { 317, 201 }, { 1001, 733 }, PictureLayout::yuv420p },
        { "nv12", { 640, 360 }, { 640, 360 }, PictureLayout::nv12 },
        { "fewer_rows_than_threads", { 64, 2 }, { 64, 2 }, PictureLayout::yuv420p },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrame frame = test::FakeVideoSource::frame(c.input.width, c.input.height, 7, 0);
        // Noise makes neighbouring pixels differ, so a band that reads or writes the wrong rows
        // shows up.
        test::FakeVideoSource::addNoise(frame, 11);
        const auto plain = test::frameConverter(c.output, c.layout, 1);
        const auto banded = test::frameConverter(c.output, c.layout, 4);
        auto expected = plain->convert(frame);
        auto got = banded->convert(frame);
        ASSERT_TRUE(expected && got);
        int differing = 0;
        for (int y = 0; y < c.output.height; ++y)
            for (int x = 0; x < c.output.width; ++x)
                differing += (*expected)->yuvAt(x, y) != (*got)->yuvAt(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// Refused are a buffer one byte short of stride × height, a stride of 100 below the 256 bytes of a
// 64 pixel row, and an empty frame.
TEST(FrameConverter, IncompleteFramesAreRefused)
{
    const auto converter = test::frameConverter({ 64, 48 }, PictureLayout::yuv420p);
    VideoFrame frame = solid(64, 48, 1, 2, 3);
    frame.bgrx.resize(frame.bgrx.size() - 1);
    EXPECT_FALSE(converter->convert(frame));
    frame = solid(64, 48, 1, 2, 3);
    frame.stride = 100;
    EXPECT_FALSE(converter->convert(frame)) << "a stride shorter than a row";
    EXPECT_FALSE(converter->convert(VideoFrame {}));
}

// The pointer is drawn over a few pixels of a decoded picture: only what was drawn may change,
// the rest keeps its exact values, and edges clip to the picture and widen to whole 2 x 2 blocks.
TEST(FrameConverter, AreasDrawnOverAPictureChangeOnlyWhatWasDrawn)
{
    // Both layouts must keep pixels outside the drawn square exactly as they were.
    for (PictureLayout layout : { PictureLayout::yuv420p, PictureLayout::nv12 }) {
        SCOPED_TRACE(layout == PictureLayout::nv12 ? "nv12" : "yuv420p");
        const auto converter = test::frameConverter({ 64, 48 }, layout);
        auto made = converter->convert(solid(64, 48, 0, 200, 0));
        ASSERT_TRUE(made);
        VideoPicture& picture = **made;
        const auto green = picture.yuvAt(20, 20);

        VideoFrame before;
        const VideoPicture::Area area = picture.readArea({ 11, 7, 20, 10 }, before);
        // Widened to whole 2 × 2 blocks: x 11 goes down to 10 and the right edge 31 up to 32,
        // giving width 22; y 7 goes to 6 and the bottom 17 to 18, giving height 12.
        EXPECT_EQ(area, (VideoPicture::Area { 10, 6, 22, 12 }));
        ASSERT_EQ(before.bgrx.size(), before.stride * 12);
        // Row 3, column 5 of the area is picture pixel (15, 9), read back as BGRX close to the
        // green it was made from.
        const std::uint8_t* p = before.bgrx.data() + before.stride * 3 + 5 * 4;
        EXPECT_NEAR(p[0], 0, 3);
        EXPECT_NEAR(p[1], 200, 3);
        EXPECT_NEAR(p[2], 0, 3);

        VideoFrame drawn = before;
        // Paints red the area's pixels 4 to 7 in both directions, which are picture pixels 14 to
        // 17 and 10 to 13.
        for (int y = 4; y < 8; ++y)
            for (int x = 4; x < 8; ++x) {
                std::uint8_t* q = drawn.bgrx.data() + drawn.stride * static_cast<std::size_t>(y) + x * 4;
                q[0] = 0;
                q[1] = 0;
                q[2] = 255;
            }
        // writeArea gets both what was read and what was drawn, so pixels left alone keep their
        // exact values.
        picture.writeArea(drawn, before, area);
        const std::array<int, 3> red { 63, 102, 240 };
        const auto inside = picture.yuvAt(15, 11);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(inside[i], red[i], 2) << i;
        EXPECT_EQ(picture.yuvAt(10, 6), green) << "read but not drawn over";
        // Pixel (19, 11) lies in the area but its 2 × 2 block does not touch the red square, so it
        // must stay exactly green.
        EXPECT_EQ(picture.yuvAt(19, 11), green);
        EXPECT_EQ(picture.yuvAt(40, 30), green) << "outside the area";

        VideoFrame edge;
        // Clipped at the picture's 64 × 48 edge after widening: x from 60 to 64 and y from 40 to
        // 48. An area wholly outside, right of or above and left of the picture, gives an empty
        // Area.
        EXPECT_EQ(picture.readArea({ 61, 41, 20, 20 }, edge), (VideoPicture::Area { 60, 40, 4, 8 }));
        EXPECT_EQ(picture.readArea({ 70, 10, 5, 5 }, edge), VideoPicture::Area {});
        EXPECT_EQ(picture.readArea({ -30, -30, 10, 10 }, edge), VideoPicture::Area {});
    }
}

// A decoded picture still read by its decoder is copied before it is drawn on; one of another
// layout is converted into the encoder's.
TEST(FrameConverter, AdoptedPicturesAreTheEncodersOwn)
{
    const auto nv12 = test::frameConverter({ 64, 48 }, PictureLayout::nv12);
    auto decoded = nv12->convert(solid(64, 48, 255, 255, 255));
    ASSERT_TRUE(decoded);
    // share() keeps a second reference, so the picture is still in use when it is adopted.
    VideoPicturePtr kept = (*decoded)->share();
    ASSERT_TRUE(kept);

    const auto same = test::frameConverter({ 64, 48 }, PictureLayout::nv12);
    auto adopted = same->adopt(std::move(*decoded));
    ASSERT_TRUE(adopted) << adopted.error();
    VideoFrame before;
    const VideoPicture::Area area = (*adopted)->readArea({ 0, 0, 2, 2 }, before);
    VideoFrame black = before;
    for (std::size_t i = 0; i < black.bgrx.size(); i += 4)
        black.bgrx[i] = black.bgrx[i + 1] = black.bgrx[i + 2] = 0;
    (*adopted)->writeArea(black, before, area);
    EXPECT_NEAR((*adopted)->yuvAt(0, 0)[0], 16, 2);
    // Adopting a picture of the same layout that is still shared must copy it, so the black drawn
    // on the adopted one leaves the kept one white.
    EXPECT_NEAR(kept->yuvAt(0, 0)[0], 235, 2) << "the decoder's copy was drawn on";

    const auto planar = test::frameConverter({ 64, 48 }, PictureLayout::yuv420p);
    // Adopting an nv12 picture into a yuv420p converter converts it, keeping size and colour.
    auto converted = planar->adopt(std::move(kept));
    ASSERT_TRUE(converted) << converted.error();
    EXPECT_EQ((*converted)->size(), (PixelSize { 64, 48 }));
    const auto white = (*converted)->yuvAt(30, 20);
    EXPECT_NEAR(white[0], 235, 2);
    EXPECT_NEAR(white[1], 128, 2);
    EXPECT_NEAR(white[2], 128, 2);
    // A null picture is refused.
    EXPECT_FALSE(planar->adopt(nullptr));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
