/*
 * Tests ImageFile::decode against ordinary and crafted inputs. It returns a result that tests true
 * and holds the image, or otherwise gives an ImageFile::Error through error(). Its Options carry a
 * byte budget, a progress callback and a cancel flag. Helpers encode solid images in memory, forge
 * GIF and JPEG headers that claim sizes far beyond their data, and build SVGs that are small as
 * bytes but costly to draw or that point at outside files. The tests check that such files are
 * refused with the right error, that ordinary and inline images still read, and that SVG output
 * matches Qt's own reader.
 */
#include "ZorvApp/base/ImageFile.h"

#include "support/Gzip.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(int width, int height)
{
    // An opaque fill, so every encoder keeps the same colour throughout.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// A whole GIF of a few dozen bytes whose header declares the given size.
QByteArray gifClaiming(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a");
    char size[4];
    qToLittleEndian(width, size);
    qToLittleEndian(height, size + 2);
    gif.append(size, 4).append("\x80\x00\x00\xff\xff\xff\x00\x00\x00", 9);
    gif.append("!\xf9\x04\x01\x00\x00\x00\x00", 8);
    // The same four size bytes are written twice; the rest is fixed, so the file stays a few dozen
    // bytes whatever size it claims.
    gif.append(",\x00\x00\x00\x00", 5).append(size, 4).append("\x00\x02\x02\x44\x01\x00;", 7);
    return gif;
}

// A small JPEG whose frame header is rewritten to declare the given size.
QByteArray jpegClaiming(quint16 width, quint16 height)
{
    QByteArray jpeg = encoded(solid(16, 16), "jpeg");
    const qsizetype frame = jpeg.indexOf("\xff\xc0");
    // Without the marker an empty array comes back, which the row loop's not-empty check catches.
    if (frame < 0)
        return {};
    // Height goes five bytes past the marker and width seven, both big-endian.
    qToBigEndian(height, jpeg.data() + frame + 5);
    qToBigEndian(width, jpeg.data() + frame + 7);
    return jpeg;
}

// A square canvas of `side` with `inner` drawn on it.
QByteArray svgOf(int side, const QByteArray& inner)
{
    // %1 fills both width and height, so the canvas is square.
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                          R"(width="%1" height="%1">)")
               .arg(side)
               .toUtf8()
        + inner + "</svg>";
}

// One stroked path zigzagging `times` times corner to corner: a few bytes per stroke, each
// crossing every row of the canvas.
QByteArray zigzag(int side, int times)
{
    const QByteArray s = QByteArray::number(side);
    // Each repetition adds three segments across the whole canvas, so zigzag(8192, 500000) draws
    // 1.5 million segments, each crossing 8192 rows.
    return svgOf(side,
        R"(<path stroke="black" fill="none" d="M0 0)"
            + QByteArray(" L" + s + " " + s + " L0 " + s + " L" + s + " 0").repeated(times) + R"("/>)");
}

QByteArray svgWithImage(const QString& reference)
{
    // The reference goes straight into xlink:href, so it can be a path, a file URL or inline data.
    return QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                          R"(width="10" height="10"><image xlink:href="%1" width="10" height="10"/></svg>)")
        .arg(reference)
        .toUtf8();
}

TEST(ImageFile, ReadsImagesBeyondQtsOwnCapWithoutChangingIt)
{
    // A default scrolling capture of a wide window: about 152 MB decoded.
    const int previous = QImageReader::allocationLimit();
    // 128 MB is below what the 1899x20024 capture needs, which at four bytes a pixel is 1899 ×
    // 20024 × 4 = 152,102,304 bytes, so decode must get past Qt's own limit without changing it.
    QImageReader::setAllocationLimit(128);
    const auto image = ImageFile::decode(encoded(solid(1899, 20024), "png"));
    const int after = QImageReader::allocationLimit();
    // The old limit is put back before the assertions, so a failure can't leave the setting
    // changed for later tests.
    QImageReader::setAllocationLimit(previous);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1899, 20024));
    EXPECT_EQ(after, 128) << "the process-wide setting stays as it was";
}

