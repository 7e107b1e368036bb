/*
 * Checks BackgroundDrawing against pixels read back from small transparent premultiplied images.
 * The checks cover gradient direction in painters whose y runs down or up, stop-less gradients,
 * mesh seeding and the mesh raster cap, fallbacks when shaders are switched off, shader stills,
 * texture alpha, the noise pattern and the smallest drawable pattern. The drawn and drawnFill
 * helpers render one fill into a fresh image. ShadersOff switches the process-wide ShaderRenderer
 * off for its scope and back on when it is destroyed, so the tests after it still get shaders.
 */
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/ShaderImages.h"
#include "core/background/BuiltInGradients.h"
#include "core/background/ShaderRenderer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// Builds a two-stop gradient, opaque red at 0 and opaque blue at 1, at the given angle; other
// tests reuse it and change only the kind.
GradientFill linear(double angle)
{
    GradientFill fill;
    fill.kind = GradientFill::Kind::linear;
    fill.stops = { { RGBA { 1, 0, 0, 1 }, 0 }, { RGBA { 0, 0, 1, 1 }, 1 } };
    fill.angle = angle;
    return fill;
}

// Draws into a plain (y down) painter, or into one turned to y up with topDown false.
QImage drawn(const GradientFill& fill, int width, int height, bool upward = false)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Flipping the painter makes y grow upward; drawGradient is then told topDown false, so it has
    // to undo the flip itself for the gradient to look the same.
    if (upward) {
        painter.translate(0, height);
        painter.scale(1, -1);
    }
    BackgroundDrawing::drawGradient(fill, QRectF(0, 0, width, height), painter, !upward);
    return image;
}

bool reddish(QRgb pixel)
{
    // The thresholds leave room for interpolation at the edge pixels, which are never exactly pure
    // red or blue.
    return qRed(pixel) > 200 && qBlue(pixel) < 55;
}

bool bluish(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 55;
}

TEST(BackgroundDrawing, GradientsRunTheSameWayInBothKindsOfPainter)
{
    struct Case {
        std::string name;
        double angle;
        QPoint start;
        QPoint end;
    };
    // On the 80×40 image the start pixel must be red and the end pixel blue: angle 0 runs left to
    // right, 90 runs top to bottom and 180 runs right to left.
    const std::vector<Case> cases = {
        { "angle_0_left_to_right", 0, { 0, 20 }, { 79, 20 } },
        { "angle_90_top_to_bottom", 90, { 40, 0 }, { 40, 39 } },
        { "angle_180_right_to_left", 180, { 79, 20 }, { 0, 20 } },
    };
    for (const auto& c : cases) {
        for (const bool upward : { false, true }) {
            SCOPED_TRACE(c.name + (upward ? " upward painter" : " plain painter"));
            const QImage image = drawn(linear(c.angle), 80, 40, upward);
            EXPECT_TRUE(reddish(image.pixel(c.start))) << std::hex << image.pixel(c.start);
            EXPECT_TRUE(bluish(image.pixel(c.end))) << std::hex << image.pixel(c.end);
        }
    }
    // 33 degrees lies off every axis, and the two painters must give images that are equal pixel
    // for pixel, not just alike at two points.
    EXPECT_EQ(drawn(linear(33), 64, 48, false), drawn(linear(33), 64, 48, true));
}

TEST(BackgroundDrawing, RadialCentreAndMeshesAreUpright)
{
    GradientFill radial = linear(0);
    radial.kind = GradientFill::Kind::radial;
    // The centre is in unit coordinates, so on 80×80 it lands at pixel (20, 20), the red start;
    // the far corner (79, 79) must reach the blue end in both painters.
    radial.center = { 0.25, 0.25 };
    for (const bool upward : { false, true }) {
        SCOPED_TRACE(upward);
        const QImage image = drawn(radial, 80, 80, upward);
        EXPECT_TRUE(reddish(image.pixel(20, 20)));
        EXPECT_TRUE(bluish(image.pixel(79, 79)));
    }

    GradientFill mesh;
    mesh.kind = GradientFill::Kind::mesh;
    // The colour function gives red where mesh y is below 0.5, so row 1 being red in both painters
    // shows mesh y 0 is drawn at the top.
    mesh.mesh = GradientMesh::even(1, [](Point p) { return p.y < 0.5 ? RGBA { 1, 0, 0, 1 } : RGBA { 0, 0, 1, 1 }; });
    for (const bool upward : { false, true }) {
        SCOPED_TRACE(upward);
        const QImage image = drawn(mesh, 60, 60, upward);
        EXPECT_TRUE(reddish(image.pixel(30, 1)));
        EXPECT_TRUE(bluish(image.pixel(30, 58)));
    }
}

