#include "platform/recording/FrameConverter.h"
#include "fakes/FakeVideoSource.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

VideoFrame solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.stride = static_cast<std::size_t>(width) * 4 + 16; // padded rows, as a server may send
    frame.bgrx.assign(frame.stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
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
        FrameConverter converter({ 64, 48 }, layout);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (layout == PictureLayout::nv12 ? " nv12" : " yuv420p"));
            auto picture = converter.convert(solid(64, 48, row.r, row.g, row.b));
            ASSERT_TRUE(picture) << picture.error();
            const auto yuv = FrameConverter::yuvAt(**picture, 31, 23);
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(yuv[static_cast<std::size_t>(i)] - row.yuv[static_cast<std::size_t>(i)]), 2)
                    << "component " << i << " is " << yuv[static_cast<std::size_t>(i)];
        }
    }
}

TEST(FrameConverter, FramesOfAnotherSizeAreScaledToTheOutput)
{
    FrameConverter converter({ 100, 60 }, PictureLayout::yuv420p);
    for (PixelSize size : { PixelSize { 100, 60 }, PixelSize { 200, 120 }, PixelSize { 37, 91 } }) {
        SCOPED_TRACE(size.width);
        auto picture = converter.convert(solid(size.width, size.height, 255, 255, 255));
        ASSERT_TRUE(picture);
        EXPECT_EQ(FrameConverter::sizeOf(**picture), (PixelSize { 100, 60 }));
        EXPECT_NEAR(FrameConverter::yuvAt(**picture, 99, 59)[0], 235, 2);
    }
}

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
        test::FakeVideoSource::addNoise(frame, 11);
        FrameConverter plain(c.output, c.layout, 1);
        FrameConverter banded(c.output, c.layout, 4);
        auto expected = plain.convert(frame);
        auto got = banded.convert(frame);
        ASSERT_TRUE(expected && got);
        int differing = 0;
        for (int y = 0; y < c.output.height; ++y)
            for (int x = 0; x < c.output.width; ++x)
                differing += FrameConverter::yuvAt(**expected, x, y) != FrameConverter::yuvAt(**got, x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(FrameConverter, IncompleteFramesAreRefused)
{
    FrameConverter converter({ 64, 48 }, PictureLayout::yuv420p);
    VideoFrame frame = solid(64, 48, 1, 2, 3);
    frame.bgrx.resize(frame.bgrx.size() - 1);
    EXPECT_FALSE(converter.convert(frame));
    frame = solid(64, 48, 1, 2, 3);
    frame.stride = 100;
    EXPECT_FALSE(converter.convert(frame)) << "a stride shorter than a row";
    EXPECT_FALSE(converter.convert(VideoFrame {}));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
