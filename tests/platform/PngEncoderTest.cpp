/*
 * Checks a PNG encoder by taking its output apart and reading it back. chunksOf splits the file
 * into chunks, and inflatedData joins and inflates the IDAT data so that each row's filter byte
 * can be checked. Qt's PNG reader, or ImageMagick where it is installed, must then decode exactly
 * the pixels that went in. The inputs are random screen-like buffers from randomImage and the
 * named samples from ScreenSamples. Further tests hold the bytes fixed across thread counts and
 * worker sets, check colour type, pHYs resolution and refused input, and cover the row conversion
 * and stop flag used before encoding.
 */
#include "platform/image/PngEncoder.h"

#include "ScreenSamples.h"
#include "platform/image/PngWorkers.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// One chunk as chunksOf finds it: its four-letter type and its data, without the length and CRC
// that surround it in the file.
struct Chunk {
    std::string type;
    QByteArray data;
};

std::uint32_t readU32(const std::uint8_t* p)
{
    // Reads big-endian, the byte order of every length and numeric field in a PNG; the bytes 0, 0,
    // 0x0B, 0x13 give 2835.
    return std::uint32_t { p[0] } << 24 | std::uint32_t { p[1] } << 16 | std::uint32_t { p[2] } << 8 | p[3];
}

// The chunks of a PNG file, in order; empty when the signature is wrong or a chunk is cut off.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& png)
{
    std::vector<Chunk> chunks;
    // Chunks start after the eight-byte signature, whose bytes 1 to 3 must read PNG.
    if (png.size() < 8 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G')
        return chunks;
    std::size_t at = 8;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes on
    // top of the length; the CRC is stepped over, not compared.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = readU32(&png[at]);
        // A length that runs past the end voids the whole list, so a truncated file shows as no
        // chunks at all, which the callers' size assertions then catch.
        if (at + 12 + length > png.size())
            return {};
        chunks.push_back({ std::string(reinterpret_cast<const char*>(&png[at + 4]), 4),
            QByteArray(reinterpret_cast<const char*>(&png[at + 8]), static_cast<qsizetype>(length)) });
        at += 12 + length;
    }
    return chunks;
}

// The filtered rows inside the IDAT chunks, inflated by zlib, which checks the stream's sum.
QByteArray inflatedData(const std::vector<Chunk>& chunks, std::uint32_t expectedSize)
{
    QByteArray stream;
    // qUncompress expects the inflated size as a 4-byte big-endian prefix before the zlib stream.
    // The IDAT chunks, joined in order, form that stream, and it returns an empty array when
    // inflation fails.
    const char sizePrefix[4] = { static_cast<char>(expectedSize >> 24), static_cast<char>(expectedSize >> 16),
        static_cast<char>(expectedSize >> 8), static_cast<char>(expectedSize) };
    stream.append(sizePrefix, 4);
    for (const Chunk& chunk : chunks)
        if (chunk.type == "IDAT")
            stream += chunk.data;
    return qUncompress(stream);
}

// Returns a tightly packed width by height RGBA buffer (stride width * 4), the same for the same
// seed. With opaque set, every alpha is 255, and the tests expect such images to be written as
// RGB.
std::vector<std::uint8_t> randomImage(int width, int height, bool opaque, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // Runs of colour, like a screen, with noise, so every filter has work to do.
    std::uint8_t colour[4] = {};
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // About one pixel in 17 starts a new colour, so runs average 17 pixels. Each channel then
        // gets 0 to 2 of noise, which wraps a byte near 255 round to 0 or 1.
        if (random() % 17 == 0)
            for (auto& c : colour)
                c = static_cast<std::uint8_t>(random());
        for (int c = 0; c < 4; ++c)
            rgba[i + c] = static_cast<std::uint8_t>(colour[c] + (random() % 3));
        if (opaque)
            rgba[i + 3] = 255;
    }
    return rgba;
}

