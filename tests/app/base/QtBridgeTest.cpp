#include "ZorvApp/base/QtBridge.h"

#include <QImage>
#include <gtest/gtest.h>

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

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
