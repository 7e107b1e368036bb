/*
 * Tests reading the stored size and decoding HEIC bytes from a QIODevice. It covers a round trip
 * of encoded four colour images with alpha and scaling, refusal of unreadable input, size limits
 * applied before decoding, and the state the device must be in. encodeQuadrants makes the input
 * through test::heicOf, and sizeOf and decoded wrap the bytes in a read-only QBuffer.
 */
#include "platform/engines/HeifDecoder.h"

#include "support/HeicSamples.h"

#include <QBuffer>
#include <QColor>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// The first limit is the longest side and the second the area in pixels, as the tight limit cases
// below show.
constexpr HeifDecoder::Limits kLimits { 32768, 100'000'000 };

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
const QColor kQuadrants[4] = { QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 210), QColor(240, 240, 240) };

QByteArray encodeQuadrants(int width, int height, int alpha)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The index is 0 or 2 by half, plus 1 on the right. For 33 × 17 the halves split at 16
            // and 8, so the odd row and column fall into the lower and right quadrants.
            QColor c = kQuadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            c.setAlpha(alpha);
            image.setPixelColor(x, y, c);
        }
    return test::heicOf(image);
}

Expected<QSize, HeifDecoder::Error> sizeOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return HeifDecoder::size(buffer);
}

Expected<QImage, HeifDecoder::Error> decoded(
    const QByteArray& bytes, HeifDecoder::Limits limits = kLimits, QSize scaledSize = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return HeifDecoder::decode(buffer, limits, scaledSize);
}

// Each channel may be off by 24 for lossy coding, and alpha is checked against the requested
// value.
bool near(QRgb pixel, const QColor& expected, int alpha)
{
    const auto close = [](int a, int b) { return std::abs(a - b) <= 24; };
    return close(qRed(pixel), expected.red()) && close(qGreen(pixel), expected.green())
        && close(qBlue(pixel), expected.blue()) && close(qAlpha(pixel), alpha);
}

