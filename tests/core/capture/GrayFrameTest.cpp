/*
 * Checks GrayFrame::fingerprint. It turns an RGBA image into a grey frame of the same height and
 * at most 96 columns, each column the rounded mean of the source pixels it spans. An empty image,
 * or one whose pixel buffer is too short, gives a default GrayFrame.
 */
#include "core/capture/GrayFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

TEST(GrayFrame, FingerprintIsNarrowAndFullHeight)
{
    // The left half is black and the right half white, 192 columns wide. Halving to 96 gives 48
    // black then 48 white columns in every row.
    RgbaImage image = RgbaImage::blank(192, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 192; ++x) {
            std::uint8_t* px = image.row(y) + x * 4;
            const std::uint8_t v = x < 96 ? 0 : 255;
            px[0] = px[1] = px[2] = v;
            px[3] = 255;
        }
    const GrayFrame print = GrayFrame::fingerprint(image);
    EXPECT_EQ(print.width, 96);
    EXPECT_EQ(print.height, 3);
    ASSERT_TRUE(print.isWellFormed());
    EXPECT_EQ(print.pixels[0], 0);
    EXPECT_EQ(print.pixels[47], 0);
    EXPECT_EQ(print.pixels[48], 255);
    EXPECT_EQ(print.pixels[2 * 96 + 95], 255);

    struct Row {
        const char* name;
        std::uint8_t r, g, b;
        int grey;
    };
    // The channel weights 77, 149 and 29 add up to 255, so white stays 255.
    const std::vector<Row> colours = {
        { "white", 255, 255, 255, 255 },
        { "black", 0, 0, 0, 0 },
        { "red", 255, 0, 0, 77 },
        { "green", 0, 255, 0, 149 },
        { "blue", 0, 0, 255, 29 },
    };
    for (const Row& row : colours) {
        SCOPED_TRACE(row.name);
        RgbaImage one = RgbaImage::blank(40, 2);
        for (std::size_t i = 0; i < one.pixels.size(); i += 4) {
            one.pixels[i] = row.r;
            one.pixels[i + 1] = row.g;
            one.pixels[i + 2] = row.b;
            one.pixels[i + 3] = 255;
        }
        const GrayFrame narrow = GrayFrame::fingerprint(one);
        EXPECT_EQ(narrow.width, 40); // narrower than the limit: one column per pixel
        EXPECT_EQ(narrow.pixels[0], row.grey);
    }
    // Uneven columns: each fingerprint column is the rounded mean of the pixels it covers.
    for (int sourceWidth : { 97, 200, 1921 }) {
        SCOPED_TRACE(sourceWidth);
        RgbaImage ramp = RgbaImage::blank(sourceWidth, 1);
        for (int x = 0; x < sourceWidth; ++x) {
            const auto v = static_cast<std::uint8_t>(x * 255 / (sourceWidth - 1));
            ramp.pixels[static_cast<std::size_t>(x) * 4] = ramp.pixels[static_cast<std::size_t>(x) * 4 + 1]
                = ramp.pixels[static_cast<std::size_t>(x) * 4 + 2] = v;
            ramp.pixels[static_cast<std::size_t>(x) * 4 + 3] = 255;
        }
        const GrayFrame narrowed = GrayFrame::fingerprint(ramp);
        ASSERT_EQ(narrowed.width, 96);
        for (int c = 0; c < 96; ++c) {
            // Column c spans source x from c*W/96 up to (c+1)*W/96, using integer division. At W
            // 97, column 0 spans x 0 alone and column 95 spans x 95 and 96.
            const int begin = c * sourceWidth / 96, end = (c + 1) * sourceWidth / 96;
            double sum = 0;
            for (int x = begin; x < end; ++x)
                sum += ramp.pixels[static_cast<std::size_t>(x) * 4];
            // A tolerance of 0.5 lets the stored byte be the exact mean rounded to the nearest
            // whole value.
            EXPECT_NEAR(narrowed.pixels[static_cast<std::size_t>(c)], sum / (end - begin), 0.5) << "column " << c;
        }
    }
    EXPECT_EQ(GrayFrame::fingerprint(RgbaImage {}), GrayFrame {});
    RgbaImage truncated = RgbaImage::blank(4, 4);
    // A 4 by 4 image needs 64 bytes; cutting the buffer to 10 must give an empty fingerprint
    // rather than a read past its end.
    truncated.pixels.resize(10);
    EXPECT_EQ(GrayFrame::fingerprint(truncated), GrayFrame {});
    EXPECT_EQ(GrayFrame::fingerprint(RgbaImage::blank(1921, 7)).width, 96);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
