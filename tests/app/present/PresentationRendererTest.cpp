/*
 * Checks the renderer that composes a capture onto a presentation canvas: backdrop, optional
 * texture, shadow, rounded card, window or browser bar, then the screenshot. The pure number
 * helpers for shadow, corner radius and address pill are checked against worked values. Full
 * renders are checked by sampling pixels at points taken from PresentationLayout::compute, whose
 * canvas size the rendered image must match. The fixture resets the shared background caches and
 * the desktop picture before each test, because the wallpaper backdrop reads both through shared
 * singletons. Some tests also write PNGs to a temp folder for viewing.
 */
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/present/BackgroundDrawing.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/ShaderImages.h"
#include "core/background/BuiltInGradients.h"
#include "core/background/ShaderRenderer.h"
#include "core/presentation/CatalogPreset.h"
#include "core/presentation/PresentationPreset.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

namespace fs = std::filesystem;

// A solid capture of the given colour and scale, always with history id "ABC" so the tests can see
// it copied to the result.
Capture filled(int width, int height, QColor colour, double scale = 1)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return { image, scale, std::string("ABC") };
}

// A look with the given backdrop, padding, shadow amount and frame; every other field keeps its
// default.
Presentation look(Presentation::Backdrop backdrop, double padding = 50, double shadow = 0,
    Presentation::Frame frame = Presentation::Frame::none)
{
    Presentation presentation;
    presentation.backdrop = std::move(backdrop);
    presentation.padding = padding;
    presentation.shadow = shadow;
    presentation.frame = frame;
    return presentation;
}

const Presentation::Backdrop kBlue = Presentation::Backdrop::solid(RGBA { 0, 0, 1, 1 });
const Presentation::Backdrop kWhite = Presentation::Backdrop::solid(RGBA { 1, 1, 1, 1 });

// Largest difference over the four channels, so one channel that is off is enough to break a
// tolerance.
int distance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
        std::abs(qAlpha(a) - qAlpha(b)) });
}

bool near(QRgb actual, QColor expected, int tolerance = 3)
{
    return distance(actual, expected.rgba()) <= tolerance;
}

::testing::AssertionResult pixelIs(const QImage& image, int x, int y, QColor expected, int tolerance = 3)
{
    const QRgb actual = image.pixel(x, y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is #" << std::hex << actual
                                         << ", expected #" << expected.rgba();
}

class PresentationRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cached backgrounds, such as a loaded desktop picture, would otherwise carry over from an
        // earlier test.
        BackgroundImages::clearCaches();
        setDesktopPicture(std::nullopt);
    }
    static void setDesktopPicture(std::optional<QString> path)
    {
        // Replaces how the store asks for the desktop picture path and refreshes it at once; a
        // nullopt path means there is no desktop picture.
        BackgroundStore::shared().desktop().ask = [path] { return path; };
        BackgroundStore::shared().desktop().refresh();
    }
    static fs::path folder()
    {
        const fs::path path = fs::path(QDir::tempPath().toStdString()) / "presentation-renderer";
        // Created on every call, since tests write into it straight away.
        fs::create_directories(path);
        return path;
    }
};

