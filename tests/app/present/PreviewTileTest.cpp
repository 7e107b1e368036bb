/*
 * Tests the building blocks of preset previews. PreviewTile is a button that insets its picture
 * rect, leaves a strip for an optional caption, draws a selection ring and acts on the press.
 * TileDrawings and PresetThumbnail draw the checkerboard, frame bars, window, shadow and backdrop,
 * and the tests check their geometry by reading back pixels. TilePictures keeps a cache of costly
 * backgrounds, keyed by fill, options and pixel size. It renders misses on a thread pool, counts
 * renders still pending, signals when a picture is ready or has failed, and repaints the view that
 * was waiting. The file fixture swaps the desktop picture for a temporary file to check replaced
 * and broken files.
 */
#include "ZorvApp/present/PreviewTile.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/present/PresetThumbnail.h"
#include "ZorvApp/present/TileDrawings.h"
#include "ZorvApp/present/TilePictures.h"
#include "core/background/BuiltInGradients.h"
#include "core/background/GradientMesh.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

QImage grabbed(QWidget& widget)
{
    // Converting to ARGB32 makes pixel() return values that are not premultiplied, whatever format
    // the grab produced.
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

QImage canvas(int width, int height, QColor fill = Qt::transparent)
{
    // Transparent by default, so any pixel nothing was drawn on reads as alpha 0.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

bool near(QRgb pixel, QColor expected, int tolerance = 6)
{
    // Only the red, green and blue channels are compared, each within the tolerance; alpha is
    // ignored.
    return std::abs(qRed(pixel) - expected.red()) <= tolerance
        && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

TEST(PreviewTile, ThePictureGetsTheInsetRectLessAnyCaptionStrip)
{
    struct Case {
        std::string name;
        std::optional<QString> caption;
        QRectF picture;
    };
    // The 30 × 30 tile insets its picture by 3 on every side, giving 24 × 24. Any caption,
    // including an empty QString, takes 16 of those 24 points, leaving 8.
    const std::vector<Case> cases = {
        { "no_caption", std::nullopt, QRectF(3, 3, 24, 24) },
        { "empty_caption_keeps_the_strip", QString(), QRectF(3, 3, 24, 8) },
        { "caption", QStringLiteral("Dusk"), QRectF(3, 3, 24, 8) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRectF given;
        PreviewTile tile(
            c.caption, [&](QPainter&, const QRectF& rect) { given = rect; }, QSize(30, 30));
        // Grabbing paints the tile, which is when the callback receives its rect.
        tile.grab();
        EXPECT_EQ(given, c.picture);
        EXPECT_EQ(tile.pictureRect(), c.picture);
    }
}

TEST(PreviewTile, TheSelectionRingReachesTheBoundsAndIsNotCut)
{
    const auto white = [](QPainter& painter, const QRectF& rect) { painter.fillRect(rect, Qt::white); };
    PreviewTile tile(std::nullopt, white, QSize(30, 30));
    QPalette palette = tile.palette();
    // A pure blue highlight, so the ring shows as blue far above red, while a plain margin does
    // not.
    palette.setColor(QPalette::Highlight, QColor(0, 90, 255));
    tile.setPalette(palette);

    const QImage plain = grabbed(tile);
    tile.setSelected(true);
    EXPECT_TRUE(tile.isSelected());
    const QImage selected = grabbed(tile);
    // The midpoints of the four outermost pixel rows and columns.
    for (const QPoint edge : { QPoint(0, 15), QPoint(29, 15), QPoint(15, 0), QPoint(15, 29) }) {
        SCOPED_TRACE(testing::Message() << edge.x() << "," << edge.y());
        EXPECT_LT(qBlue(plain.pixel(edge)) - qRed(plain.pixel(edge)), 40) << "a plain tile's margin stays empty";
        EXPECT_GT(qBlue(selected.pixel(edge)) - qRed(selected.pixel(edge)), 100)
            << "the ring's outer edge lies on the bounds";
    }
    EXPECT_TRUE(near(selected.pixel(15, 15), Qt::white)) << "the picture stays inside the ring";
}

TEST(PreviewTile, ActsOnThePressAndThroughAccessibility)
{
    PreviewTile tile(std::nullopt, {}, QSize(30, 30));
    tile.show();
    QSignalSpy clicked(&tile, &QAbstractButton::clicked);
    // The press alone emits clicked.
    QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(clicked.count(), 1) << "the press itself acts, before any release";
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_EQ(clicked.count(), 1) << "the release adds nothing";
    QTest::mousePress(&tile, Qt::RightButton, {}, QPoint(15, 15));
    EXPECT_EQ(clicked.count(), 1) << "a secondary press is left for the context menu";
    // Released, or the application would go on seeing the button held in the tests after this one.
    QTest::mouseRelease(&tile, Qt::RightButton, {}, QPoint(15, 15));
    EXPECT_FALSE(tile.isSelected()) << "a click never selects: the owner does";

    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_NE(access, nullptr);
    ASSERT_NE(access->actionInterface(), nullptr);
    // The accessibility press action goes through the same clicked signal as a mouse press.
    access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 2) << access->actionInterface()->actionNames().join(",").toStdString() << " "
                                  << access->role();
    tile.setSelected(true);
    EXPECT_EQ(access->role(), QAccessible::Button);
    EXPECT_TRUE(access->state().selected) << "assistive tools hear which tile is selected";
}

TEST(TileDrawings, CheckerSquaresStartAtTheCornerAndRunPastUnevenEdges)
{
    QImage image = canvas(20, 20);
    {
        QPainter painter(&image);
        // A 12 × 12 area on a 20 × 20 transparent canvas, so drawing past the area can be
        // detected.
        TileDrawings::drawChecker(painter, QRectF(0, 0, 12, 12));
    }
    const QColor light = QColor::fromRgbF(0.9F, 0.9F, 0.9F);
    const QColor dark = QColor::fromRgbF(0.65F, 0.65F, 0.65F);
    EXPECT_TRUE(near(image.pixel(2, 2), dark)) << "the first row starts with a square";
    EXPECT_TRUE(near(image.pixel(7, 2), light));
    EXPECT_TRUE(near(image.pixel(2, 7), light)) << "odd rows start one square in";
    EXPECT_TRUE(near(image.pixel(7, 7), dark));
    // Pixel 14 lies past the 12-point edge but inside the last square started before that edge;
    // pixel 17 lies beyond that square, so it stays transparent.
    EXPECT_TRUE(near(image.pixel(14, 2), dark)) << "whole squares reach past the right edge";
    EXPECT_TRUE(near(image.pixel(2, 14), dark)) << "and past the bottom edge";
    EXPECT_EQ(qAlpha(image.pixel(17, 2)), 0) << "but not further";
}

TEST(TileDrawings, FrameThumbnailsDrawTheBarOfTheirFrameOnly)
{
    struct Case {
        std::string name;
        Presentation::Frame frame;
        std::optional<QColor> bar;
    };
    const std::vector<Case> cases = {
        { "none", Presentation::Frame::none, std::nullopt },
        { "light_browser", Presentation::Frame::browserLight, QColor("#F2F2F7") },
        { "dark_browser", Presentation::Frame::browserDark, QColor("#2C2C2E") },
        { "window", Presentation::Frame::window, QColor("#E0E0E2") },
    };
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::black);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = canvas(60, 40, Qt::white);
        {
            QPainter painter(&image);
            TileDrawings::drawFrameThumbnail(painter, c.frame, QRectF(0, 0, 60, 40), palette);
        }
        // (3, 20) lies in the surround left of the card, (30, 30) inside the card, and (40, 9)
        // where a frame's top bar goes.
        const QRgb surround = image.pixel(3, 20);
        EXPECT_LT(qRed(surround), 250) << "a faint surround";
        EXPECT_GT(qRed(surround), 200);
        EXPECT_TRUE(near(image.pixel(30, 30), QColor::fromRgbF(0.97F, 0.97F, 0.97F))) << "the white card";
        const QRgb top = image.pixel(40, 9);
        // A frame with no bar leaves the card's own colour at the bar's position.
        if (c.bar)
            EXPECT_TRUE(near(top, *c.bar)) << std::hex << top;
        else
            EXPECT_TRUE(near(top, QColor::fromRgbF(0.97F, 0.97F, 0.97F))) << std::hex << top;
    }
}

TEST(PresetThumbnail, TheWindowInsetFollowsThePaddingBetweenItsLimits)
{
    struct Case {
        std::string name;
        double padding;
        double fraction;
    };
    // The inset as a fraction of each side. For example, padding 80 gives 0.2, so on the 200 × 100
    // rect the window starts at (40, 20) and is 120 wide. Padding 40 stays at the 0.12 floor, and
    // 200 stops at the 0.3 cap.
    const std::vector<Case> cases = {
        { "no_padding_at_the_floor", 0, 0.12 },
        { "padding_40_at_the_floor", 40, 0.12 },
        { "padding_80", 80, 0.2 },
        { "padding_200_at_the_cap", 200, 0.3 },
    };
    const QRectF rect(0, 0, 200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Presentation look;
        look.padding = c.padding;
        const QRectF window = PresetThumbnail::windowRect(look, rect);
        EXPECT_NEAR(window.left(), 200 * c.fraction, 1e-9);
        EXPECT_NEAR(window.top(), 100 * c.fraction, 1e-9);
        EXPECT_NEAR(window.width(), 200 * (1 - 2 * c.fraction), 1e-9);
    }
}

TEST(PresetThumbnail, RecordingWindowsTakeTheFormatsProportions)
{
    struct Case {
        std::string name;
        RecordingStyle::Format format;
        double ratio;
    };
    const std::vector<Case> cases = {
        { "original_is_always_16_10", RecordingStyle::Format::original, 16.0 / 10 },
        { "landscape", RecordingStyle::Format::landscape, 16.0 / 9 },
        { "square", RecordingStyle::Format::square, 1 },
        { "vertical", RecordingStyle::Format::vertical, 9.0 / 16 },
        { "portrait", RecordingStyle::Format::portrait, 4.0 / 5 },
    };
    const QRectF rect(10, 10, 200, 120);
    // The area a recording window may use, 36 in from each side and 16.8 from top and bottom, is
    // 128 × 86.4. Landscape 16:9 fills its width, 128 × 72; square fills its height, 86.4 × 86.4.
    const QRectF area = rect.adjusted(36, 16.8, -36, -16.8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingStyle style;
        style.format = c.format;
        const QRectF window = PresetThumbnail::windowRect(style, rect);
        EXPECT_NEAR(window.width() / window.height(), c.ratio, 1e-9);
        EXPECT_NEAR(window.center().x(), area.center().x(), 1e-9);
        EXPECT_NEAR(window.center().y(), area.center().y(), 1e-9);
        EXPECT_TRUE(window.width() <= area.width() + 1e-9 && window.height() <= area.height() + 1e-9);
        // At least one side matches the area, so the window is as large as its proportions allow.
        EXPECT_TRUE(std::abs(window.width() - area.width()) < 1e-9 || std::abs(window.height() - area.height()) < 1e-9)
            << "as large as the area allows";
    }
}

TEST(PresetThumbnail, ShadowAndFrameShowOnlyWhereTheLookHasThem)
{
    // Each draw gets its own transparent canvas, so one look's pixels never mix with another's.
    const auto draw = [](const auto& look) {
        QImage image = canvas(200, 120);
        QPainter painter(&image);
        PresetThumbnail::draw(painter, look, QRectF(0, 0, 200, 120), nullptr);
        return image;
    };
    Presentation look;
    look.backdrop = Presentation::Backdrop::solid({ 0, 0, 0, 1 });
    look.padding = 0;
    look.frame = Presentation::Frame::browserDark;
    look.shadow = 0;
    // Window: (24, 14.4) to (176, 105.6).
    const QImage flat = draw(look);
    EXPECT_TRUE(near(flat.pixel(100, 16), QColor::fromRgbF(0.17F, 0.17F, 0.18F))) << "the dark bar across the top";
    EXPECT_TRUE(near(flat.pixel(25, 60), QColor::fromRgbF(0.95F, 0.95F, 0.95F))) << "the sidebar";
    // (100, 108) lies just below the window's bottom at 105.6, where a shadow would fall.
    EXPECT_TRUE(near(flat.pixel(100, 108), Qt::black)) << "no shadow at exactly 0";

    look.shadow = 1;
    const QImage shaded = draw(look);
    // A shadow on a black backdrop cannot darken it, so the first sign of a shadow is looked for
    // on white.
    EXPECT_TRUE(near(shaded.pixel(100, 108), Qt::black, 1));
    look.backdrop = Presentation::Backdrop::solid({ 1, 1, 1, 1 });
    const QImage onWhite = draw(look);
    EXPECT_LT(qRed(onWhite.pixel(100, 108)), 235) << "a shadow falls below the window";

    look.backdrop = Presentation::Backdrop::transparent();
    const QImage checker = draw(look);
    // Transparency shows as the checkerboard's dark first square at the corner.
    EXPECT_TRUE(near(checker.pixel(2, 2), QColor::fromRgbF(0.65F, 0.65F, 0.65F))) << "transparency as a checkerboard";

    RecordingStyle off;
    off.backgroundOn = false;
    off.background.frame = Presentation::Frame::browserDark;
    off.background.shadow = 1;
    const QImage plain = draw(off);
    const QRectF window = PresetThumbnail::windowRect(off, QRectF(0, 0, 200, 120));
    // With the background off, the frame and shadow set on it are not drawn.
    EXPECT_TRUE(near(plain.pixel(qRound(window.center().x()), qRound(window.top() + 2)), Qt::white))
        << "no title bar while the background is off";
    EXPECT_LT(qAlpha(plain.pixel(100, 2)), 60) << "a faint fill, no background";
    EXPECT_LT(qAlpha(plain.pixel(qRound(window.center().x()), qRound(window.bottom() + 3))), 60) << "no shadow";
}

bool settle(const TilePictures& pictures)
{
    QElapsedTimer timer;
    timer.start();
    // Events are run in 10 ms slices until no render is pending or the patience runs out. The
    // result says whether everything finished.
    while (pictures.pendingCount() > 0 && timer.elapsed() < test::kPatience)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pictures.pendingCount() == 0;
}

BackgroundFill meshFill()
{
    const GradientFill* mesh = nullptr;
    // The last mesh gradient among the built-ins is used; a default GradientFill stands in if
    // there is none.
    for (const NamedGradient& gradient : BuiltInGradients::all())
        if (gradient.fill.kind == GradientFill::Kind::mesh)
            mesh = &gradient.fill;
    return BackgroundFill::gradient(mesh ? *mesh : GradientFill {});
}

TEST(TilePictures, CostlyPicturesAreMadeOffTheMainThreadKeptAndRepaintTheirView)
{
    QThreadPool pool;
    TilePictures pictures(&pool);
    struct Case {
        std::string name;
        BackgroundFill fill;
    };
    const std::vector<Case> cases = {
        { "mesh", meshFill() },
        { "shader", BackgroundFill::shader(ShaderBackground(ShaderBackground::Kind::aurora)) },
        { "abstract_image", BackgroundFill::image(BackgroundImage::abstract(1)) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(TilePictures::isCostly(c.fill));
        int repaints = 0;
        // The tile draws through the cache with no view to repaint, and counts its repaints so the
        // test can see the one that a finished render triggers.
        PreviewTile tile(
            std::nullopt,
            [&](QPainter& painter, const QRectF& rect) {
                ++repaints;
                pictures.draw(c.fill, {}, rect, painter, nullptr);
            },
            QSize(30, 30));
        PreviewTile* shown = &tile;
        tile.show();
        QCoreApplication::processEvents();
        // The count is reset after the first show, so only repaints caused by the finished render
        // are counted.
        repaints = 0;
        const QRectF rect = tile.pictureRect();
        QImage first = canvas(30, 30);
        {
            QPainter painter(&first);
            pictures.draw(c.fill, {}, rect, painter, shown);
            // Two draws of the same missing picture start a single render.
            pictures.draw(c.fill, {}, rect, painter, shown);
        }
        EXPECT_EQ(pictures.pendingCount(), 1) << "asked once, however often drawn meanwhile";
        ASSERT_TRUE(settle(pictures));
        // The key is built at ratio 1 because the canvas is a plain QImage, so the 24 × 24 rect is
        // 24 × 24 pixels.
        EXPECT_TRUE(pictures.isCached(TilePictures::key(c.fill, {}, TilePictures::pixelSize(rect, 1))));
        // Running these events delivers the repaint of the tile that asked while the picture was
        // missing.
        QCoreApplication::processEvents();
        EXPECT_GT(repaints, 0) << "the waiting view was repainted";

        QImage later = canvas(30, 30);
        {
            QPainter painter(&later);
            pictures.draw(c.fill, {}, rect, painter, nullptr);
        }
        EXPECT_EQ(pictures.pendingCount(), 0) << "a kept picture is drawn at once";
        QImage direct = canvas(24, 24);
        {
            QPainter painter(&direct);
            PresentationRenderer::drawBackground(c.fill, {}, QRectF(0, 0, 24, 24), painter);
        }
        // The cached picture sits in the tile's picture rect at (3, 3) and must match a direct 24
        // × 24 drawing pixel for pixel.
        EXPECT_EQ(later.copy(3, 3, 24, 24), direct) << "the kept picture is the plain drawing";
    }
}

TEST(TilePictures, CheapFillsAreDrawnAtOnce)
{
    QThreadPool pool;
    TilePictures pictures(&pool);
    for (const BackgroundFill& fill : { BackgroundFill::gradient(BuiltInGradients::at(0).fill),
             BackgroundFill::solid({ 1, 0, 0, 1 }), BackgroundFill::clear() }) {
        // Plain gradients, solid colours and clear are drawn directly, so no render is ever
        // pending.
        EXPECT_FALSE(TilePictures::isCostly(fill));
        QImage image = canvas(10, 10);
        QPainter painter(&image);
        pictures.draw(fill, {}, QRectF(0, 0, 10, 10), painter, nullptr);
    }
    EXPECT_EQ(pictures.pendingCount(), 0);
}

TEST(TilePictures, KeysTellSizesOptionsAndSourcesApart)
{
    const BackgroundFill file = BackgroundFill::image(BackgroundImage::file("A.png"));
    BackgroundImageOptions blurred;
    blurred.blur = 0.5;
    // A key covers the source file, the image options and the pixel size; each change below must
    // give a different key.
    const QString base = TilePictures::key(file, {}, { 60, 60 });
    EXPECT_NE(base, TilePictures::key(file, {}, { 120, 120 }));
    EXPECT_NE(base, TilePictures::key(file, blurred, { 60, 60 }));
    EXPECT_NE(base, TilePictures::key(BackgroundFill::image(BackgroundImage::file("B.png")), {}, { 60, 60 }));
    ShaderBackground calm(ShaderBackground::Kind::flow);
    ShaderBackground busy = calm;
    // A change in shader detail alone also makes a different key.
    busy.detail = 0.9;
    EXPECT_NE(TilePictures::key(BackgroundFill::shader(calm), {}, { 60, 60 }),
        TilePictures::key(BackgroundFill::shader(busy), {}, { 60, 60 }));
    // The pixel size is the rect size times the ratio, with at least one pixel on each side even
    // for an empty rect.
    EXPECT_EQ(TilePictures::pixelSize(QRectF(0, 0, 24, 24), 2), QSize(48, 48));
    EXPECT_EQ(TilePictures::pixelSize(QRectF(0, 0, 0, 0), 2), QSize(1, 1));
}

// The desktop picture is a file of the test's own; drawn whole into a 20 × 20 tile.
class TilePicturesFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptying the image caches first keeps pictures left over from other tests from being
        // drawn here.
        BackgroundImages::clearCaches();
        path = dir.filePath(QStringLiteral("desk.png"));
        // The desktop picture is pointed at the temporary file; TearDown points it at nothing and
        // refreshes again.
        BackgroundStore::shared().desktop().ask = [this] { return std::optional<QString>(path); };
        BackgroundStore::shared().desktop().refresh();
    }
    void TearDown() override
    {
        BackgroundStore::shared().desktop().ask = [] { return std::optional<QString>(); };
        BackgroundStore::shared().desktop().refresh();
        BackgroundImages::clearCaches();
    }
    static QByteArray png(QColor color)
    {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "PNG"));
        return bytes;
    }
    // Writes the bytes and gives the file that modification time.
    void write(const QByteArray& bytes, const QDateTime& modified)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        // Flushing before setting the time keeps a later write from replacing the chosen
        // modification time.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Draws the desktop picture until no render is under way; the tile's centre pixel.
    QRgb shown()
    {
        QImage image = canvas(20, 20);
        {
            QPainter painter(&image);
            pictures.draw(fill, {}, QRectF(0, 0, 20, 20), painter, nullptr);
        }
        EXPECT_TRUE(settle(pictures));
        QCoreApplication::processEvents();
        image = canvas(20, 20);
        QPainter painter(&image);
        // The first draw starts the render and the second, after settling, draws the kept picture,
        // whose centre pixel is returned.
        pictures.draw(fill, {}, QRectF(0, 0, 20, 20), painter, nullptr);
        return image.pixel(10, 10);
    }

    QTemporaryDir dir;
    QString path;
    QThreadPool pool;
    TilePictures pictures { &pool, nullptr, std::chrono::milliseconds(1) };
    const BackgroundFill fill = BackgroundFill::image(BackgroundImage::wallpaper());
    // A time in the past, so the times set on the file, such as when plus 1 second, are not in the
    // future.
    const QDateTime when = QDateTime::currentDateTime().addSecs(-60);
};

