/*
 * Puts a ClipboardImageData built from encoded PNG bytes on the system clipboard and reads it
 * back. The PNG must be offered byte for byte, and TIFF must be listed as a format but produced
 * only when it is first requested.
 */
#include "ZorvApp/capture/ClipboardImageData.h"
#include "ZorvApp/capture/OutputService.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

QImage sample()
{
    // Column 0 is fully transparent and every other pixel is opaque, so the TIFF check can tell
    // whether alpha survives the conversion.
    QImage image(7, 5, QImage::Format_RGBA8888);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixelColor(x, y, QColor(x * 30, y * 50, 200, x == 0 ? 0 : 255));
    return image;
}

TEST(ClipboardImageData, OffersThePngAndMakesTiffOnlyWhenAsked)
{
    const QImage image = sample();
    const std::optional<QByteArray> png = OutputService::pngData(image, 1);
    ASSERT_TRUE(png);
    auto* data = new ClipboardImageData(*png);
    // The clipboard takes ownership of data; the raw pointer is kept only to query tiffMade while
    // the clipboard still holds the object.
    QGuiApplication::clipboard()->setMimeData(data);

    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(held->hasFormat("image/png"));
    EXPECT_EQ(held->data("image/png"), *png);

    // Skipping here, after the PNG checks, keeps those checks on systems whose Qt has no TIFF
    // plug-in.
    if (!QImageReader::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "no TIFF plug-in";
    EXPECT_TRUE(held->formats().contains("image/tiff"));
    EXPECT_FALSE(data->tiffMade());
    const QByteArray tiff = held->data("image/tiff");
    EXPECT_TRUE(data->tiffMade());
    QImage fromTiff;
    ASSERT_TRUE(fromTiff.loadFromData(tiff, "TIFF"));
    ASSERT_EQ(fromTiff.size(), image.size());
    EXPECT_EQ(fromTiff.pixelColor(3, 2), image.pixelColor(3, 2));
    // Pixel (0, 4) lies in the transparent column, so a zero alpha shows that transparency
    // survived the TIFF.
    EXPECT_EQ(fromTiff.pixelColor(0, 4).alpha(), 0);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
