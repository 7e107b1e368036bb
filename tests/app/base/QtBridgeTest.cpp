#include "ZorvApp/base/QtBridge.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Written over another image's memory, a conversion keeps nothing of what was there: every
// format and every size of buffer gives the pixels a fresh conversion gives.
TEST(QtBridgeImages, AnImageConvertedOverReusedMemoryHoldsOnlyItsOwnPixels)
{
    RgbaImage garbage = RgbaImage::blank(40, 30);
    for (std::size_t i = 0; i < garbage.pixels.size(); ++i)
        garbage.pixels[i] = static_cast<std::uint8_t>(i * 7 + 3);
    struct Row {
        const char* name;
        QImage::Format format;
        int width;
        int height;
    };
    const Row rows[] = {
        { "rgbx_smaller_than_the_buffer", QImage::Format_RGBX8888, 9, 5 },
        { "rgb32_converted_first", QImage::Format_RGB32, 9, 5 },
        { "straight_alpha", QImage::Format_ARGB32, 9, 5 },
        { "larger_than_the_buffer", QImage::Format_RGBX8888, 50, 35 },
        { "narrower_and_taller", QImage::Format_RGBX8888, 3, 60 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(row.width, row.height, row.format);
        for (int y = 0; y < row.height; ++y)
            for (int x = 0; x < row.width; ++x)
                image.setPixelColor(x, y, QColor(x * 5 % 256, y * 4 % 256, (x + y) % 256, 255 - x % 100));
        const RgbaImage fresh = toRgbaImage(image);
        ASSERT_EQ(fresh.width, row.width);
        ASSERT_EQ(fresh.height, row.height);
        const QColor last = image.pixelColor(row.width - 1, row.height - 1);
        const std::uint8_t* corner = fresh.row(row.height - 1) + (row.width - 1) * 4;
        const int alpha = image.hasAlphaChannel() ? last.alpha() : 255;
        EXPECT_EQ((std::array<int, 4> { corner[0], corner[1], corner[2], corner[3] }),
            (std::array<int, 4> { last.red(), last.green(), last.blue(), alpha }));
        EXPECT_EQ(toRgbaImage(image, garbage), fresh);
    }
    EXPECT_TRUE(toRgbaImage(QImage(), garbage).isEmpty()) << "a null image gives an empty one";
}

// A shared part reads the image's own pixels and holds them after the image itself has gone, so
// a screen picture's memory goes back for the next grab only once the part has gone too.
TEST(QtBridgeImages, ASharedPartHoldsTheWholeImagesMemoryUntilItGoes)
{
    RgbaImage pixels = RgbaImage::blank(8, 6);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            std::uint8_t* p = pixels.row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 30);
            p[1] = static_cast<std::uint8_t>(y * 40);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = 255;
        }
    RgbaImage expected = RgbaImage::blank(4, 3);
    for (int y = 0; y < 3; ++y)
        std::copy_n(pixels.row(y + 1) + 2 * 4, expected.rowBytes(), expected.row(y));
    bool handedBack = false;
    QImage whole = wrapImage(pixels, true, [&](RgbaImage) { handedBack = true; });
    const uchar* wholeBits = whole.constBits();
    QImage part = sharedPart(whole, QRect(2, 1, 4, 3));
    whole = QImage();
    EXPECT_FALSE(handedBack) << "the part holds the memory";
    EXPECT_EQ(part.constBits(), wholeBits + 1 * 8 * 4 + 2 * 4) << "no copy is made";
    EXPECT_EQ(toRgbaImage(part), expected);
    part = QImage();
    EXPECT_TRUE(handedBack);

    const QImage image = wrapImage(pixels, true);
    EXPECT_EQ(sharedPart(image, QRect(-2, -2, 5, 5)).size(), QSize(3, 3)) << "cut to the image";
    EXPECT_TRUE(sharedPart(image, QRect(20, 20, 5, 5)).isNull());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
