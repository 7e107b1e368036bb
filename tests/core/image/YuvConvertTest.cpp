/*
 * Checks YuvConvert, which turns BGRX frames into 4:2:0 pictures. The luma plane is full size and
 * chroma is half size each way, either as separate U and V planes or as one interleaved UV plane.
 * Picture supplies output planes with spare bytes after each row, and Frame supplies input rows
 * whose padding holds noise. The tests compare the fast fromBgrx with fromBgrxPlain byte for byte
 * and check colours against BT.709 limited-range values worked out in floating point. They also
 * check that chroma averages each 2×2 block, including the half blocks at odd edges.
 */
#include "core/image/YuvConvert.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A picture in the layouts the encoders take, with room beyond each row that must stay as it was.
struct Picture {
    // Luma rows get 7 spare bytes and chroma rows 5, all preset to 0xEE so that a write past a
    // row's pixels shows. Chroma holds ⌈width/2⌉ samples per row, doubled when U and V are
    // interleaved, over ⌈height/2⌉ rows: width 35 gives 18 or 36 bytes, plus 5.
    Picture(int width, int height, bool interleaved)
        : width(width)
        , height(height)
        , interleaved(interleaved)
        , lumaStride(static_cast<std::size_t>(width) + 7)
        , chromaStride(static_cast<std::size_t>((width + 1) / 2) * (interleaved ? 2 : 1) + 5)
        , luma(lumaStride * static_cast<std::size_t>(height), 0xEE)
        , u(chromaStride * static_cast<std::size_t>((height + 1) / 2), 0xEE)
        , v(u.size(), 0xEE)
    {
    }

    // Hands the planes in the field order of YuvConvert::Planes. With interleaved set there is no
    // V plane, and U holds the UV pairs.
    YuvConvert::Planes planes()
    {
        return { luma.data(), lumaStride, u.data(), chromaStride, interleaved ? nullptr : v.data(), chromaStride,
            interleaved };
    }

    // Returns Y, U and V for pixel (x, y). The chroma comes from the 2×2 block at (x/2, y/2), read
    // as the pair at twice the column when interleaved.
    std::array<int, 3> at(int x, int y) const
    {
        const std::size_t row = static_cast<std::size_t>(y / 2) * chromaStride;
        const auto column = static_cast<std::size_t>(x / 2);
        if (interleaved)
            return { luma[static_cast<std::size_t>(y) * lumaStride + static_cast<std::size_t>(x)], u[row + column * 2],
                u[row + column * 2 + 1] };
        return { luma[static_cast<std::size_t>(y) * lumaStride + static_cast<std::size_t>(x)], u[row + column],
            v[row + column] };
    }

    int width;
    int height;
    bool interleaved;
    std::size_t lumaStride;
    std::size_t chromaStride;
    std::vector<std::uint8_t> luma;
    std::vector<std::uint8_t> u;
    std::vector<std::uint8_t> v;
};

// Rows padded past the last pixel, with garbage in every padding byte as a display server leaves it.
struct Frame {
    // Each row has 12 padding bytes after its pixels, and every byte starts as 0x5A.
    Frame(int width, int height)
        : width(width)
        , height(height)
        , stride(static_cast<std::size_t>(width) * 4 + 12)
        , bytes(stride * static_cast<std::size_t>(height), 0x5A)
    {
    }

    std::uint8_t* pixel(int x, int y)
    {
        return bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4;
    }

    // Writes B, G and R in that byte order, plus 0xC3 in each pixel's fourth byte, which the
    // converter must ignore.
    void fill(int r, int g, int b)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = pixel(x, y);
                p[0] = static_cast<std::uint8_t>(b);
                p[1] = static_cast<std::uint8_t>(g);
                p[2] = static_cast<std::uint8_t>(r);
                p[3] = 0xC3;
            }
    }

    int width;
    int height;
    std::size_t stride;
    std::vector<std::uint8_t> bytes;
};

// The BT.709 limited-range values worked out in floating point.
std::array<double, 3> reference(double r, double g, double b)
{
    // Limited range maps luma onto 16–235 and chroma onto 16–240 around 128: white gives 16 + 219
    // = 235, and any grey gives chroma 128.
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return { 16 + y * 219 / 255, 128 + (b - y) / 1.8556 * 224 / 255, 128 + (r - y) / 1.5748 * 224 / 255 };
}