TEST(PresentationRendererNumbers, ShadowGrowsWithItsAmountAndTheScale)
{
    struct Case {
        std::string name;
        double amount;
        double scale;
        std::optional<PresentationRenderer::Shadow> expected;
    };
    // The expected values follow offset = 14 × amount × scale, blur = 48 × amount × scale and
    // alpha = 0.2 + 0.35 × amount: amount 0.5 at scale 1 gives 7, 24 and 0.375. Amounts above 1
    // act as 1, and zero, negative or NaN amounts give no shadow.
    const std::vector<Case> cases = {
        { "none_at_zero", 0, 2, std::nullopt },
        { "none_below_zero", -1, 2, std::nullopt },
        { "none_for_not_a_number", std::numeric_limits<double>::quiet_NaN(), 2, std::nullopt },
        { "full_at_scale_2", 1, 2, PresentationRenderer::Shadow { 28, 96, 0.55 } },
        { "half_at_scale_1", 0.5, 1, PresentationRenderer::Shadow { 7, 24, 0.375 } },
        { "above_one_acts_as_one", 4, 1, PresentationRenderer::Shadow { 14, 48, 0.55 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shadow = PresentationRenderer::shadow(c.amount, c.scale);
        ASSERT_EQ(shadow.has_value(), c.expected.has_value());
        if (shadow) {
            EXPECT_DOUBLE_EQ(shadow->offset, c.expected->offset);
            EXPECT_DOUBLE_EQ(shadow->blur, c.expected->blur);
            EXPECT_DOUBLE_EQ(shadow->alpha, c.expected->alpha);
        }
    }
}

TEST(PresentationRendererNumbers, CornerRadiusIsLimitedByTheCard)
{
    Presentation presentation;
    presentation.padding = 10;
    presentation.cornerRadius = 1000;
    // A 300 by 200 card at scale 1 allows at most half its shorter side, 100, so a radius of 1000
    // is cut to 100.
    const auto layout = PresentationLayout::compute(300, 200, 1, presentation);
    EXPECT_DOUBLE_EQ(PresentationRenderer::cornerRadius(layout, presentation), 100);
    presentation.cornerRadius = 12;
    // At scale 2 the radius is in points, so 12 becomes 24 pixels, still under the limit.
    EXPECT_DOUBLE_EQ(
        PresentationRenderer::cornerRadius(PresentationLayout::compute(300, 200, 2, presentation), presentation), 24);
    presentation.cornerRadius = -5;
    // A negative radius gives square corners.
    EXPECT_DOUBLE_EQ(PresentationRenderer::cornerRadius(layout, presentation), 0);
}

TEST(PresentationRendererNumbers, AddressPillNeedsRoom)
{
    struct Case {
        std::string name;
        double width;
        double scale;
        std::optional<double> pillWidth;
    };
    // The pill is half the bar wide, at most 460 points, and exists only when wider than 80
    // points: 160 / 2 = 80 fails and 161 / 2 = 80.5 passes, while at scale 2 a 320 pixel bar gives
    // 160 pixels, just 80 points, and fails.
    const std::vector<Case> cases = {
        { "half_of_160_is_not_enough", 160, 1, std::nullopt },
        { "just_over", 161, 1, 80.5 },
        { "wide_cards_stop_at_460_points", 3000, 1, 460 },
        { "scaled", 3000, 2, 920 },
        { "narrow_at_scale_2", 320, 2, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The bar is 40 points high; the pill must be 24 points high and centred in it both ways.
        const QRectF bar(10, 20, c.width, 40 * c.scale);
        const auto pill = PresentationRenderer::addressPill(bar, c.scale);
        ASSERT_EQ(pill.has_value(), c.pillWidth.has_value());
        if (pill) {
            EXPECT_DOUBLE_EQ(pill->width(), *c.pillWidth);
            EXPECT_DOUBLE_EQ(pill->height(), 24 * c.scale);
            EXPECT_DOUBLE_EQ(pill->center().x(), bar.center().x());
            EXPECT_DOUBLE_EQ(pill->center().y(), bar.center().y());
        }
    }
}

TEST_F(PresentationRendererTest, CardSitsWhereTheLayoutPutsIt)
{
    struct Case {
        std::string name;
        double scale;
        double padding;
        std::optional<Presentation::Aspect> aspect;
    };
    // exact_size fixes the canvas at 400 by 300, while wide_shape fixes only the 16:9 ratio.
    const std::vector<Case> cases = {
        { "plain", 1, 50, std::nullopt },
        { "scale_2", 2, 20, std::nullopt },
        { "wide_shape", 1, 30, Presentation::Aspect { "16:9", 16, 9, std::nullopt, std::nullopt } },
        { "exact_size", 1, 30, Presentation::Aspect { "fixed", 4, 3, 400, 300 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Presentation presentation = look(kBlue, c.padding);
        presentation.aspect = c.aspect;
        presentation.cornerRadius = 10;
        const Capture capture = filled(200, 100, Qt::red, c.scale);
        const auto result = PresentationRenderer::render(capture, presentation);
        ASSERT_TRUE(result);
        const auto layout = PresentationLayout::compute(200, 100, c.scale, presentation);
        const QImage& image = result->image;
        EXPECT_EQ(image.width(), layout.canvasWidth);
        EXPECT_EQ(image.height(), layout.canvasHeight);
        EXPECT_DOUBLE_EQ(result->scale, layout.scale);
        EXPECT_EQ(result->historyID, capture.historyID);
        EXPECT_EQ(image.colorSpace(), QColorSpace(QColorSpace::SRgb));

        const QRectF card(layout.image.x, layout.image.y, layout.image.width, layout.image.height);
        const int cx = static_cast<int>(card.center().x());
        const int cy = static_cast<int>(card.center().y());
        EXPECT_TRUE(pixelIs(image, cx, cy, Qt::red));
        // Just inside each side of the card, away from the corners.
        EXPECT_TRUE(pixelIs(image, static_cast<int>(std::ceil(card.left())), cy, Qt::red, 40));
        EXPECT_TRUE(pixelIs(image, static_cast<int>(std::floor(card.right())) - 1, cy, Qt::red, 40));
        // Just outside, and in the rounded-off corner.
        EXPECT_TRUE(pixelIs(image, static_cast<int>(std::floor(card.left())) - 2, cy, Qt::blue));
        EXPECT_TRUE(pixelIs(image, static_cast<int>(std::ceil(card.right())) + 1, cy, Qt::blue));
        EXPECT_TRUE(pixelIs(image, cx, static_cast<int>(std::floor(card.top())) - 2, Qt::blue));
        // The card's own top-left point lies outside the radius-10 rounding, so it shows the
        // backdrop, within 60 for smoothing.
        EXPECT_TRUE(pixelIs(image, static_cast<int>(card.left()), static_cast<int>(card.top()), Qt::blue, 60));
        EXPECT_TRUE(pixelIs(image, 0, 0, Qt::blue));
    }
}

TEST_F(PresentationRendererTest, ShadowFallsOffBelowTheCard)
{
    const Capture capture = filled(200, 100, Qt::red);
    // Padding 100 leaves room below for the whole shadow, which at amount 1 and scale 1 has offset
    // 14 and blur 48.
    const auto result = PresentationRenderer::render(capture, look(kWhite, 100, 1));
    ASSERT_TRUE(result);
    const QImage& image = result->image;
    const auto layout = PresentationLayout::compute(200, 100, 1, look(kWhite, 100, 1));
    const int x = static_cast<int>(layout.window.x + layout.window.width / 2);
    const int bottom = static_cast<int>(layout.window.y + layout.window.height);
    int previous = -1;
    // Sampling every 8 rows from 2 to 82 below the card, the grey must never get darker further
    // away.
    for (int below = 2; below < 90; below += 8) {
        const int grey = qRed(image.pixel(x, bottom + below));
        EXPECT_GE(grey, previous) << below << " pixels below the card";
        previous = grey;
    }
    // Darkest just below; nearly gone 3 blurs away; the offset casts it down, not up.
    EXPECT_LT(qRed(image.pixel(x, bottom + 2)), 200);
    EXPECT_GT(qRed(image.pixel(x, bottom + 95)), 250);
    const int top = static_cast<int>(layout.window.y);
    EXPECT_GT(qRed(image.pixel(x, top - 2)), qRed(image.pixel(x, bottom + 2)));
    // Black at most 0.55 over white.
    EXPECT_GE(qRed(image.pixel(x, bottom + 1)), std::lround(255 * 0.45) - 3);
    // Equal red and blue show the shadow is neutral grey with no tint.
    EXPECT_EQ(qRed(image.pixel(x, bottom + 1)), qBlue(image.pixel(x, bottom + 1)));
}

TEST_F(PresentationRendererTest, TransparentScreenshotsShowTheWhiteCardOnlyWithAShadow)
{
    // At padding 20 the capture covers 20 to 120 across and 20 to 80 down, so (70, 50) lies inside
    // it.
    const Capture clear = filled(100, 60, Qt::transparent);
    const auto flat = PresentationRenderer::render(clear, look(kBlue, 20, 0));
    ASSERT_TRUE(flat);
    // With no shadow nothing is drawn under a transparent capture, so the blue backdrop shows
    // through.
    EXPECT_TRUE(pixelIs(flat->image, 70, 50, Qt::blue));
    const auto shadowed = PresentationRenderer::render(clear, look(kBlue, 20, 0.5));
    ASSERT_TRUE(shadowed);
    // With a shadow, a white card is laid under the capture.
    EXPECT_TRUE(pixelIs(shadowed->image, 70, 50, Qt::white));
}

TEST_F(PresentationRendererTest, TransparentBackdropStaysTransparentAndUntextured)
{
    Presentation presentation = look(Presentation::Backdrop::transparent(), 40, 0.8);
    for (const auto kind : BackgroundTexture::allKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        presentation.texture = { kind, 1 };
        // At padding 40 the 120 by 80 capture covers 40 to 160 across and 40 to 120 down, so (100,
        // 100) is inside it and row 126 is six rows below it.
        const auto result = PresentationRenderer::render(filled(120, 80, Qt::green), presentation);
        ASSERT_TRUE(result);
        EXPECT_EQ(qAlpha(result->image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(result->image.pixel(result->image.width() - 1, 3)), 0);
        EXPECT_EQ(qAlpha(result->image.pixel(100, 100)), 255); // the screenshot
        // The shadow itself is translucent black, never a texture.
        const QRgb below = result->image.pixel(100, 40 + 80 + 6);
        EXPECT_GT(qAlpha(below), 0);
        EXPECT_EQ(qRed(below), 0);
    }
}

TEST_F(PresentationRendererTest, EachFrameDrawsItsBar)
{
    struct Case {
        Presentation::Frame frame;
        QColor bar;
        std::optional<QColor> pill;
    };
    // Bar fill and, for the browser frames, the pill colour at the bar's centre; the window frame
    // has no pill, so its centre shows the bar fill.
    const std::vector<Case> cases = {
        { Presentation::Frame::window, QColor(0xE8, 0xE8, 0xE8), std::nullopt },
        { Presentation::Frame::browserLight, QColor(0xF2, 0xF2, 0xF7), QColor(Qt::white) },
        { Presentation::Frame::browserDark, QColor(0x2C, 0x2C, 0x2E), QColor(0x3A, 0x3A, 0x3C) },
    };
    for (const double scale : { 1.0, 2.0 }) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(rawValue(c.frame)) + " at scale " + std::to_string(scale));
            const Presentation presentation = look(kBlue, 30, 0, c.frame);
            const auto result
                = PresentationRenderer::render(filled(800 * scale, 300 * scale, Qt::red, scale), presentation);
            ASSERT_TRUE(result);
            const QImage& image = result->image;
            const auto layout = PresentationLayout::compute(800 * scale, 300 * scale, scale, presentation);
            const QRectF bar(layout.window.x, layout.window.y, layout.window.width, barHeight(c.frame) * scale);
            // The screenshot starts exactly where the bar ends.
            EXPECT_DOUBLE_EQ(layout.image.y, bar.bottom());
            const int midY = static_cast<int>(bar.center().y());
            // The bar is sampled 120 points from the left and 20 from the right, away from the
            // centre where a pill sits.
            EXPECT_TRUE(pixelIs(image, static_cast<int>(bar.left() + 120 * scale), midY, c.bar));
            EXPECT_TRUE(pixelIs(image, static_cast<int>(bar.right() - 20 * scale), midY, c.bar));
            // The separator along the bottom edge, then the screenshot right under the bar.
            const QColor separator = PresentationRenderer::barColours(c.frame).separator;
            EXPECT_TRUE(pixelIs(
                image, static_cast<int>(bar.right() - 20 * scale), static_cast<int>(bar.bottom()) - 1, separator));
            EXPECT_TRUE(
                pixelIs(image, static_cast<int>(bar.center().x()), static_cast<int>(bar.bottom()) + 1, Qt::red));
            const auto centres = PresentationRenderer::buttonCentres(bar, scale);
            // Each of the three buttons is checked at its centre against its own colour.
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_TRUE(pixelIs(image, static_cast<int>(centres[i].x()), static_cast<int>(centres[i].y()),
                    PresentationRenderer::buttonColours()[i]));
            const QRgb middle = image.pixel(static_cast<int>(bar.center().x()), midY);
            if (c.pill)
                EXPECT_TRUE(near(middle, *c.pill)) << std::hex << middle;
            else
                EXPECT_TRUE(near(middle, c.bar)) << std::hex << middle;
        }
    }
}

TEST_F(PresentationRendererTest, AddressTextIsCentredOrCutInsideThePill)
{
    // Renders a 1000 by 200 capture with a light browser bar and the given address, and returns
    // the image with the pill rectangle for a 40 point bar.
    const auto barOf = [](const std::string& url) {
        Presentation presentation = look(kBlue, 20, 0, Presentation::Frame::browserLight);
        presentation.urlText = url;
        const auto result = PresentationRenderer::render(filled(1000, 200, Qt::red), presentation);
        const auto layout = PresentationLayout::compute(1000, 200, 1, presentation);
        const QRectF bar(layout.window.x, layout.window.y, layout.window.width, 40);
        return std::make_pair(result->image, *PresentationRenderer::addressPill(bar, 1));
    };
    // Columns inside the pill holding ink darker than the pill.
    const auto inked = [](const QImage& image, const QRectF& pill) {
        std::vector<int> columns;
        // The scan starts 8 columns inside each end and 3 rows inside top and bottom, and a column
        // counts once, at its first dark pixel.
        for (int x = static_cast<int>(pill.left()) + 8; x < static_cast<int>(pill.right()) - 8; ++x)
            for (int y = static_cast<int>(pill.top()) + 3; y < static_cast<int>(pill.bottom()) - 3; ++y)
                if (qRed(image.pixel(x, y)) < 200) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    {
        // An empty address draws no text.
        const auto [image, pill] = barOf("");
        EXPECT_TRUE(inked(image, pill).empty());
    }
    {
        const auto [image, pill] = barOf("example.org");
        const auto columns = inked(image, pill);
        ASSERT_FALSE(columns.empty());
        const double middle = (columns.front() + columns.back()) / 2.0;
        // The middle of the ink lies within 4 pixels of the pill's centre.
        EXPECT_NEAR(middle, pill.center().x(), 4);
    }
    {
        // 400 'w' characters cannot fit: the ink must stay 9 pixels inside each end yet span all
        // but 40 pixels of the pill, so the text fills the pill up to where it is cut.
        const auto [image, pill] = barOf(std::string(400, 'w'));
        const auto columns = inked(image, pill);
        ASSERT_FALSE(columns.empty());
        EXPECT_GE(columns.front(), pill.left() + 9);
        EXPECT_LE(columns.back(), pill.right() - 9);
        EXPECT_GT(columns.back() - columns.front(), pill.width() - 40);
    }
}

TEST_F(PresentationRendererTest, EachBackdropKindDrawsWhatItShould)
{
    // A picture file for the desktop: left half red, right half green.
    const QString desk = QString::fromStdString((folder() / "desk.png").string());
    {
        // With a red left half and a green right half, which colour lands at each side shows
        // whether the picture covers the canvas.
        QImage picture(64, 32, QImage::Format_RGB32);
        QPainter painter(&picture);
        painter.fillRect(0, 0, 32, 32, Qt::red);
        painter.fillRect(32, 0, 32, 32, Qt::green);
        painter.end();
        ASSERT_TRUE(picture.save(desk, "PNG"));
    }
    const Capture capture = filled(100, 100, Qt::black);
    // Renders the 100 by 100 capture at padding 50 onto a 200 by 200 canvas and reads one pixel,
    // or 0 if the render failed.
    const auto corner = [&](const Presentation::Backdrop& backdrop, int x = 2, int y = 2) {
        const auto result = PresentationRenderer::render(capture, look(backdrop, 50));
        EXPECT_TRUE(result);
        return result ? result->image.pixel(x, y) : QRgb(0);
    };
    const auto gradientAlone = [](const GradientFill& fill, int x, int y) {
        // Draws the gradient alone on a 200 by 200 canvas to give the expected backdrop pixel.
        QImage alone(200, 200, QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        QPainter painter(&alone);
        BackgroundDrawing::drawGradient(fill, QRectF(0, 0, 200, 200), painter, true);
        painter.end();
        return alone.pixel(x, y);
    };

    // The colour 1, 0.5, 0 becomes 255, 128, 0 within the default tolerance.
    EXPECT_TRUE(near(corner(Presentation::Backdrop::solid(RGBA { 1, 0.5, 0, 1 })), QColor(255, 128, 0)));
    EXPECT_EQ(qAlpha(corner(Presentation::Backdrop::transparent())), 0);
    // Alpha 0.5 becomes 128.
    EXPECT_EQ(qAlpha(corner(Presentation::Backdrop::solid(RGBA { 0, 1, 0, 0.5 }))), 128);

    // Two built-in gradients, each compared at three corners against the same gradient drawn
    // alone.
    for (const int index : { 0, 3 }) {
        SCOPED_TRACE("gradient " + std::to_string(index));
        const GradientFill& fill = BuiltInGradients::at(index).fill;
        for (const QPoint at : { QPoint(2, 2), QPoint(197, 197), QPoint(197, 2) })
            EXPECT_LE(distance(corner(Presentation::Backdrop::gradient(index), at.x(), at.y()),
                          gradientAlone(fill, at.x(), at.y())),
                2);
    }
    // A custom background that is gone draws the first built-in gradient.
    EXPECT_LE(
        distance(corner(Presentation::Backdrop::custom("gone")), gradientAlone(BuiltInGradients::at(0).fill, 2, 2)), 2);

    // The desktop picture covers the canvas; without one, the first built-in gradient.
    setDesktopPicture(desk);
    // On row 100, column 2 falls on the picture's left half and column 197 on its right half.
    EXPECT_TRUE(near(corner(Presentation::Backdrop::wallpaper(), 2, 100), Qt::red, 8));
    EXPECT_TRUE(near(corner(Presentation::Backdrop::wallpaper(), 197, 100), Qt::green, 8));
    setDesktopPicture(std::nullopt);
    // Clearing the cache drops the loaded picture, so the fallback is what gets drawn.
    BackgroundImages::clearCaches();
    EXPECT_LE(
        distance(corner(Presentation::Backdrop::wallpaper()), gradientAlone(BuiltInGradients::at(0).fill, 2, 2)), 2);

    // Abstract backgrounds are opaque pictures of their own.
    const QRgb abstract = corner(Presentation::Backdrop::abstract(0), 20, 20);
    EXPECT_EQ(qAlpha(abstract), 255);

    // Shaders draw their still at the canvas size, or their fallback when switched off.
    for (const auto kind : ShaderBackground::allKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const ShaderBackground shader(kind);
        const auto still = ShaderImages::still(shader.clamped(), 200, 200);
        ASSERT_TRUE(still);
        // The expected pixel's alpha is forced to 255, so only the still's colour channels are
        // compared with the canvas.
        for (const QPoint at : { QPoint(3, 3), QPoint(150, 20), QPoint(20, 190) })
            EXPECT_LE(distance(corner(Presentation::Backdrop::shader(shader), at.x(), at.y()),
                          still->pixel(at.x(), at.y()) | 0xFF000000u),
                2);
        // With the shared renderer switched off the shader must draw its fallback gradient; it is
        // switched back on before the next kind.
        ShaderRenderer::shared().setEnabled(false);
        EXPECT_LE(
            distance(corner(Presentation::Backdrop::shader(shader), 3, 3), gradientAlone(shader.fallback(), 3, 3)), 2);
        ShaderRenderer::shared().setEnabled(true);
    }
}

TEST_F(PresentationRendererTest, TextureChangesPixelsByABoundedAmount)
{
    const Capture capture = filled(100, 100, Qt::black);
    // Not mid grey: white marks in difference mode leave mid grey almost as it was.
    const auto kDark = Presentation::Backdrop::solid({ 0.15, 0.3, 0.45, 1 });
    // With padding 60 the first 60 rows hold only backdrop, and those are the rows the loop below
    // compares.
    const auto plainResult = PresentationRenderer::render(capture, look(kDark, 60));
    ASSERT_TRUE(plainResult);
    const QImage plain = plainResult->image;
    for (const auto kind : { BackgroundTexture::Kind::grain, BackgroundTexture::Kind::dots,
             BackgroundTexture::Kind::grid, BackgroundTexture::Kind::lines }) {
        // Amounts up to 5 are tried; the bound for each is whatever textureAlpha gives.
        for (const double amount : { 0.3, 1.0, 5.0 }) {
            SCOPED_TRACE(std::string(rawValue(kind)) + " " + std::to_string(amount));
            Presentation presentation = look(kDark, 60);
            presentation.texture = { kind, amount };
            const auto result = PresentationRenderer::render(capture, presentation);
            ASSERT_TRUE(result);
            const double alpha = BackgroundDrawing::textureAlpha(presentation.texture);
            int changed = 0;
            int largest = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < plain.width(); ++x) {
                    const int d = distance(result->image.pixel(x, y), plain.pixel(x, y));
                    largest = std::max(largest, d);
                    changed += d > 0;
                }
            EXPECT_GT(changed, 0);
            // No mark moves a pixel further than the overlay's opacity allows.
            EXPECT_LE(largest, std::lround(255 * alpha) + 2);
            // The screenshot is never textured.
            EXPECT_TRUE(pixelIs(result->image, 110, 110, Qt::black, 0));
        }
    }
    Presentation none = look(kDark, 60);
    none.texture = { BackgroundTexture::Kind::grain, 0 };
    // Amount 0 must leave the image identical to the plain one.
    EXPECT_EQ(PresentationRenderer::render(capture, none)->image, plain);
}

// The per-pixel textures against the same textures painted as shapes: over an opaque gradient
// with a half-transparent band, at whole and fractional scales, on canvases of odd sizes.
TEST(PresentationRendererTexture, WorkedOutPixelsMatchThePaintedShapes)
{
    // 301 by 187 gives an odd-sized canvas; the band on rows 150 to 169 is written in Source mode,
    // so its alpha of 128 replaces the gradient instead of blending with it.
    QImage ground(301, 187, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&ground);
        QLinearGradient gradient(0, 0, 301, 187);
        gradient.setColorAt(0, QColor(20, 30, 200));
        gradient.setColorAt(0.5, QColor(250, 240, 230));
        gradient.setColorAt(1, QColor(200, 40, 10));
        painter.fillRect(ground.rect(), gradient);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(0, 150, 301, 20, QColor(90, 160, 60, 128));
    }
    for (const BackgroundTexture::Kind kind : BackgroundTexture::allKinds) {
        // Whole, fractional and below-one scales.
        for (const double scale : { 1.0, 2.0, 0.703125, 1.37, 0.4 }) {
            for (const double amount : { 0.4, 1.0 }) {
                SCOPED_TRACE(
                    std::string(rawValue(kind)) + " at " + std::to_string(scale) + " amount " + std::to_string(amount));
                const BackgroundTexture texture { kind, amount };
                QImage fast = ground.copy();
                QImage shapes = ground.copy();
                {
                    QPainter painter(&fast);
                    PresentationRenderer::drawTexture(texture, QRectF(fast.rect()), scale, painter);
                }
                {
                    QPainter painter(&shapes);
                    PresentationRenderer::drawTexture(
                        texture, QRectF(shapes.rect()), scale, painter, PresentationRenderer::TextureDrawing::shapes);
                }
                int worst = 0;
                long long total = 0;
                QPoint at;
                for (int y = 0; y < fast.height(); ++y)
                    for (int x = 0; x < fast.width(); ++x) {
                        const int d = distance(fast.pixel(x, y), shapes.pixel(x, y));
                        total += d;
                        if (d > worst) {
                            worst = d;
                            at = QPoint(x, y);
                        }
                    }
                // At most 4 in any channel at any pixel, and less than 1 on average over the whole
                // canvas.
                EXPECT_LE(worst, 4) << "at (" << at.x() << ", " << at.y() << ")";
                EXPECT_LT(static_cast<double>(total) / (fast.width() * fast.height()), 1.0);
                // Every kind except none must change the ground somewhere.
                if (kind != BackgroundTexture::Kind::none) {
                    EXPECT_NE(fast, ground) << "the texture shows";
                }
            }
        }
    }
}

TEST_F(PresentationRendererTest, GrainSquaresGrowWithTheScale)
{
    struct Case {
        double scale;
        int tile;
    };
    // Grain tiles are 1 pixel up to scale 2 and 2 pixels at scales 3 and 4.
    for (const Case c : { Case { 1, 1 }, Case { 2, 1 }, Case { 3, 2 }, Case { 4, 2 } }) {
        SCOPED_TRACE(c.scale);
        Presentation presentation = look(Presentation::Backdrop::solid({ 0.5, 0.5, 0.5, 1 }), 40);
        presentation.texture = { BackgroundTexture::Kind::grain, 1 };
        // A 20 point capture at padding 40 leaves the top 40 points as backdrop, so the 60 by 30
        // pixel area scanned below holds only texture.
        const auto result
            = PresentationRenderer::render(filled(20 * c.scale, 20 * c.scale, Qt::black, c.scale), presentation);
        ASSERT_TRUE(result);
        const QImage& image = result->image;
        // Within a tile every pixel is the same; neighbouring tiles differ somewhere.
        int sameAcross = 0;
        int pairs = 0;
        for (int y = 0; y + c.tile < 30; y += c.tile)
            for (int x = 0; x + 2 * c.tile <= 60; x += c.tile) {
                for (int dy = 0; dy < c.tile; ++dy)
                    for (int dx = 0; dx < c.tile; ++dx)
                        EXPECT_EQ(image.pixel(x + dx, y + dy), image.pixel(x, y));
                // Counts horizontal neighbour tiles that match; grain must make fewer than half of
                // them equal.
                sameAcross += image.pixel(x, y) == image.pixel(x + c.tile, y);
                ++pairs;
            }
        EXPECT_LT(sameAcross, pairs / 2);
    }
}

TEST_F(PresentationRendererTest, CatalogLooksComposeAsTheirLayoutSays)
{
    // Finds a catalog look by name; if it is missing it reports a failure and returns a default
    // look so the other cases still run.
    const auto named = [](const std::string& name) {
        for (const auto& entry : PresentationPreset::catalog())
            if (entry.preset.name == name)
                return entry.preset.presentation;
        ADD_FAILURE() << "no look named " << name;
        return Presentation {};
    };
    struct Case {
        std::string name;
        double ratio;
        std::optional<QColor> backdropAtCorner;
    };
    const std::vector<Case> cases = {
        { "Gallery wall", 16.0 / 9, QColor(0xFA, 0xFA, 0xF7) },
        { "Slate", 16.0 / 9, std::nullopt },
        { "Midnight", 16.0 / 9, std::nullopt },
        { "Liquid metal", 1, std::nullopt },
        { "Tropic", 1, std::nullopt },
    };
    const Capture capture = filled(900, 500, QColor(20, 160, 90), 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Presentation presentation = named(c.name);
        const auto result = PresentationRenderer::render(capture, presentation);
        ASSERT_TRUE(result);
        const auto layout = PresentationLayout::compute(900, 500, 2, presentation);
        const QImage& image = result->image;
        ASSERT_EQ(image.width(), layout.canvasWidth);
        ASSERT_EQ(image.height(), layout.canvasHeight);
        // Each look fixes the canvas ratio, 16:9 or square, whatever the capture's shape.
        EXPECT_NEAR(static_cast<double>(image.width()) / image.height(), c.ratio, 0.01);
        EXPECT_TRUE(pixelIs(image, static_cast<int>(layout.image.x + layout.image.width / 2),
            static_cast<int>(layout.image.y + layout.image.height / 2), QColor(20, 160, 90)));
        if (presentation.frame != Presentation::Frame::none) {
            // 30 pixels in from the window's right and 10 down falls in the bar's right end, which
            // must show the bar fill.
            EXPECT_TRUE(pixelIs(image, static_cast<int>(layout.window.x + layout.window.width - 30),
                static_cast<int>(layout.window.y + 10), PresentationRenderer::barColours(presentation.frame).fill));
        }
        EXPECT_EQ(qAlpha(image.pixel(1, 1)), 255);
        if (c.backdropAtCorner) { // within what the grain may move it
            EXPECT_TRUE(pixelIs(image, 1, 1, *c.backdropAtCorner,
                std::lround(255 * BackgroundDrawing::textureAlpha(presentation.texture))));
        }
    }
}

TEST_F(PresentationRendererTest, SmoothEdgesShowNeitherBackgroundNorWhiteBetweenParts)
{
    // A fixed output size makes every edge fractional.
    Presentation presentation
        = look(Presentation::Backdrop::solid({ 0, 1, 0, 1 }), 40, 0.7, Presentation::Frame::browserDark);
    // 1601 by 1203 does not divide evenly, and the asserts below check that the image's top and
    // left edges fall between pixels.
    presentation.aspect = Presentation::Aspect { "fixed", 4, 3, 1601, 1203 };
    const auto result = PresentationRenderer::render(filled(1003, 707, Qt::red), presentation);
    ASSERT_TRUE(result);
    const auto layout = PresentationLayout::compute(1003, 707, 1, presentation);
    ASSERT_NE(layout.image.y, std::floor(layout.image.y));
    ASSERT_NE(layout.image.x, std::floor(layout.image.x));
    const QImage& image = result->image;
    const int middleX = static_cast<int>(layout.image.x + layout.image.width / 2);
    // This row is shared by the bar and the screenshot.
    const int seam = static_cast<int>(std::floor(layout.image.y));
    // Between bar and screenshot: only the separator and red (green at most 28), nothing from behind.
    EXPECT_LE(qGreen(image.pixel(middleX, seam)), 30) << std::hex << image.pixel(middleX, seam);
    // Along the card's left edge: red over green, without a white card lightening it.
    const int edge = static_cast<int>(std::floor(layout.image.x));
    const int middleY = static_cast<int>(layout.image.y + layout.image.height / 2);
    EXPECT_LE(qBlue(image.pixel(edge, middleY)), 3) << std::hex << image.pixel(edge, middleY);
}

TEST_F(PresentationRendererTest, UnusableSizesAreRefusedOrMadeSafe)
{
    // A tiny capture still gets its whole look.
    Presentation square = look(kBlue, 3);
    square.cornerRadius = 0;
    // 1 pixel plus padding 3 on each side gives 7 by 7.
    const auto tiny = PresentationRenderer::render(filled(1, 1, Qt::red), square);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->image.size(), QSize(7, 7));
    EXPECT_TRUE(pixelIs(tiny->image, 3, 3, Qt::red));

    // Scales nobody checked count as 1.
    for (const double scale : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN() }) {
        // 10 pixels plus 5 on each side gives 20, just as at scale 1.
        const auto result = PresentationRenderer::render(filled(10, 10, Qt::red, scale), look(kBlue, 5));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->image.size(), QSize(20, 20));
        EXPECT_EQ(result->scale, 1);
    }
    // A canvas beyond the bounds is refused, not allocated.
    EXPECT_FALSE(PresentationRenderer::render(filled(20000, 1, Qt::red, 20), look(kBlue, 1000)));
    // An empty capture is refused as well.
    EXPECT_FALSE(PresentationRenderer::render({}, look(kBlue)));
    PresentationLayout huge;
    // A billion pixels a side is refused by backdrop itself, not only by render.
    huge.canvasWidth = 1e9;
    huge.canvasHeight = 1e9;
    EXPECT_FALSE(PresentationRenderer::backdrop(huge, look(kBlue)));
    PresentationLayout broken;
    // A NaN side is refused too.
    broken.canvasWidth = std::numeric_limits<double>::quiet_NaN();
    broken.canvasHeight = 10;
    EXPECT_FALSE(PresentationRenderer::backdrop(broken, look(kBlue)));
    // A layout with a card of nonsense draws the background alone.
    PresentationLayout nonsense = PresentationLayout::compute(10, 10, 1, look(kBlue, 5));
    // An infinite card and a huge scale must still leave a drawn backdrop, even with a shadow
    // requested.
    nonsense.window.width = std::numeric_limits<double>::infinity();
    nonsense.scale = 1e12;
    const auto background = PresentationRenderer::backdrop(nonsense, look(kBlue, 5, 1));
    ASSERT_TRUE(background);
    EXPECT_TRUE(pixelIs(*background, 10, 10, Qt::blue));
}