// Tries six image shapes with six filters and five level and strategy pairs, 180 encodings. Each
// must give a well-formed PNG whose rows carry the expected filter types and which Qt decodes to
// the exact input pixels.
TEST(PngEncoder, EveryFilterRoundTripsThroughAStandardReader)
{
    struct Row {
        const char* name;
        int width, height;
        bool opaque;
    };
    // The 1 by 1 and 3 by 2 images test the smallest inputs with and without alpha; the tall
    // column and the large images have hundreds of rows, and the two alpha cases keep four
    // channels.
    const Row rows[] = {
        { "one_pixel", 1, 1, true },
        { "one_transparent_pixel", 1, 1, false },
        { "small_with_alpha", 3, 2, false },
        { "one_column_over_many_strips", 1, 700, true },
        { "screen_rows_over_several_strips", 1920, 300, true },
        { "wide_alpha_over_several_strips", 777, 400, false },
    };
    const PngFilter filters[]
        = { PngFilter::none, PngFilter::sub, PngFilter::up, PngFilter::paeth, PngFilter::adaptive, PngFilter::subOrUp };
    struct Compression {
        int level;
        PngStrategy strategy;
    };
    // Each pair sets options.level and options.strategy; all three strategies appear, and perStrip
    // at two levels.
    const Compression compressions[] = { { 0, PngStrategy::perStrip }, { 1, PngStrategy::matches },
        { 6, PngStrategy::matches }, { 2, PngStrategy::runs }, { 2, PngStrategy::perStrip } };
    for (const Row& row : rows) {
        const std::vector<std::uint8_t> rgba = randomImage(row.width, row.height, row.opaque, 11);
        for (const PngFilter filter : filters) {
            for (const Compression& compression : compressions) {
                const int level = compression.level;
                // Names the combination in any failure message, since the nested loops would
                // otherwise hide which one failed.
                SCOPED_TRACE(testing::Message() << row.name << " filter " << static_cast<int>(filter) << " level "
                                                << level << " strategy " << static_cast<int>(compression.strategy));
                PngOptions options;
                options.filter = filter;
                options.level = level;
                options.strategy = compression.strategy;
                const std::vector<std::uint8_t> png
                    = encodePng(rgba.data(), static_cast<std::size_t>(row.width) * 4, row.width, row.height, options);
                ASSERT_FALSE(png.empty());

                const std::vector<Chunk> chunks = chunksOf(png);
                ASSERT_GE(chunks.size(), 3u);
                EXPECT_EQ(chunks.front().type, "IHDR");
                EXPECT_EQ(chunks.back().type, "IEND");
                // Opaque images are expected as RGB, three bytes a pixel, and the others as RGBA,
                // four.
                const int channels = row.opaque ? 3 : 4;
                // Each row is one filter byte plus its pixel bytes: 3 by 2 with alpha gives 2 * (3
                // * 4 + 1) = 26, and 1920 by 300 opaque gives 300 * 5761 = 1728300.
                const std::uint32_t filteredSize
                    = static_cast<std::uint32_t>(row.height) * (static_cast<std::uint32_t>(row.width) * channels + 1);
                const QByteArray filtered = inflatedData(chunks, filteredSize);
                // The exact size proves both that inflation worked, as qUncompress returns nothing
                // otherwise, and that no row is missing or extra.
                ASSERT_EQ(filtered.size(), static_cast<qsizetype>(filteredSize)) << "the zlib stream doesn't check";
                if (filter == PngFilter::subOrUp) {
                    for (int y = 0; y < row.height; ++y) {
                        // The filter byte opens each row, at offset y * (width * channels + 1).
                        const int type = filtered[static_cast<qsizetype>(y) * (row.width * channels + 1)];
                        ASSERT_TRUE(type == 1 || type == 2) << "row " << y << " type " << type;
                    }
                } else if (filter != PngFilter::adaptive) {
                    // PNG numbers its filter types none 0, sub 1, up 2, average 3 and paeth 4. The
                    // cast expects none, sub and up to carry those values, and paeth is mapped
                    // explicitly.
                    const int expectedType = filter == PngFilter::paeth ? 4 : static_cast<int>(filter);
                    for (int y = 0; y < row.height; ++y)
                        ASSERT_EQ(filtered[static_cast<qsizetype>(y) * (row.width * channels + 1)], expectedType);
                }

                QImage decoded;
                ASSERT_TRUE(decoded.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
                // Converted so each scanline is R, G, B, A bytes, the layout of the input buffer,
                // which lets memcmp compare them row by row.
                decoded = decoded.convertToFormat(QImage::Format_RGBA8888);
                ASSERT_EQ(decoded.width(), row.width);
                ASSERT_EQ(decoded.height(), row.height);
                for (int y = 0; y < row.height; ++y)
                    ASSERT_EQ(
                        std::memcmp(decoded.constScanLine(y), rgba.data() + static_cast<std::size_t>(y) * row.width * 4,
                            static_cast<std::size_t>(row.width) * 4),
                        0)
                        << "row " << y;
            }
        }
    }
}

// The file must be byte for byte the same however many threads encode it, from one up to 64.
TEST(PngEncoder, TheBytesDontDependOnTheThreadCount)
{
    const std::vector<std::uint8_t> rgba = randomImage(640, 900, true, 3);
    PngOptions options;
    options.threads = 1;
    const std::vector<std::uint8_t> single = encodePng(rgba.data(), 640 * 4, 640, 900, options);
    for (const int threads : { 2, 3, 8, 64 }) {
        SCOPED_TRACE(threads);
        options.threads = threads;
        EXPECT_EQ(encodePng(rgba.data(), 640 * 4, 640, 900, options), single);
    }
}

// Checks the IHDR colour type and the pHYs chunk against the dropOpaqueAlpha and dotsPerInch
// options.
TEST(PngEncoder, WritesColourTypeAndResolution)
{
    struct Row {
        const char* name;
        bool opaque;
        bool dropOpaqueAlpha;
        std::optional<double> dotsPerInch;
        int colourType;
        std::optional<int> dotsPerMetre;
    };
    const Row rows[] = {
        { "opaque_drops_alpha", true, true, 72.0, 2, 2835 },
        { "retina_scale_two", true, true, 144.0, 2, 5669 },
        { "transparent_keeps_alpha", false, true, 72.0, 6, 2835 },
        { "opaque_kept_as_rgba_when_asked", true, false, 72.0, 6, 2835 },
        { "no_resolution_no_chunk", true, true, std::nullopt, 2, std::nullopt },
        { "zero_resolution_no_chunk", true, true, 0.0, 2, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> rgba = randomImage(5, 4, row.opaque, 1);
        PngOptions options;
        options.dotsPerInch = row.dotsPerInch;
        options.dropOpaqueAlpha = row.dropOpaqueAlpha;
        const std::vector<std::uint8_t> png = encodePng(rgba.data(), 20, 5, 4, options);
        const std::vector<Chunk> chunks = chunksOf(png);
        ASSERT_FALSE(chunks.empty());
        // IHDR data holds width (4 bytes), height (4) and bit depth (1), then the colour type at
        // byte 9.
        EXPECT_EQ(static_cast<int>(chunks[0].data[9]), row.colourType);
        std::optional<int> perMetre;
        for (const Chunk& chunk : chunks)
            if (chunk.type == "pHYs") {
                const auto* p = reinterpret_cast<const std::uint8_t*>(chunk.data.constData());
                // pHYs holds 4 bytes of X and 4 of Y resolution and a unit byte, where 1 means
                // metres; the two resolutions must be equal, so pixels are square.
                EXPECT_EQ(readU32(p), readU32(p + 4));
                EXPECT_EQ(p[8], 1);
                perMetre = static_cast<int>(readU32(p));
            }
        EXPECT_EQ(perMetre, row.dotsPerMetre);
        if (row.dotsPerMetre) {
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
            // Qt's own reader must also see the resolution, not only the chunk parser above.
            EXPECT_EQ(decoded.dotsPerMeterX(), *row.dotsPerMetre);
        }
    }
}

TEST(PngEncoder, ReadsRowsAtTheirStride)
{
    // Two rows 12 bytes apart, each one pixel wide with 8 bytes of padding that must not show.
    std::vector<std::uint8_t> rgba(24, 0xAB);
    const std::uint8_t first[4] = { 1, 2, 3, 255 };
    const std::uint8_t second[4] = { 4, 5, 6, 255 };
    std::copy(first, first + 4, rgba.begin());
    std::copy(second, second + 4, rgba.begin() + 12);
    // A stride of 12 says each row starts 12 bytes after the last, though only its first 4 bytes
    // are pixels; this call uses the default options.
    const std::vector<std::uint8_t> png = encodePng(rgba.data(), 12, 1, 2);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    // Both pixels are opaque, like QColor(1, 2, 3), so any of the 0xAB padding leaking into the
    // pixels would fail the comparison.
    EXPECT_EQ(decoded.pixelColor(0, 0), QColor(1, 2, 3));
    EXPECT_EQ(decoded.pixelColor(0, 1), QColor(4, 5, 6));
}

// Each input that cannot describe an image must give an empty result rather than a file.
TEST(PngEncoder, RefusesImpossibleInput)
{
    const std::vector<std::uint8_t> rgba(64, 255);
    struct Row {
        const char* name;
        const std::uint8_t* data;
        std::size_t stride;
        int width, height;
    };
    const Row rows[] = {
        { "no_pixels", nullptr, 16, 4, 4 },
        { "zero_width", rgba.data(), 16, 0, 4 },
        { "negative_height", rgba.data(), 16, 4, -2 },
        { "stride_shorter_than_a_row", rgba.data(), 12, 4, 4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(encodePng(row.data, row.stride, row.width, row.height).empty());
    }
}

// The filter types of each row of an encoded opaque image, read back from its zlib stream.
std::vector<int> rowFilters(const std::vector<std::uint8_t>& png, int width, int height)
{
    // Three channels per pixel, so this only fits images written as RGB.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(width) * 3 + 1;
    const QByteArray filtered = inflatedData(chunksOf(png), rowBytes * static_cast<std::uint32_t>(height));
    std::vector<int> types;
    // Gives no types at all when the inflated size isn't exactly height rows, so a bad stream
    // fails the comparison instead of reading the wrong bytes.
    for (int y = 0; y < height && filtered.size() == static_cast<qsizetype>(rowBytes) * height; ++y)
        types.push_back(filtered[static_cast<qsizetype>(y) * rowBytes]);
    return types;
}

// Decodes with Qt and converts to RGBA8888 for comparison with QImage ==; gives a null image when
// decoding fails.
QImage decodedRgba(const std::vector<std::uint8_t>& png)
{
    QImage decoded;
    if (!decoded.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"))
        return {};
    return decoded.convertToFormat(QImage::Format_RGBA8888);
}

TEST(PngEncoder, SubOrUpTakesTheSmallerResidualRowByRow)
{
    // A ramp, the same ramp, one flat colour, the same flat colour.
    constexpr int width = 64;
    // Four rows of 64 pixels at four bytes each make 1024 bytes; the ramp values x * 3 run from 0
    // to 189 and stay within a byte.
    std::vector<std::uint8_t> rgba(width * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>(y * width + x) * 4];
            const std::uint8_t value = y < 2 ? static_cast<std::uint8_t>(x * 3) : 200;
            p[0] = p[1] = p[2] = value;
            p[3] = 255;
        }
    PngOptions options;
    options.filter = PngFilter::subOrUp;
    const std::vector<std::uint8_t> png = encodePng(rgba.data(), width * 4, width, 4, options);
    // First row: nothing above, so up is the raw ramp and sub its small steps. Second: up is all
    // zeros. Third: flat after its first pixel, while up sees the whole ramp. Fourth: a tie, up.
    EXPECT_EQ(rowFilters(png, width, 4), (std::vector<int> { 1, 2, 1, 2 }));
}

// Per strip must come within 2% of the better of matches and runs on every kind, and must beat
// matches by more than 10% where runs suit the content. The default options must also round-trip
// the pixels.
TEST(PngEncoder, EachStripTakesTheStrategyThatSuitsIt)
{
    using test::ScreenKind;
    struct Row {
        ScreenKind kind;
        // Whether runs must beat matches clearly, the reason for choosing per strip.
        bool runsWin;
    };
    const Row rows[] = { { ScreenKind::flatDesktop, true }, { ScreenKind::text, false }, { ScreenKind::photo, true },
        { ScreenKind::noise, false } };
    for (const Row& row : rows) {
        SCOPED_TRACE(test::screenKindName(row.kind));
        const QImage screen = test::screenSample(row.kind, 960, 540);
        auto size = [&](PngStrategy strategy) {
            PngOptions options;
            options.strategy = strategy;
            return encodePng(screen, options).size();
        };
        const std::size_t matches = size(PngStrategy::matches);
        const std::size_t runs = size(PngStrategy::runs);
        const std::size_t perStrip = size(PngStrategy::perStrip);
        // With matches at 100000 and runs at 80000, for example, perStrip may be at most 81600.
        EXPECT_LE(perStrip, std::min(matches, runs) * 102 / 100) << matches << " " << runs;
        if (row.runsWin) {
            EXPECT_LT(perStrip, matches * 9 / 10);
        }

        PngOptions options;
        const QImage decoded = decodedRgba(encodePng(screen, options));
        // The sample is RGB32, so both sides are brought to RGBA8888 before comparing.
        EXPECT_EQ(decoded, screen.convertToFormat(QImage::Format_RGBA8888));
    }
}

// ImageMagick's convert decodes the file with a reader of its own; the test is skipped when
// convert isn't found on the path.
TEST(PngEncoder, AnIndependentReaderAgrees)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick isn't installed";
    for (const test::ScreenKind kind : { test::ScreenKind::text, test::ScreenKind::photo }) {
        SCOPED_TRACE(test::screenKindName(kind));
        const QImage screen = test::screenSample(kind, 300, 200).convertToFormat(QImage::Format_RGBA8888);
        PngOptions options;
        options.dotsPerInch = 144;
        const QByteArray png = encodePngData(screen, options);
        QProcess process;
        // png:- reads a PNG from standard input and rgba:- writes raw 8-bit RGBA to standard
        // output, which is why the sample was converted to RGBA8888 before encoding.
        process.start(convert,
            { QStringLiteral("png:-"), QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-") });
        ASSERT_TRUE(process.waitForStarted(test::kPatience));
        process.write(png);
        // Closing standard input ends convert's input so that it can finish.
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(test::kPatience));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray pixels = process.readAllStandardOutput();
        // 300 * 200 pixels of 4 bytes each is 240000 bytes.
        ASSERT_EQ(pixels.size(), qsizetype { 300 } * 200 * 4);
        EXPECT_EQ(std::memcmp(pixels.constData(), screen.constBits(), static_cast<std::size_t>(pixels.size())), 0);

        QProcess identify;
        identify.start(convert,
            { QStringLiteral("png:-"), QStringLiteral("-units"), QStringLiteral("PixelsPerInch"),
                QStringLiteral("-format"), QStringLiteral("%x"), QStringLiteral("info:") });
        ASSERT_TRUE(identify.waitForStarted(test::kPatience));
        identify.write(png);
        identify.closeWriteChannel();
        ASSERT_TRUE(identify.waitForFinished(test::kPatience));
        // The file stores 5669 dots per metre, which reads back as about 143.99 per inch, hence
        // the tolerance.
        EXPECT_NEAR(identify.readAllStandardOutput().toDouble(), 144, 0.1);
    }
}

// The bytes must match the single-thread encode whether the work runs on the shared workers, on a
// private one-worker set, or comes from six callers at once through a two-worker set.
TEST(PngEncoder, TheBytesDontDependOnWhoseWorkersRunIt)
{
    const QImage screen = test::screenSample(test::ScreenKind::text, 800, 700);
    PngOptions options;
    options.threads = 1;
    const std::vector<std::uint8_t> alone = encodePng(screen, options);
    ASSERT_FALSE(alone.empty());
    options.threads = 0;
    EXPECT_EQ(encodePng(screen, options), alone) << "shared workers";
    PngWorkers one(1);
    EXPECT_EQ(encodePng(screen, options, &one), alone);

    // Several images at once through one small set: each waits its turn, none mixes with another.
    PngWorkers two(2);
    std::vector<std::vector<std::uint8_t>> results(6);
    {
        std::vector<std::jthread> callers;
        for (auto& result : results)
            callers.emplace_back([&] { result = encodePng(screen, options, &two); });
    }
    for (const auto& result : results)
        EXPECT_EQ(result, alone);
}

// runOnEach(1, ...) runs the encode on the set's only worker, and that encode is handed the same
// set; the call must finish and match the default encode.
TEST(PngEncoder, AnEncodeStartedOnAWorkerDoesntWaitForItself)
{
    const QImage screen = test::screenSample(test::ScreenKind::photo, 400, 300);
    const std::vector<std::uint8_t> expected = encodePng(screen);
    PngWorkers one(1);
    std::vector<std::uint8_t> nested;
    one.runOnEach(1, [&](PngScratch&) { nested = encodePng(screen, {}, &one); });
    EXPECT_EQ(nested, expected);
}

// Every listed QImage format is accepted. Images with alpha must come out as RGBA and opaque ones,
// grey and indexed included, as RGB, all decoding to the same pixels, and encodePngData must
// return the same bytes as encodePng.
TEST(PngEncoder, TakesAnyImageFormat)
{
    QImage source(7, 5, QImage::Format_ARGB32);
    std::mt19937 random(5);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixelColor(x, y, QColor(random() % 256, random() % 256, random() % 256, y == 2 ? 128 : 255));
    // RGB32 drops that alpha, giving the opaque sources in the table.
    const QImage opaque = source.convertToFormat(QImage::Format_RGB32);
    struct Row {
        const char* name;
        QImage image;
        int colourType;
    };
    const Row rows[] = {
        { "argb32", source, 6 },
        { "premultiplied", source.convertToFormat(QImage::Format_ARGB32_Premultiplied), 6 },
        { "rgba8888", source.convertToFormat(QImage::Format_RGBA8888), 6 },
        { "rgb32", opaque, 2 },
        { "rgb888", opaque.convertToFormat(QImage::Format_RGB888), 2 },
        { "rgbx8888", opaque.convertToFormat(QImage::Format_RGBX8888), 2 },
        { "grayscale8", opaque.convertToFormat(QImage::Format_Grayscale8), 2 },
        { "indexed8", opaque.convertToFormat(QImage::Format_Indexed8), 2 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> png = encodePng(row.image);
        const std::vector<Chunk> chunks = chunksOf(png);
        ASSERT_FALSE(chunks.empty());
        EXPECT_EQ(static_cast<int>(chunks[0].data[9]), row.colourType);
        EXPECT_EQ(decodedRgba(png), row.image.convertToFormat(QImage::Format_RGBA8888));
        const QByteArray data = encodePngData(row.image);
        EXPECT_EQ(data, QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size())));
    }
    // A null image gives no bytes from either function.
    EXPECT_TRUE(encodePng(QImage()).empty());
    EXPECT_TRUE(encodePngData(QImage()).isEmpty());
}

// Converted a few rows at a time, off Qt's shared pool, as Qt's own conversion would have it.
TEST(PngEncoder, ConvertsRowsAsQtDoesAndStopsWhenAsked)
{
    std::mt19937 random(11);
    const auto noise = [&](QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixelColor(x, y, QColor(random() % 256, random() % 256, random() % 256, random() % 256));
        return image;
    };
    // 70000 pixels of 4 bytes make rows of 280000 bytes, the case the table names rows wider than
    // a piece.
    const QImage wide = noise({ 70'000, 2 });
    const QImage tall = noise({ 301, 700 });
    struct Row {
        const char* name;
        QImage image;
        QImage::Format format;
    };
    const Row rows[] = {
        { "translucent_to_rgba", tall, QImage::Format_RGBA8888 },
        { "premultiplied_to_rgba", tall.convertToFormat(QImage::Format_ARGB32_Premultiplied), QImage::Format_RGBA8888 },
        { "opaque_to_rgbx", tall.convertToFormat(QImage::Format_RGB32), QImage::Format_RGBX8888 },
        { "packed_to_premultiplied", tall.convertToFormat(QImage::Format_RGB888), QImage::Format_ARGB32_Premultiplied },
        { "indexed_to_rgba", tall.convertToFormat(QImage::Format_Indexed8), QImage::Format_RGBA8888 },
        { "mono_to_rgbx", tall.convertToFormat(QImage::Format_Mono), QImage::Format_RGBX8888 },
        { "rows_wider_than_a_piece", wide, QImage::Format_RGBA8888 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // convertedRows(image, first, count, format) must equal Qt's conversion of the whole image
        // and of its last two thirds; for the tall image that is rows 233 to 699, 467 rows.
        EXPECT_EQ(convertedRows(row.image, 0, row.image.height(), row.format), row.image.convertToFormat(row.format));
        const int first = row.image.height() / 3;
        const int count = row.image.height() - first;
        EXPECT_EQ(convertedRows(row.image, first, count, row.format),
            row.image.copy(0, first, row.image.width(), count).convertToFormat(row.format));
    }
    // straightRgba gives RGBA8888 for an image with alpha and RGBX8888 for an opaque one.
    EXPECT_EQ(straightRgba(tall), tall.convertToFormat(QImage::Format_RGBA8888));
    EXPECT_EQ(straightRgba(tall.convertToFormat(QImage::Format_RGB32)).format(), QImage::Format_RGBX8888);

    // The stop flag is already set before the calls, so each call must give up and return nothing.
    const std::atomic<bool> stop { true };
    EXPECT_TRUE(straightRgba(tall, &stop).isNull());
    PngOptions options;
    options.stop = &stop;
    EXPECT_TRUE(encodePng(tall, options).empty());
    // An image that is already RGBA8888, with no conversion to do, must also honour the flag.
    EXPECT_TRUE(encodePng(tall.convertToFormat(QImage::Format_RGBA8888), options).empty());
    // Rows 600 to 799 run past the 700-row image, so the result is null, as it is for any request
    // on a null image.
    EXPECT_TRUE(convertedRows(tall, 600, 200, QImage::Format_RGBA8888).isNull());
    EXPECT_TRUE(convertedRows(QImage(), 0, 1, QImage::Format_RGBA8888).isNull());
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