TEST(BackgroundDrawing, AMeshFillWithoutMeshIsSeededFromItsStops)
{
    GradientFill unseeded = linear(45);
    unseeded.kind = GradientFill::Kind::mesh;
    GradientFill seeded = unseeded;
    // Equality with an explicit meshSeed(2) shows that drawing a mesh fill with no mesh seeds one
    // from its stops in the same way.
    seeded.mesh = unseeded.meshSeed(2);
    EXPECT_EQ(drawn(unseeded, 50, 30), drawn(seeded, 50, 30));
}

TEST(BackgroundDrawing, GradientsWithoutStopsDrawNothing)
{
    // A default GradientFill has no stops, and both kinds must leave the image fully transparent.
    for (const auto kind : { GradientFill::Kind::linear, GradientFill::Kind::radial }) {
        GradientFill empty;
        empty.kind = kind;
        const QImage image = drawn(empty, 10, 10);
        QImage clear(10, 10, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        EXPECT_EQ(image, clear);
    }
}

TEST(BackgroundDrawing, MeshRasterSizeIsCapped)
{
    // The longer side is capped at 384 with the aspect kept (1000×500 gives 384×192), tiny sizes
    // grow to 2×2, and sizes under the cap pass unchanged.
    EXPECT_EQ(BackgroundDrawing::meshRasterSize(1000, 500), QSize(384, 192));
    EXPECT_EQ(BackgroundDrawing::meshRasterSize(1, 1), QSize(2, 2));
    EXPECT_EQ(BackgroundDrawing::meshRasterSize(100, 50), QSize(100, 50));
}

// Any fill drawn over a transparent width × height image.
QImage drawnFill(const BackgroundFill& fill, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    BackgroundDrawing::draw(fill, {}, QRectF(0, 0, width, height), painter);
    return image;
}

// Switches the process's shader renderer off for one test, as on a machine that can't draw them.
class ShadersOff {
public:
    // The renderer is shared by the whole process; the destructor always sets it back to enabled,
    // whatever its state was before.
    ShadersOff() { ShaderRenderer::shared().setEnabled(false); }
    ~ShadersOff() { ShaderRenderer::shared().setEnabled(true); }
};

TEST(BackgroundDrawing, FillsFallBackWhereTheyCantBeDrawn)
{
    const ShadersOff off;
    const auto render = [](const BackgroundFill& fill) { return drawnFill(fill, 40, 20); };
    const auto gradientImage = [&](const GradientFill& fill) { return render(BackgroundFill::gradient(fill)); };

    // An image whose file cannot be loaded draws the first built-in gradient instead.
    EXPECT_EQ(render(BackgroundFill::image(BackgroundImage::file("gone.png"))),
        gradientImage(BuiltInGradients::all().front().fill));
    const ShaderBackground shader(ShaderBackground::Kind::aurora);
    // With shaders off, a shader fill draws its own fallback gradient.
    EXPECT_EQ(render(BackgroundFill::shader(shader)), gradientImage(shader.fallback()));
    QImage clear(40, 20, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_EQ(render(BackgroundFill::clear()), clear);
    const QImage solid = render(BackgroundFill::solid(RGBA { 0, 1, 0, 0.5 }));
    // Alpha 0.5 becomes 128 on the 0–255 scale; after unpremultiplying, green may be off by one
    // because of rounding in premultiplication.
    EXPECT_EQ(qAlpha(solid.pixel(5, 5)), 128);
    EXPECT_NEAR(qGreen(qUnpremultiply(solid.pixel(5, 5))), 255, 1);
}

TEST(BackgroundDrawing, ShadersDrawTheirPatternNotTheFallback)
{
    const auto render = [](const BackgroundFill& fill) { return drawnFill(fill, 60, 40); };
    for (const auto kind : ShaderBackground::allKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const ShaderBackground shader(kind);
        const QImage drawn = render(BackgroundFill::shader(shader));
        EXPECT_NE(drawn, render(BackgroundFill::gradient(shader.fallback())));
        // The still rendered at twice the size, scaled down into the rectangle.
        const auto still = ShaderImages::still(shader, 120, 80);
        ASSERT_TRUE(still);
        QImage expected(60, 40, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRectF(0, 0, 60, 40), *still);
        painter.end();
        EXPECT_EQ(drawn, expected);
        // Samples a sparse grid every 17 pixels across and 13 down to check that shaders cover the
        // rectangle opaquely.
        for (int y = 0; y < 40; y += 13)
            for (int x = 0; x < 60; x += 17)
                EXPECT_EQ(qAlpha(drawn.pixel(x, y)), 255);
    }
}

TEST(BackgroundDrawing, ShaderImagesShareTheRenderersPixels)
{
    const ShaderBackground shader(ShaderBackground::Kind::chrome);
    const auto still = ShaderImages::still(shader, 30, 20);
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), QSize(30, 20));
    const auto pixels = ShaderRenderer::shared().render(shader, 30, 20);
    ASSERT_TRUE(pixels);
    // The same address shows the image wraps the renderer's buffer rather than copying it; the
    // next check reads pixel (3, 4) at byte (4·30+3)·4 of that row-major four-byte layout.
    EXPECT_EQ(still->constBits(), pixels->pixels.data());
    EXPECT_EQ(qRed(still->pixel(3, 4)), pixels->pixels[(4 * 30 + 3) * 4]);

    // Above the cap the image comes back capped; the caller scales it.
    const auto capped = ShaderImages::frame(shader, 12288, 2, 1.5);
    ASSERT_TRUE(capped);
    // 12288×2 comes back as 6144×1, halved on both sides, with the aspect kept.
    EXPECT_EQ(capped->size(), QSize(6144, 1));
    // A zero width, or shaders switched off, gives no image from still or frame.
    EXPECT_FALSE(ShaderImages::still(shader, 0, 5));
    const ShadersOff off;
    EXPECT_FALSE(ShaderImages::still(shader, 30, 20));
    EXPECT_FALSE(ShaderImages::frame(shader, 30, 20, 0));
}