TEST(ImageFile, RefusesHostileFilesBeforeDecodingThem)
{
    test::TempDir folder;
    const QString pipe = QString::fromStdString((folder / "pipe.png").string());
    // Opening a FIFO with no writer blocks, so an SVG pointing at one must be refused before
    // anything is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ImageFile::Options smallBudget;
    // A 1 MiB budget, small enough that a 1000x1000 image goes past it.
    smallBudget.budgetBytes = 1024 * 1024;
    struct Row {
        const char* name;
        QByteArray bytes;
        ImageFile::Error expected;
        ImageFile::Options options = {};
    };
    const std::vector<Row> rows {
        { "gif_of_35_bytes_declaring_30000x8000", gifClaiming(30000, 8000), ImageFile::Error::unreadable },
        { "jpeg_of_1kb_declaring_16000x16000", jpegClaiming(16000, 16000), ImageFile::Error::unreadable },
        { "beyond_the_budget", encoded(solid(1000, 1000), "png"), ImageFile::Error::tooLarge, smallBudget },
        { "svg_reading_a_system_file", svgWithImage("file:///etc/passwd"), ImageFile::Error::external },
        { "svg_reading_a_fifo", svgWithImage(pipe), ImageFile::Error::external },
        { "svg_reading_a_fifo_gzipped", test::gzipped(svgWithImage(pipe)), ImageFile::Error::external },
        { "svgz_inflating_past_the_bound",
            test::gzipped("<svg xmlns=\"http://www.w3.org/2000/svg\">" + QByteArray(64 * 1024 * 1024, ' ') + "</svg>"),
            ImageFile::Error::tooLarge },
        { "svg_declaring_a_huge_canvas", R"(<svg xmlns="http://www.w3.org/2000/svg" width="60000" height="60000"/>)",
            ImageFile::Error::tooLarge },
        // Within every bound of bytes, elements and pixels, yet seconds to minutes of drawing.
        { "svgz_of_one_path_stroked_across_a_large_canvas", test::gzipped(zigzag(8192, 500'000)),
            ImageFile::Error::tooLarge },
        { "svg_of_thousands_of_strokes_across_a_large_canvas", zigzag(8192, 2'000), ImageFile::Error::tooLarge },
        { "svg_filling_a_large_canvas_two_hundred_times",
            svgOf(8192, QByteArray(R"(<rect width="8192" height="8192" fill="red"/>)").repeated(200)),
            ImageFile::Error::tooLarge },
        { "svg_reusing_a_costly_shape",
            svgOf(8192,
                R"(<defs><path id="z" stroke="black" fill="none" d="M0 0)"
                    + QByteArray(" L8192 8192 L0 8192 L8192 0").repeated(50) + R"("/></defs>)"
                    + QByteArray(R"(<use xlink:href="#z"/>)").repeated(200)),
            ImageFile::Error::tooLarge },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Guards against a helper returning nothing, which would make the row pass for the wrong
        // reason.
        ASSERT_FALSE(row.bytes.isEmpty());
        const auto image = ImageFile::decode(row.bytes, row.options);
        // The streamed message is only built when the assertion fails, that is, when there is an
        // image to read its size from.
        ASSERT_FALSE(image) << image->width() << "x" << image->height();
        EXPECT_EQ(image.error(), row.expected);
    }
}

TEST(ImageFile, SmallAndInlineImagesStillRead)
{
    const QByteArray png = encoded(solid(30, 20), "png");
    struct Row {
        const char* name;
        QByteArray bytes;
        QSize size;
    };
    // A few strokes or a small canvas still read: zigzag(2048, 20) is 60 segments and zigzag(512,
    // 3000) is 9000, whereas 6000 segments across 8192 rows are refused above.
    const std::vector<Row> rows {
        { "one_pixel_gif", gifClaiming(1, 1), { 1, 1 } },
        { "jpeg", encoded(solid(40, 30), "jpeg"), { 40, 30 } },
        { "svg_with_inline_data", svgWithImage("data:image/png;base64," + QString::fromLatin1(png.toBase64())),
            { 10, 10 } },
        { "svgz", test::gzipped(R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"/>)"), { 12, 8 } },
        { "svg_of_a_few_strokes_across_a_large_canvas", zigzag(2048, 20), { 2048, 2048 } },
        { "svg_of_a_detailed_drawing", zigzag(512, 3'000), { 512, 512 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto image = ImageFile::decode(row.bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), row.size);
    }
}

TEST(ImageFile, SvgDrawsAsQtsReaderDrawsIt)
{
    const std::vector<std::pair<const char*, QString>> files {
        { "application_icon", QStringLiteral(ZORV_SOURCE_DIR "/ZorvApp/resources/zorvik.svg") },
        { "fuzzing_sample", QStringLiteral(ZORV_SOURCE_DIR "/fuzz/corpus/files/icon.svg") },
    };
    for (const auto& [name, path] : files) {
        SCOPED_TRACE(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QBuffer buffer;
        buffer.setData(bytes);
        // The format is named explicitly, so Qt's SVG reader is used whatever the bytes look like.
        QImageReader reader(&buffer, "svg");
        const QImage expected = reader.read();
        ASSERT_FALSE(expected.isNull());
        const auto image = ImageFile::decode(bytes);
        ASSERT_TRUE(image);
        // The images must match pixel for pixel, not just in size.
        EXPECT_EQ(*image, expected);
    }
}

TEST(ImageFile, ACancelledReadEndsWithoutAnImageAndProgressIsTold)
{
    const QByteArray png = encoded(solid(600, 400), "png");
    std::vector<double> shares;
    ImageFile::Options watched;
    watched.progress = [&](double share) { shares.push_back(share); };
    ASSERT_TRUE(ImageFile::decode(png, watched));
    ASSERT_FALSE(shares.empty());
    // Progress is reported as a share, and the last value must be exactly 1.0 when the decode
    // completes.
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);

    // The flag is already set before decode starts, so the read must end as cancelled and give no
    // image.
    std::atomic<bool> cancel { true };
    ImageFile::Options cancelled;
    cancelled.cancel = &cancel;
    const auto image = ImageFile::decode(png, cancelled);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), ImageFile::Error::cancelled);
}

TEST(ImageFile, MessagesNameTheFileAndTheReason)
{
    // Each message names the file and then, except for an unreadable file, gives the reason after
    // a colon.
    EXPECT_EQ(ImageFile::message(ImageFile::Error::unreadable, "a.png"), "Couldn't open a.png");
    EXPECT_EQ(ImageFile::message(ImageFile::Error::tooLarge, "a.png"), "Couldn't open a.png: it is too large");
    EXPECT_EQ(ImageFile::message(ImageFile::Error::external, "a.svg"), "Couldn't open a.svg: it refers to other files");
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