TEST_F(PresentationRendererTest, BackdropHasTheCardAndBarButNoScreenshot)
{
    const Presentation presentation = look(kBlue, 40, 0.6, Presentation::Frame::browserDark);
    // The 600 by 300 capture at padding 40 and scale 1, under a dark browser bar.
    const auto layout = PresentationLayout::compute(600, 300, 1, presentation);
    const auto backdrop = PresentationRenderer::backdrop(layout, presentation);
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->size(), QSize(static_cast<int>(layout.canvasWidth), static_cast<int>(layout.canvasHeight)));
    EXPECT_TRUE(pixelIs(*backdrop, 2, 2, Qt::blue));
    // 100 across and 20 down from the window's corner falls in the dark bar's fill.
    EXPECT_TRUE(pixelIs(*backdrop, static_cast<int>(layout.window.x + 100), static_cast<int>(layout.window.y + 20),
        QColor(0x2C, 0x2C, 0x2E)));
    EXPECT_TRUE(
        pixelIs(*backdrop, static_cast<int>(layout.image.x + 300), static_cast<int>(layout.image.y + 150), Qt::white));

    // What render makes is that backdrop with the screenshot in the image rectangle.
    const auto full = PresentationRenderer::render(filled(600, 300, Qt::red), presentation);
    ASSERT_TRUE(full);
    const QRectF card(layout.window.x, layout.window.y, layout.window.width, layout.window.height);
    const double radius = PresentationRenderer::cornerRadius(layout, presentation);
    QPainterPath outer;
    // A band 2 pixels either side of the card's rounded outline is left out of the comparison.
    outer.addRoundedRect(card.adjusted(-2, -2, 2, 2), radius + 2, radius + 2);
    QPainterPath inner;
    inner.addRoundedRect(card.adjusted(2, 2, -2, -2), radius - 2, radius - 2);
    int differing = 0;
    // Every third pixel is sampled and tested at its centre against the paths.
    for (int y = 0; y < backdrop->height(); y += 3)
        for (int x = 0; x < backdrop->width(); x += 3) {
            const QPointF centre(x + 0.5, y + 0.5);
            // The card's smoothed rim differs: no white card is laid under an opaque screenshot.
            const bool onRim = outer.contains(centre) && !inner.contains(centre);
            const bool inImage = layout.image.contains({ centre.x(), centre.y() });
            if (!inImage && !onRim && distance(full->image.pixel(x, y), backdrop->pixel(x, y)) > 1)
                ++differing;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(PresentationRendererTest, ScreenshotsInOtherColourSpacesAreBroughtIntoSrgb)
{
    // The red is tagged as Display P3, so a match in the result shows it was converted, not just
    // relabelled.
    Capture capture = filled(40, 40, QColor(200, 30, 30));
    capture.image.setColorSpace(QColorSpace::DisplayP3);
    const auto result = PresentationRenderer::render(capture, look(kBlue, 10));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->image.colorSpace(), QColorSpace(QColorSpace::SRgb));
    const QRgb centre = result->image.pixel(30, 30);
    // Display P3's red is more saturated than sRGB's: the red channel rises.
    EXPECT_GT(qRed(centre), 200);
    EXPECT_NE(centre, QColor(200, 30, 30).rgba());
}

