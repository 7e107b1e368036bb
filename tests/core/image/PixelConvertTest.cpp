/*
 * Checks rgbaFromFrame, which turns a captured frame of four-byte pixels, in rows a stride apart,
 * into a packed opaque RGBA image. The tests cover the two byte orders and check that stride
 * padding is left out of the result. They also check the size tests that give an empty image when
 * the buffer can't hold the frame. A last test compares the result with a per-pixel definition on
 * random data.
 */
#include "core/image/PixelConvert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The fourth byte is padding in both orders, and whatever it holds, alpha comes out 255. In xrgb
// the padding byte comes first, so 99, 30, 20, 10 reads as red 30, green 20, blue 10.
TEST(PixelConvert, FramePixelsBecomeOpaqueRgba)
{
    struct Row {
        const char* name;
        FrameByteOrder order;
        std::vector<std::uint8_t> frame; // one pixel
        std::vector<std::uint8_t> expected;
    };
    const Row rows[] = {
        { "bgrx_padding_zero", FrameByteOrder::bgrx, { 10, 20, 30, 0 }, { 30, 20, 10, 255 } },
        { "bgrx_padding_garbage", FrameByteOrder::bgrx, { 10, 20, 30, 77 }, { 30, 20, 10, 255 } },
        { "bgrx_white", FrameByteOrder::bgrx, { 255, 255, 255, 255 }, { 255, 255, 255, 255 } },
        { "xrgb_padding_garbage", FrameByteOrder::xrgb, { 99, 30, 20, 10 }, { 30, 20, 10, 255 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RgbaImage image = rgbaFromFrame(row.frame, 4, 1, 1, row.order);
        ASSERT_EQ(image.width, 1);
        EXPECT_EQ(image.pixels, row.expected);
    }
}

TEST(PixelConvert, RowsFollowTheStrideAndIgnoreItsPadding)
{
    // 3 × 2 pixels, rows 16 bytes apart: 4 bytes of row padding after each row.
    std::vector<std::uint8_t> frame(16 * 2, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Blue carries x and green carries y, so each output pixel shows whether it came from
            // the right place; the 0xEE row padding must never appear.
            std::uint8_t* p = frame.data() + y * 16 + x * 4;
            p[0] = static_cast<std::uint8_t>(x); // blue
            p[1] = static_cast<std::uint8_t>(y); // green
            p[2] = 200; // red
            p[3] = 0;
        }
    const RgbaImage image = rgbaFromFrame(frame, 16, 3, 2, FrameByteOrder::bgrx);
    ASSERT_EQ(image.pixels.size(), 3u * 2u * 4u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const std::uint8_t* p = image.row(y) + x * 4;
            EXPECT_EQ(p[0], 200);
            EXPECT_EQ(p[1], y);
            EXPECT_EQ(p[2], x);
            EXPECT_EQ(p[3], 255);
        }
}

// The buffer must hold stride·(height−1) plus one row of width·4 bytes: with stride 16 and width 4
// that is 32, so 31 bytes is refused. A width or height of zero or less gives an empty image. So
// do a stride shorter than a row and a stride whose product with the height overflows size_t.
TEST(PixelConvert, RefusesFramesThatDontHoldTheSize)
{
    struct Row {
        const char* name;
        std::size_t bytes;
        std::size_t stride;
        int width, height;
    };
    const Row rows[] = {
        { "zero_width", 64, 16, 0, 2 },
        { "negative_height", 64, 16, 4, -1 },
        { "stride_shorter_than_a_row", 64, 12, 4, 2 },
        { "one_byte_short", 16 + 15, 16, 4, 2 },
        { "huge_stride_overflows", 64, SIZE_MAX / 2, 4, 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> frame(row.bytes, 1);
        EXPECT_TRUE(rgbaFromFrame(frame, row.stride, row.width, row.height, FrameByteOrder::bgrx).isEmpty());
    }
    // The last row needs its pixels only, not the stride's padding.
    const std::vector<std::uint8_t> exact(20 + 16, 1);
    // 20 + 16 = 36 bytes: one full stride, then the 16 pixel bytes of the last row.
    EXPECT_FALSE(rgbaFromFrame(exact, 20, 4, 2, FrameByteOrder::bgrx).isEmpty());
}

TEST(PixelConvert, MatchesThePlainPerPixelDefinitionOnRandomFrames)
{
    // A fixed seed keeps the random frames the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const int width : { 1, 7, 64, 333 }) {
        SCOPED_TRACE(width);
        const int height = 5;
        // Eight bytes of random padding per row, so reading padding as pixels would show.
        const std::size_t stride = static_cast<std::size_t>(width) * 4 + 8;
        std::vector<std::uint8_t> frame(stride * height);
        for (auto& byte : frame)
            byte = static_cast<std::uint8_t>(random());
        for (const FrameByteOrder order : { FrameByteOrder::bgrx, FrameByteOrder::xrgb }) {
            const RgbaImage image = rgbaFromFrame(frame, stride, width, height, order);
            ASSERT_EQ(image.width, width);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::uint8_t* in = frame.data() + y * stride + x * 4;
                    // Packs each pixel as 0xRRGGBB from its input bytes in either order. The
                    // expected output then takes red from bits 16–23, green from 8–15 and blue
                    // from 0–7.
                    const std::uint32_t value = order == FrameByteOrder::bgrx ? in[0] | in[1] << 8 | in[2] << 16
                                                                              : in[3] | in[2] << 8 | in[1] << 16;
                    const std::uint8_t* out = image.row(y) + x * 4;
                    ASSERT_EQ(out[0], (value >> 16) & 0xFF);
                    ASSERT_EQ(out[1], (value >> 8) & 0xFF);
                    ASSERT_EQ(out[2], value & 0xFF);
                    ASSERT_EQ(out[3], 255);
                }
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