TEST(BackgroundDrawing, TextureAlpha)
{
    struct Case {
        BackgroundTexture::Kind kind;
        double amount;
        double alpha;
    };
    // The results fit an amount clamped to 0…1 and then scaled by kind: dots 0.5 gives 0.175,
    // grain 0.5 gives 0.315, grain 2 gives the same 0.63 as grain 1, and zero or negative amounts
    // give 0.
    const std::vector<Case> cases = {
        { BackgroundTexture::Kind::dots, 0, 0 },
        { BackgroundTexture::Kind::grain, -1, 0 },
        { BackgroundTexture::Kind::dots, 0.5, 0.175 },
        { BackgroundTexture::Kind::grain, 0.5, 0.315 },
        { BackgroundTexture::Kind::lines, 3, 0.35 },
        { BackgroundTexture::Kind::grain, 2, 0.63 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)) + " " + std::to_string(c.amount));
        EXPECT_NEAR(BackgroundDrawing::textureAlpha({ c.kind, c.amount }), c.alpha, 1e-12);
    }
}

TEST(BackgroundDrawing, NoiseIsAFixedPattern)
{
    const auto small = BackgroundDrawing::noiseImage(8, 1);
    ASSERT_TRUE(small);
    std::vector<int> bytes;
    for (int x = 0; x < 8; ++x)
        bytes.push_back(small->constScanLine(0)[x]);
    // The first row must hold these exact bytes on every run.
    EXPECT_EQ(bytes, (std::vector<int> { 220, 100, 123, 48, 44, 151, 154, 217 }));
    const auto large = BackgroundDrawing::noiseImage(64, 64);
    ASSERT_TRUE(large);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(large->constScanLine(0)[x], bytes[static_cast<std::size_t>(x)]);
    EXPECT_FALSE(BackgroundDrawing::noiseImage(0, 5));
}

TEST(BackgroundDrawing, PatternsBelowTwoPixelsAreNotDrawn)
{
    const auto pattern = [](BackgroundTexture::Kind kind, double scale) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        BackgroundDrawing::drawPattern(kind, QRectF(0, 0, 64, 64), painter, scale);
        painter.end();
        // Counts every pixel with any alpha at all.
        int lit = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                lit += qAlpha(image.pixel(x, y)) > 0;
        return lit;
    };
    // Dots at scale 0.1, and grain even at scale 2, must leave every pixel transparent.
    EXPECT_EQ(pattern(BackgroundTexture::Kind::dots, 0.1), 0);
    EXPECT_EQ(pattern(BackgroundTexture::Kind::grain, 2), 0);
    for (const auto kind :
        { BackgroundTexture::Kind::dots, BackgroundTexture::Kind::grid, BackgroundTexture::Kind::lines }) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        // At scale 1, dots, grid and lines must each light at least one pixel.
        EXPECT_GT(pattern(kind, 1), 0);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