TEST(HeifDecoder, DecodesWhatTheEncoderWrote)
{
    // Fails outright rather than skipping when no HEIC encoder is present.
    ASSERT_TRUE(heicEncodingAvailable());
    struct Case {
        const char* name;
        int width, height;
        int alpha;
        QSize scaledTo;
        QSize expected;
    };
    const std::vector<Case> cases = {
        { "opaque", 64, 48, 255, {}, { 64, 48 } },
        { "odd_sides", 33, 17, 255, {}, { 33, 17 } },
        { "straight_alpha_kept", 40, 30, 128, {}, { 40, 30 } },
        { "scaled_down", 64, 48, 255, { 16, 12 }, { 16, 12 } },
        { "scaled_to_other_aspect", 64, 48, 255, { 20, 40 }, { 20, 40 } },
        { "empty_scaled_size_means_full", 64, 48, 255, { 0, 12 }, { 64, 48 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray heic = encodeQuadrants(c.width, c.height, c.alpha);
        ASSERT_FALSE(heic.isEmpty());
        const auto size = sizeOf(heic);
        ASSERT_TRUE(size);
        // The stored size is returned even when decoding is asked for another size.
        EXPECT_EQ(*size, QSize(c.width, c.height)) << "the stored size, whatever is asked of decoding";

        const auto image = decoded(heic, kLimits, c.scaledTo);
        ASSERT_TRUE(image);
        // A scaled size is met exactly, even of another aspect ratio, while one with a zero side
        // means full size.
        EXPECT_EQ(image->size(), c.expected);
        // The format is not premultiplied, so colours at alpha 128 are compared unscaled.
        EXPECT_EQ(image->format(), QImage::Format_RGBA8888);
        const int w = image->width();
        const int h = image->height();
        // Each centre lies a quarter of the way in, for 64 × 48 at (16, 12), (48, 12), (16, 36)
        // and (48, 36), away from the borders between quadrants.
        const QPoint centres[4]
            = { { w / 4, h / 4 }, { w * 3 / 4, h / 4 }, { w / 4, h * 3 / 4 }, { w * 3 / 4, h * 3 / 4 } };
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(near(image->pixel(centres[q]), kQuadrants[q], c.alpha))
                << "quadrant " << q << ": " << std::hex << image->pixel(centres[q]);
    }
}

TEST(HeifDecoder, BadBytesFailCleanly)
{
    const QByteArray heic = encodeQuadrants(64, 48, 255);
    ASSERT_FALSE(heic.isEmpty());
    QByteArray flipped = heic;
    // Inverts every seventh byte of the last 200, keeping the header whole.
    for (qsizetype i = flipped.size() - 200; i < flipped.size(); i += 7)
        flipped[i] = static_cast<char>(~flipped[i]);
    // The length is given because the bytes include NUL characters.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

    struct Case {
        const char* name;
        QByteArray bytes;
        bool sizeReadable;
    };
    // None of these has a readable size, and each must decode to Error::unreadable, even a file
    // missing only its last byte or storing zero sides.
    const std::vector<Case> cases = {
        { "empty", QByteArray(), false },
        { "text", QByteArray("just some words, not a picture"), false },
        { "png_header", png, false },
        { "file_type_box_only", heic.left(24), false },
        { "cut_in_the_header", heic.left(200), false },
        { "cut_in_the_pixels", heic.left(heic.size() - 300), false },
        { "only_the_last_byte_missing", heic.left(heic.size() - 1), false },
        { "zero_sides", test::withStoredSize(heic, 0, 0), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = sizeOf(c.bytes);
        EXPECT_EQ(size.hasValue(), c.sizeReadable);
        const auto image = decoded(c.bytes);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error(), HeifDecoder::Error::unreadable);
    }

    // Damaged pixel data may decode to damaged pixels or not at all, but always at its own size.
    const auto damaged = decoded(flipped);
    // Only a successful decode is checked, and then only its size.
    if (damaged) {
        EXPECT_EQ(damaged->size(), QSize(64, 48));
    }
}

// The size is read whatever it names, but decoding is refused with tooLarge when a side or the
// area exceeds the limits.
TEST(HeifDecoder, SizesBeyondTheLimitsAreRefusedBeforeDecoding)
{
    const QByteArray heic = encodeQuadrants(64, 48, 255);
    ASSERT_FALSE(heic.isEmpty());
    struct Case {
        const char* name;
        QByteArray bytes;
        HeifDecoder::Limits limits;
        QSize scaledTo;
        QSize storedSize;
    };
    const std::vector<Case> cases = {
        { "side_beyond_32768", test::withStoredSize(heic, 40000, 100), kLimits, {}, { 40000, 100 } },
        { "area_beyond_100_megapixels", test::withStoredSize(heic, 20000, 20000), kLimits, {}, { 20000, 20000 } },
        { "tight_side_limit", heic, { 63, 1'000'000 }, {}, { 64, 48 } },
        { "tight_area_limit", heic, { 100, 64 * 48 - 1 }, {}, { 64, 48 } },
        { "scaled_size_beyond_limits", heic, kLimits, { 40000, 30000 }, { 64, 48 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = sizeOf(c.bytes);
        ASSERT_TRUE(size) << "the header alone is read, whatever size it names";
        EXPECT_EQ(*size, c.storedSize);
        const auto image = decoded(c.bytes, c.limits, c.scaledTo);
        ASSERT_FALSE(image);
        EXPECT_EQ(image.error(), HeifDecoder::Error::tooLarge);
    }
    // Limits equal to the image pass, so a side or area at the limit is allowed.
    const auto atTheLimits = decoded(heic, { 64, 64 * 48 });
    ASSERT_TRUE(atTheLimits);
    EXPECT_EQ(atTheLimits->size(), QSize(64, 48));
}

TEST(HeifDecoder, NeedsAnOpenSeekableDevice)
{
    const QByteArray heic = encodeQuadrants(16, 16, 255);
    // A buffer never opened gives neither size nor picture, and a write-only one gives no size.
    QBuffer closed;
    closed.setData(heic);
    EXPECT_FALSE(HeifDecoder::size(closed));
    EXPECT_FALSE(HeifDecoder::decode(closed, kLimits));

    QBuffer writeOnly;
    writeOnly.open(QIODevice::WriteOnly);
    writeOnly.write(heic);
    EXPECT_FALSE(HeifDecoder::size(writeOnly));

    QBuffer readable;
    readable.setData(heic);
    readable.open(QIODevice::ReadOnly);
    // Decoding still works after seeking to byte 10 on a readable device.
    readable.seek(10);
    EXPECT_TRUE(HeifDecoder::decode(readable, kLimits)) << "read from the start wherever the device stood";
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
