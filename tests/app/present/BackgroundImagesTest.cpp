/*
 * Checks BackgroundImages, which turns a background choice into pixels: image files from the
 * shared BackgroundStore's folder, the desktop picture that store reports, and drawn abstract
 * backgrounds. Each test writes sample images into that folder. It then asks render for an exact
 * target size with a focus point and blur, or asks pixelSize for the source's displayed size, and
 * checks colours sampled at known spots. Renders are cached, so SetUp clears the cache and blanks
 * the desktop picture before every test. A test that changes the picture must refresh the store
 * afterwards, which setDesktopPicture does.
 */
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "support/HeicSamples.h"
#include "support/TestEnvironment.h"
#include "support/qt/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

class BackgroundImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache outlives each test, and tests reuse file names and sizes, so without this a
        // render could come back holding an earlier test's pixels.
        BackgroundImages::clearCaches();
        // render looks file names up inside this folder, so the folder must exist before any
        // sample is written there.
        fs::create_directories(folder());
        // Never this machine's own desktop picture.
        setDesktopPicture(std::nullopt);
    }
    static void setDesktopPicture(std::optional<QString> path)
    {
        // The store reads the picture through ask, so replacing it keeps every test off the real
        // desktop settings; the lambda copies path, so the answer stays fixed until the next call.
        BackgroundStore::shared().desktop().ask = [path] { return path; };
        // wallpaperURL only reports what the last refresh learned, so without this refresh a
        // wallpaper render would still see the previous answer.
        BackgroundStore::shared().desktop().refresh();
    }
    // The shared store's folder, the one in which BackgroundImage::file names are resolved.
    static fs::path folder() { return BackgroundStore::shared().folder().toStdString(); }
    // Left half red, right half blue.
    static void writeHalves(const std::string& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 2, height, Qt::red);
        // width - width / 2 gives the blue half the odd column, so the two fills cover every
        // pixel; width 5 paints columns 0–1 red and 2–4 blue.
        painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
        painter.end();
        // An ASSERT inside a void helper only returns from the helper; the calling test keeps
        // running and fails on its own later checks.
        ASSERT_TRUE(image.save(QString::fromStdString((folder() / name).string()), "PNG"));
    }
    // The same halves as a HEIC photo, which Qt can't read here.
    static void writeHalvesHeic(const std::string& name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(0, 0, width / 2, height, Qt::red);
        painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
        painter.end();
        // heicOf gives empty bytes when it can't encode, hence the check before anything is
        // written.
        const QByteArray heic = test::heicOf(image);
        ASSERT_FALSE(heic.isEmpty());
        test::writeFile(folder() / name, heic.toStdString());
    }
};

bool reddish(QRgb pixel)
{
    // Loose thresholds let lossy HEIC or JPEG output and resampled pixels still count as red,
    // while a red–blue blend such as 128,0,128 passes neither this nor bluish.
    return qRed(pixel) > 200 && qBlue(pixel) < 55;
}

bool bluish(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 55;
}

TEST_F(BackgroundImagesTest, CoversTheExactSizeAroundTheFocus)
{
    // The 200 × 100 source covers a 100 × 100 target at scale 1, leaving a 100-wide window; focus
    // x 0 expects columns 0–99 (all red), 1 expects 100–199 (all blue), 0.5 expects 50–149 (red,
    // then blue), and -3 is expected to act like 0.
    writeHalves("wide.png", 200, 100);
    struct Case {
        std::string name;
        Point focus;
        bool leftRed;
        bool rightRed;
    };
    const std::vector<Case> cases = {
        { "focus_left", { 0, 0 }, true, true },
        { "focus_right", { 1, 0.5 }, false, false },
        { "focus_centre", { 0.5, 0.5 }, true, false },
        { "focus_beyond_left_acts_as_0", { -3, 0 }, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = BackgroundImages::render(BackgroundImage::file("wide.png"), 100, 100, { c.focus, 0 });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(100, 100));
        EXPECT_EQ(reddish(image->pixel(2, 50)), c.leftRed);
        EXPECT_EQ(reddish(image->pixel(97, 50)), c.rightRed);
        // Columns 2 and 97 keep clear of the borders; this line also rejects a blended colour at
        // the right, which the reddish check alone would let through.
        EXPECT_TRUE(reddish(image->pixel(97, 50)) || bluish(image->pixel(97, 50)));
    }
}