TEST_F(PresentationRendererTest, GalleryOfEveryFrameAndBackdrop)
{
    // Writes one PNG for every frame and backdrop pair, each with a texture taken in turn from all
    // kinds, and counts the files that exist afterwards.
    const fs::path gallery = folder() / "gallery";
    fs::create_directories(gallery);
    setDesktopPicture(std::nullopt);
    QImage screenshot(640, 400, QImage::Format_ARGB32_Premultiplied);
    {
        // A simple page: a sidebar, a blue header and grey lines that get shorter.
        screenshot.fill(QColor(250, 250, 252));
        QPainter painter(&screenshot);
        painter.fillRect(0, 0, 160, 400, QColor(230, 232, 240));
        painter.fillRect(190, 40, 400, 40, QColor(60, 120, 220));
        for (int i = 0; i < 6; ++i)
            painter.fillRect(190, 110 + 40 * i, 300 - 30 * i, 14, QColor(180, 180, 190));
    }
    const std::vector<std::pair<std::string, Presentation::Backdrop>> backdrops = {
        { "gradient", Presentation::Backdrop::gradient(2) },
        { "mesh", Presentation::Backdrop::gradient(static_cast<std::int64_t>(BuiltInGradients::all().size()) - 1) },
        { "solid", Presentation::Backdrop::solid({ 0.15, 0.2, 0.3, 1 }) },
        { "transparent", Presentation::Backdrop::transparent() },
        { "abstract", Presentation::Backdrop::abstract(1) },
        { "wallpaper", Presentation::Backdrop::wallpaper() },
        { "flow", Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::flow)) },
        { "aurora", Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::aurora)) },
        { "chrome", Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::chrome)) },
        { "halftone", Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::halftone)) },
    };
    int written = 0;
    for (const auto frame : kAllPresentationFrames) {
        for (std::size_t i = 0; i < backdrops.size(); ++i) {
            Presentation presentation = look(backdrops[i].second, 48, 0.6, frame);
            presentation.cornerRadius = 12;
            presentation.urlText = "zorvik.example/present";
            presentation.texture = { BackgroundTexture::allKinds[i % BackgroundTexture::allKinds.size()], 0.6 };
            const auto result = PresentationRenderer::render({ screenshot, 2, std::nullopt }, presentation);
            ASSERT_TRUE(result);
            const fs::path file = gallery / (std::string(rawValue(frame)) + "-" + backdrops[i].first + ".png");
            EXPECT_TRUE(result->image.save(QString::fromStdString(file.string()), "PNG"));
            written += fs::is_regular_file(file);
        }
    }
    EXPECT_EQ(written, static_cast<int>(std::size(kAllPresentationFrames) * backdrops.size()));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