TEST(YuvConvert, TheVectorFormMatchesThePlainOneExactly)
{
    struct Row {
        const char* name;
        int width;
        int height;
        bool interleaved;
    };
    // Widths cover whole spans, a ragged end and a width narrower than one span, plus odd widths
    // and heights that leave half chroma blocks.
    const Row rows[] = {
        { "whole_spans", 64, 8, false },
        { "ragged_end", 53, 6, false },
        { "odd_height", 48, 7, false },
        { "odd_both", 35, 5, false },
        { "narrower_than_a_span", 9, 3, false },
        { "one_pixel", 1, 1, false },
        { "nv12", 64, 8, true },
        { "nv12_odd", 37, 9, true },
    };
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Frame frame(row.width, row.height);
        // Random bytes fill the padding and each pixel's fourth byte too, so both paths are
        // checked to ignore them.
        for (auto& b : frame.bytes)
            b = static_cast<std::uint8_t>(byte(random));
        Picture fast(row.width, row.height, row.interleaved);
        Picture plain(row.width, row.height, row.interleaved);
        YuvConvert::fromBgrx(frame.bytes.data(), frame.stride, row.width, row.height, fast.planes());
        YuvConvert::fromBgrxPlain(frame.bytes.data(), frame.stride, row.width, row.height, plain.planes());
        EXPECT_EQ(fast.luma, plain.luma);
        EXPECT_EQ(fast.u, plain.u);
        EXPECT_EQ(fast.v, plain.v);
        // Nothing past a row's end was written.
        EXPECT_EQ(fast.luma[static_cast<std::size_t>(row.width)], 0xEE);
    }
}

TEST(YuvConvert, ColoursAreLimitedRangeBt709AndGreysExact)
{
    struct Row {
        const char* name;
        int r, g, b;
    };
    const Row rows[] = {
        { "white", 255, 255, 255 },
        { "black", 0, 0, 0 },
        { "red", 255, 0, 0 },
        { "green", 0, 255, 0 },
        { "blue", 0, 0, 255 },
        { "yellow", 255, 255, 0 },
        { "dark_teal", 10, 90, 110 },
    };
    for (bool interleaved : { false, true })
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (interleaved ? " nv12" : ""));
            Frame frame(40, 6);
            frame.fill(row.r, row.g, row.b);
            Picture picture(40, 6, interleaved);
            YuvConvert::fromBgrx(frame.bytes.data(), frame.stride, 40, 6, picture.planes());
            const auto expected = reference(row.r, row.g, row.b);
            // Samples three pixels, both corners and one in between; a tolerance of 0.51 allows
            // only the rounding to whole values.
            for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 17, 3 }, std::pair { 39, 5 } }) {
                const auto got = picture.at(x, y);
                for (std::size_t i = 0; i < 3; ++i)
                    EXPECT_LE(std::abs(got[i] - expected[i]), 0.51) << "component " << i << " at " << x << "," << y;
            }
        }
    // Every grey: luma rounds exactly and chroma stays at 128.
    Frame frame(256, 2);
    // Only B, G and R are set, and the fourth byte keeps the frame's 0x5A. Equal channels give a
    // luma of exactly x, since the BT.709 weights sum to one.
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 2; ++y) {
            std::uint8_t* p = frame.pixel(x, y);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x);
        }
    Picture picture(256, 2, false);
    YuvConvert::fromBgrx(frame.bytes.data(), frame.stride, 256, 2, picture.planes());
    for (int x = 0; x < 256; ++x) {
        SCOPED_TRACE(x);
        // For example, x = 128 gives 16 + 128·219/255 ≈ 125.93, so the luma must be 126.
        EXPECT_EQ(picture.at(x, 1)[0], std::lround(16 + x * 219.0 / 255));
        EXPECT_EQ(picture.at(x, 1)[1], 128);
        EXPECT_EQ(picture.at(x, 1)[2], 128);
    }
}

// A fine pattern keeps its average colour in chroma rather than one pixel's, at the last odd row
// and column too.
TEST(YuvConvert, ChromaIsTheAverageOfItsBlock)
{
    // 33×3 leaves a last column and a last row that form half blocks. Red and blue alternate like
    // a chequerboard, so every full 2×2 block holds two of each and averages to (127.5, 0, 127.5).
    Frame frame(33, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 33; ++x) {
            std::uint8_t* p = frame.pixel(x, y);
            const bool red = (x + y) % 2 == 0;
            p[0] = red ? 0 : 255;
            p[1] = 0;
            p[2] = red ? 255 : 0;
        }
    Picture picture(33, 3, false);
    YuvConvert::fromBgrx(frame.bytes.data(), frame.stride, 33, 3, picture.planes());
    const auto purple = reference(127.5, 0, 127.5);
    EXPECT_LE(std::abs(picture.at(4, 0)[1] - purple[1]), 0.51);
    EXPECT_LE(std::abs(picture.at(4, 0)[2] - purple[2]), 0.51);
    // The last row's blocks have one row, alternating still; the last column's block, at the
    // bottom, is one red pixel.
    EXPECT_LE(std::abs(picture.at(4, 2)[2] - purple[2]), 0.51);
    // (32 + 2) % 2 is 0, so that pixel is red, and its chroma must match pure red's.
    const auto red = reference(255, 0, 0);
    EXPECT_LE(std::abs(picture.at(32, 2)[1] - red[1]), 0.51);
    EXPECT_LE(std::abs(picture.at(32, 2)[2] - red[2]), 0.51);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