TEST_F(BackgroundImagesTest, DrawsHeicPhotosAtTheExactSize)
{
    writeHalvesHeic("wide.heic", 200, 100);
    // Large enough that a small target decodes it scaled down.
    writeHalvesHeic("large.HEIC", 1024, 512);
    // What an import without an extension stores: read by its contents, not its name.
    writeHalvesHeic("mislabelled.png", 200, 100);
    struct Case {
        std::string name;
        std::string file;
        int width, height;
        Point focus;
        bool leftRed;
        bool rightRed;
    };
    // For wider_than_the_photo, covering 300 × 60 scales the 200 × 100 source by 1.5 to 300 × 150
    // and crops the height, so the centre focus still splits red left and blue right.
    const std::vector<Case> cases = {
        { "focus_left", "wide.heic", 100, 100, { 0, 0 }, true, true },
        { "focus_right", "wide.heic", 100, 100, { 1, 0.5 }, false, false },
        { "focus_centre", "wide.heic", 100, 100, { 0.5, 0.5 }, true, false },
        { "wider_than_the_photo", "wide.heic", 300, 60, { 0.5, 0.5 }, true, false },
        { "decoded_scaled_down", "large.HEIC", 40, 40, { 0.5, 0.5 }, true, false },
        { "scaled_down_focus_right", "large.HEIC", 40, 40, { 1, 0.5 }, false, false },
        { "named_png", "mislabelled.png", 100, 100, { 0.5, 0.5 }, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = BackgroundImages::render(BackgroundImage::file(c.file), c.width, c.height, { c.focus, 0 });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(c.width, c.height));
        // Sampling the middle row at columns 2 and width − 3 stays away from the borders and from
        // the red–blue seam.
        const int middle = c.height / 2;
        EXPECT_EQ(reddish(image->pixel(2, middle)), c.leftRed);
        EXPECT_EQ(reddish(image->pixel(c.width - 3, middle)), c.rightRed);
        EXPECT_TRUE(reddish(image->pixel(c.width - 3, middle)) || bluish(image->pixel(c.width - 3, middle)));
        // Full alpha in the centre shows the whole target is painted opaque, with no transparent
        // margin left by the HEIC path.
        EXPECT_EQ(qAlpha(image->pixel(c.width / 2, middle)), 255);
    }
    // pixelSize reports the stored size, not the smaller size that a small target causes the photo
    // to be decoded at.
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file("wide.heic")), QSize(200, 100));
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file("large.HEIC")), QSize(1024, 512));
}

TEST_F(BackgroundImagesTest, NothingForHeicFilesThatCantBeUsed)
{
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::green);
    const QByteArray heic = test::heicOf(photo);
    ASSERT_FALSE(heic.isEmpty());
    struct Case {
        std::string name;
        QByteArray bytes;
        std::optional<QSize> pixelSize;
    };
    // The first two cases are cut short and have no size to read; the last two keep a whole header
    // whose stored size is set past the limit, so pixelSize still answers while render refuses.
    const std::vector<Case> cases = {
        { "truncated", heic.left(heic.size() / 2), std::nullopt },
        { "header_only", heic.left(40), std::nullopt },
        // Bounded before decoding: the claimed size is read, never allocated.
        { "side_beyond_the_limit", test::withStoredSize(heic, 40000, 100), QSize(40000, 100) },
        { "area_beyond_the_limit", test::withStoredSize(heic, 20000, 20000), QSize(20000, 20000) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.name + ".heic";
        test::writeFile(folder() / file, c.bytes.toStdString());
        // Empty options suffice: the render must fail before focus or blur could matter.
        EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file(file), 64, 48, {}));
        EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file(file)), c.pixelSize);
    }
}