TEST_F(TilePicturesFileTest, APictureReplacedUnderTheSameNameIsDrawnAnew)
{
    write(png(Qt::red), when);
    EXPECT_TRUE(near(shown(), Qt::red));
    // The same name with a later modification time, so the new content is rendered under a new
    // key.
    write(png(Qt::blue), when.addSecs(1));
    EXPECT_TRUE(near(shown(), Qt::blue)) << "not the picture that was there before";
}

TEST_F(TilePicturesFileTest, AFailedRenderIsAskedForAgainNotKeptAsNothing)
{
    // A picture that can't be read yet (half written), then whole under the same name, size and time.
    const QByteArray whole = png(Qt::red);
    QByteArray broken = whole;
    // Bytes from 16 on are zeroed, so the file can't be read but keeps the whole file's size.
    for (qsizetype i = 16; i < broken.size(); ++i)
        broken[i] = 0;
    write(broken, when);
    QSignalSpy failed(&pictures, &TilePictures::pictureFailed);
    QSignalSpy ready(&pictures, &TilePictures::pictureReady);
    EXPECT_FALSE(near(shown(), Qt::red));
    ASSERT_EQ(failed.size(), 1);
    // The failure signal carries the key of the render that failed, and that key is not cached.
    const QString key = failed.front().front().toString();
    EXPECT_FALSE(pictures.isCached(key));

    // The whole file is written at the same time, so the key stays the same as for the broken one,
    // as the next assertion checks.
    write(whole, when);
    ASSERT_EQ(TilePictures::key(fill, {}, { 20, 20 }).toStdString(), key.toStdString())
        << "the same file as far as the key tells";
    // The wait after a failure is over once a draw asks again.
    QElapsedTimer timer;
    timer.start();
    // Drawing again and again until a render succeeds; ready must fire exactly once.
    while (ready.isEmpty() && timer.elapsed() < test::kPatience) {
        QImage image = canvas(20, 20);
        QPainter painter(&image);
        pictures.draw(fill, {}, QRectF(0, 0, 20, 20), painter, nullptr);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ASSERT_EQ(ready.size(), 1);
    EXPECT_TRUE(near(shown(), Qt::red));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