TEST_F(BackgroundImagesTest, NothingForWhatCantBeRead)
{
    test::writeFile(folder() / "notes.png", "words");
    // A FIFO named like a PNG: a plain blocking open would wait for a writer that never comes, so
    // this test only finishes if render doesn't wait on it.
    ASSERT_EQ(::mkfifo((folder() / "pipe.png").c_str(), 0600), 0);
    writeHalves("ok.png", 10, 10);
    // Zero or negative target sides give nothing, even for a readable file.
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file("ok.png"), 0, 10, {}));
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file("ok.png"), 10, -1, {}));
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file("missing.png"), 10, 10, {}));
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file("notes.png"), 10, 10, {}));
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file("pipe.png"), 10, 10, {})) << "and it didn't wait";
    // The last part of this name is "..", which names no file, so nothing is drawn.
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::file("../ok.png/.."), 10, 10, {}));
    // SetUp left no desktop picture, so the wallpaper has nothing to draw.
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::wallpaper(), 10, 10, {}));
    // An abstract background is drawn rather than read, so it renders with no file at all.
    EXPECT_TRUE(BackgroundImages::render(BackgroundImage::abstract(0), 10, 10, {}));
}

TEST_F(BackgroundImagesTest, TheDesktopPictureIsDrawnLikeAnyImage)
{
    writeHalves("desk.png", 40, 20);
    // The desktop picture is given as a full path, whereas file backgrounds are names relative to
    // the folder.
    setDesktopPicture(QString::fromStdString((folder() / "desk.png").string()));
    const auto image = BackgroundImages::render(BackgroundImage::wallpaper(), 20, 20, { { 0, 0 }, 0 });
    ASSERT_TRUE(image);
    EXPECT_TRUE(reddish(image->pixel(2, 10)));
    EXPECT_TRUE(reddish(image->pixel(17, 10))); // focus left keeps the red half
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::wallpaper()), QSize(40, 20));

    // The desktop changed its picture to something that isn't one.
    test::writeFile(folder() / "words.png", "words");
    setDesktopPicture(QString::fromStdString((folder() / "words.png").string()));
    // A picture the desktop names but that can't be decoded gives nothing, not the earlier render
    // of the previous picture.
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::wallpaper(), 20, 20, {}));
    setDesktopPicture(std::nullopt);
    EXPECT_FALSE(BackgroundImages::render(BackgroundImage::wallpaper(), 20, 20, {}));
    // With no picture known, pixelSize is empty as well.
    EXPECT_FALSE(BackgroundImages::pixelSize(BackgroundImage::wallpaper()));
}

TEST_F(BackgroundImagesTest, DecodesOnlyAsLargeAsNeeded)
{
    struct Case {
        std::string name;
        int longest;
        int sourceLong;
        int sourceShort;
        int limit;
    };
    // Each expected limit is the smallest power of two at least longest × sourceLong /
    // sourceShort, capped at sourceLong: 800 × 4000 / 3000 ≈ 1067 gives 2048; 1600 × 4 = 6400
    // would give 8192 but is capped at 4000; 10 × 4 / 3 ≈ 13 gives 16; 2000 × 1.5 is capped at
    // 300; 512 × 1 is already a power.
    const std::vector<Case> cases = {
        { "photo_at_800x600", 800, 4000, 3000, 2048 },
        { "panorama_capped_at_source", 1600, 4000, 1000, 4000 },
        { "tiny_output", 10, 4000, 3000, 16 },
        { "source_smaller_than_output", 2000, 300, 200, 300 },
        { "exact_power", 512, 1024, 1024, 512 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackgroundImages::decodeLimit(c.longest, c.sourceLong, c.sourceShort), c.limit);
    }
}

TEST_F(BackgroundImagesTest, CachesByEverythingThatChangesThePixels)
{
    writeHalves("cached.png", 64, 32);
    const BackgroundImage image = BackgroundImage::file("cached.png");
    const auto first = BackgroundImages::render(image, 40, 40, { { 0.5, 0.5 }, 0 });
    const auto again = BackgroundImages::render(image, 40, 40, { { 0.5, 0.5 }, 0 });
    const auto moved = BackgroundImages::render(image, 40, 40, { { 0, 0.5 }, 0 });
    ASSERT_TRUE(first && again && moved);
    // cacheKey identifies a QImage's data, so equal keys mean the second call got the cached image
    // back, while a new focus must give a different one.
    EXPECT_EQ(first->cacheKey(), again->cacheKey());
    EXPECT_NE(first->cacheKey(), moved->cacheKey());

    // Numbers that agree in their first six digits are still different looks.
    const BackgroundImageOptions nearby[]
        = { { { 0.5000001, 0.5 }, 0 }, { { 0.5, 0.50000001 }, 0 }, { { 0.5, 0.5 }, 0.2500001 } };
    const auto quarter = BackgroundImages::render(image, 40, 40, { { 0.5, 0.5 }, 0.25 });
    ASSERT_TRUE(quarter);
    // Each nearby option must miss both the plain render and the quarter-blur render that it
    // resembles.
    for (const BackgroundImageOptions& options : nearby) {
        SCOPED_TRACE(testing::Message() << options.focus.x << "," << options.focus.y << " blur " << options.blur);
        const auto other = BackgroundImages::render(image, 40, 40, options);
        ASSERT_TRUE(other);
        EXPECT_NE(other->cacheKey(), first->cacheKey());
        EXPECT_NE(other->cacheKey(), quarter->cacheKey());
    }
}

TEST_F(BackgroundImagesTest, BlurKeepsEdgesAndSkipsTinyRadii)
{
    QImage flat(50, 50, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(10, 200, 30));
    QImage blurred = flat;
    // Radius 6 on a flat 50-pixel image: the border pixels must be averaged only with image
    // colour, never with a transparent or black outside, or the equality fails.
    BackgroundImages::blur(blurred, 6);
    EXPECT_EQ(blurred, flat) << "a flat image stays flat up to its border";

    writeHalves("sharp.png", 100, 100);
    const BackgroundImage image = BackgroundImage::file("sharp.png");
    const auto sharp = BackgroundImages::render(image, 100, 100, { { 0.5, 0.5 }, 0 });
    const auto tiny = BackgroundImages::render(image, 1000, 1000, { { 0.5, 0.5 }, 0.01 }); // radius 0.4
    const auto sharpLarge = BackgroundImages::render(image, 1000, 1000, { { 0.5, 0.5 }, 0 });
    const auto soft = BackgroundImages::render(image, 100, 100, { { 0.5, 0.5 }, 1 });
    ASSERT_TRUE(sharp && tiny && sharpLarge && soft);
    // At 1000 px, a blur of 0.01 gives a radius under one pixel, which is skipped, so the result
    // equals the unblurred render exactly.
    EXPECT_EQ(*tiny, *sharpLarge);
    EXPECT_NE(*soft, *sharp);
    // The far left column of the soft render is still red: the blur softens the seam but doesn't
    // pull colour in from the border.
    EXPECT_TRUE(reddish(soft->pixel(0, 50)));
    EXPECT_FALSE(reddish(soft->pixel(49, 50)) && !bluish(sharp->pixel(49, 50)));
    EXPECT_EQ(qAlpha(soft->pixel(0, 0)), 255) << "edges don't fade to transparent";
}

TEST_F(BackgroundImagesTest, DrawsVectorImagesAtTheTargetSize)
{
    test::writeFile(folder() / "shape.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
        R"(<rect x="0" y="0" width="10" height="10" fill="#ff0000"/>)"
        R"(<rect x="10" y="0" width="10" height="10" fill="#0000ff"/></svg>)");
    // The 20 × 10 drawing is drawn at 400 × 200, the same shape, so nothing is cropped and the two
    // halves stay red and blue right to the edges.
    const auto image = BackgroundImages::render(BackgroundImage::file("shape.svg"), 400, 200, {});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(400, 200));
    EXPECT_TRUE(reddish(image->pixel(10, 100)));
    EXPECT_TRUE(bluish(image->pixel(390, 100)));
    // pixelSize gives the SVG's declared width and height, not the size it was drawn at.
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file("shape.svg")), QSize(20, 10));
}

// A JPEG as cameras write it: the pixels as the sensor saw them and an Exif orientation tag
// saying how to turn them for display (6: a quarter turn clockwise).
QByteArray jpegWithOrientation(const QImage& pixels, std::uint16_t orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // An empty result tells callers that encoding failed; they check for it before using the
    // bytes.
    if (!pixels.save(&buffer, "JPEG", 95))
        return {};
    // APP1 "Exif": a big-endian TIFF header and one directory holding the one SHORT tag 0x0112.
    const unsigned char exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, // marker, length 34, name
        'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, // TIFF header, directory at 8
        0x00, 0x01, // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, // orientation, SHORT, count 1
        static_cast<unsigned char>(orientation >> 8), static_cast<unsigned char>(orientation & 0xFF), 0, 0, 0x00, 0x00,
        0x00, 0x00 }; // no next directory
    jpeg.insert(2, reinterpret_cast<const char*>(exif), sizeof exif); // right after the start marker
    return jpeg;
}

TEST_F(BackgroundImagesTest, PixelSizeFollowsTheStoredOrientation)
{
    // Stored 40 x 30, left half red, right half blue; shown 30 x 40 with red on top.
    QImage photo(40, 30, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(0, 0, 20, 30, Qt::red);
    painter.fillRect(20, 0, 20, 30, Qt::blue);
    painter.end();
    const QByteArray turned = jpegWithOrientation(photo, 6);
    ASSERT_FALSE(turned.isEmpty());
    const std::string path = (folder() / "turned.jpg").string();
    test::writeFile(path, turned.toStdString());
    {
        // Confirms that Qt itself reads the hand-built tag, so a failure further down points at
        // BackgroundImages rather than at the sample file.
        QImageReader reader(QString::fromStdString(path));
        ASSERT_EQ(reader.size(), QSize(40, 30)) << "stored as the sensor saw it";
        ASSERT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90) << "the tag is read";
    }
    // pixelSize swaps the sides to follow the tag, unlike reader.size() above.
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file("turned.jpg")), QSize(30, 40));
    const auto shown = BackgroundImages::render(BackgroundImage::file("turned.jpg"), 30, 40, {});
    ASSERT_TRUE(shown);
    EXPECT_TRUE(reddish(shown->pixel(15, 5))) << "the left of the stored picture is the top of the shown one";
    EXPECT_TRUE(bluish(shown->pixel(15, 34)));
    // Orientation 1 shows the pixels as stored.
    test::writeFile(folder() / "untagged.jpg", jpegWithOrientation(photo, 1).toStdString());
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file("untagged.jpg")), QSize(40, 30));
    writeHalves("plain.png", 40, 30);
    EXPECT_EQ(BackgroundImages::pixelSize(BackgroundImage::file("plain.png")), QSize(40, 30));
    // Abstract backgrounds have no source pixels, so they have no size.
    EXPECT_FALSE(BackgroundImages::pixelSize(BackgroundImage::abstract(1)));
    EXPECT_FALSE(BackgroundImages::pixelSize(BackgroundImage::file("nope.png")));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
