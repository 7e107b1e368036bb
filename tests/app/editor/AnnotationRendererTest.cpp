#include "ZorvApp/editor/AnnotationRenderer.h"

#include "RenderProbes.h"
#include "ZorvApp/base/QtBridge.h"
#include "core/annotation/CanvasLimits.h"
#include "core/image/Redaction.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::colourNear;
using test::countNear;
using test::mark;
using test::plainImage;

const QColor grey(100, 100, 100);
const QColor red(255, 0, 0);
const QColor white(255, 255, 255);
const QColor darkLabel(28, 28, 30);

QImage render(const std::vector<Annotation>& marks, const QImage& base = plainImage(400, 300),
    std::optional<Rect> canvas = std::nullopt, std::optional<RGBA> background = std::nullopt)
{
    AnnotationRenderer renderer;
    const Rect area
        = canvas.value_or(Rect { 0, 0, static_cast<double>(base.width()), static_cast<double>(base.height()) });
    std::optional<QImage> out = renderer.flatten(base, marks, area, background);
    EXPECT_TRUE(out.has_value());
    return out.value_or(QImage());
}

double lineHeight(double pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(std::lround(pixels)));
    font.setWeight(QFont::DemiBold);
    return QFontMetricsF(font).height();
}

// Columns by colour: red on the left, green to the right, a blue ramp downwards.
QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(x % 256, (x * 7) % 256, (y * 3) % 256));
    return image;
}

TEST(AnnotationRenderer, StrokesHaveTheirWidthAndColourAtScaleOneAndTwo)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const double w = 3 * scale;
        const QImage out = render({
            mark(AnnotationKind::line, { 50, 100 }, { 350, 100 }, { 1, 0, 0, 1 }, w),
            mark(AnnotationKind::rectangle, { 60, 150 }, { 200, 250 }, { 1, 0, 0, 1 }, w),
            mark(AnnotationKind::ellipse, { 220, 150 }, { 380, 250 }, { 1, 0, 0, 1 }, w),
        });
        EXPECT_TRUE(colourNear(out, 200, 100 + w / 2 - 1.5, red));
        EXPECT_TRUE(colourNear(out, 200, 100 - w / 2 + 0.5, red));
        EXPECT_TRUE(colourNear(out, 200, 100 + w / 2 + 1, grey));
        EXPECT_TRUE(colourNear(out, 200, 100 - w / 2 - 2, grey));
        // Rectangle: stroked on its edges, hollow inside.
        EXPECT_TRUE(colourNear(out, 130, 150 + w / 2 - 1.5, red));
        EXPECT_TRUE(colourNear(out, 130, 150 + w / 2 + 1, grey));
        EXPECT_TRUE(colourNear(out, 60 + w / 2 - 1.5, 200, red));
        EXPECT_TRUE(colourNear(out, 130, 200, grey));
        // Oval: on its leftmost and lowest points, not in the box's corner.
        EXPECT_TRUE(colourNear(out, 220, 200, red));
        EXPECT_TRUE(colourNear(out, 300, 249, red));
        EXPECT_TRUE(colourNear(out, 224, 154, grey));
        EXPECT_TRUE(colourNear(out, 300, 200, grey));
    }
}

TEST(AnnotationRenderer, ArrowHeadsAndTheirLimits)
{
    for (double w : { 3.0, 6.0 }) {
        SCOPED_TRACE("width " + std::to_string(w));
        const QImage out = render({ mark(AnnotationKind::arrow, { 50, 150 }, { 350, 150 }, { 1, 0, 0, 1 }, w) });
        const double head = w * 3.5 + 10;
        const double spread = std::sin(0.5);
        const double along = std::cos(0.5);
        // Inside the head, well off the shaft.
        EXPECT_TRUE(colourNear(out, 350 - 0.8 * head * along, 150 + 0.6 * 0.8 * head * spread, red));
        // Beside the head's flank, outside the triangle.
        EXPECT_TRUE(colourNear(out, 350 - 0.4 * head * along, 150 + 0.75 * head * spread, grey));
        // The shaft itself, and nothing past the tip.
        EXPECT_TRUE(colourNear(out, 150, 150, red));
        EXPECT_TRUE(colourNear(out, 354, 150, grey));
    }

    // No longer than half a pixel: nothing; a line of the same size still shows its round cap.
    const QImage dot = render({ mark(AnnotationKind::arrow, { 100, 100 }, { 100.3, 100 }, { 1, 0, 0, 1 }, 10),
        mark(AnnotationKind::line, { 300, 100 }, { 300, 100 }, { 1, 0, 0, 1 }, 10) });
    EXPECT_EQ(countNear(dot, QRect(90, 90, 20, 20), red), 0);
    EXPECT_TRUE(colourNear(dot, 300, 100, red));

    // Shorter than its head: the head spans the whole arrow, so its wide end sits at the start.
    const QImage stub = render({ mark(AnnotationKind::arrow, { 100, 100 }, { 112, 100 }, { 1, 0, 0, 1 }, 3) });
    EXPECT_TRUE(colourNear(stub, 102, 100 + 0.5 * 12 * std::sin(0.5), red, 60));
}

TEST(AnnotationRenderer, TextAndCountersUseLabelColoursOnTheirFill)
{
    const QImage out = render({
        mark(AnnotationKind::text, { 20, 20 }, { 20, 20 }, { 1, 0, 0, 1 }, 3, 30, "Hello"),
        mark(AnnotationKind::counter, { 100, 150 }, { 100, 150 }, { 0, 0, 1, 1 }, 3, 36, {}, 7),
        mark(AnnotationKind::counter, { 250, 150 }, { 250, 150 }, { 1, 0.9, 0, 1 }, 3, 36, {}, 12),
    });
    // Text lies below and right of its start, in the mark colour, with no box behind it.
    EXPECT_GT(countNear(out, QRect(20, 20, 100, 40), red), 30);
    EXPECT_EQ(countNear(out, QRect(0, 0, 400, 18), red), 0);
    EXPECT_TRUE(colourNear(out, 18, 40, grey));

    // Discs of radius 0.75 × 36 = 27 in the mark colour; digits in white on blue and near-black on yellow.
    EXPECT_TRUE(colourNear(out, 100 + 23, 150, QColor(0, 0, 255)));
    EXPECT_TRUE(colourNear(out, 100 + 29, 150, grey));
    EXPECT_GT(countNear(out, QRect(90, 140, 20, 20), white, 30), 8);
    EXPECT_TRUE(colourNear(out, 250 - 24, 150, QColor(255, 230, 0)));
    EXPECT_GT(countNear(out, QRect(235, 140, 30, 20), darkLabel, 30), 8);
    EXPECT_EQ(countNear(out, QRect(235, 140, 30, 20), white, 30), 0);
}

TEST(AnnotationRenderer, MarkersHaveARimAPointerAndANoteOnTheFarSide)
{
    const RGBA purple { 0.5, 0.2, 0.8, 1 };
    const QColor fill = toQColor(purple);
    Annotation pointing = mark(AnnotationKind::marker, { 100, 150 }, { 200, 150 }, purple, 3, 20, "hi", 3);
    pointing.marker = MarkerType::issue;
    Annotation plain = mark(AnnotationKind::marker, { 300, 60 }, { 300, 60 }, purple, 3, 20, {}, 4);
    const QImage out = render({ pointing, plain });

    EXPECT_TRUE(colourNear(out, 100, 150 - 12, fill));
    // White rim: max(0.12 × 20, 2) = 2.4 pixels outside the radius of 15.
    EXPECT_TRUE(colourNear(out, 100, 150 - 15 - 1.2, white, 40));
    // Pointer towards the tip.
    EXPECT_TRUE(colourNear(out, 160, 150, fill));
    // The tip is to the right, so the note pill sits left of the badge, not right of it.
    EXPECT_TRUE(colourNear(out, 100 - 15 - 6 - 3, 150, fill));
    EXPECT_TRUE(colourNear(out, 130, 138, grey));
    // No pointer and no text: only the disc.
    EXPECT_TRUE(colourNear(out, 300 + 12, 60, fill));
    EXPECT_TRUE(colourNear(out, 300 + 25, 60, grey));
    EXPECT_GT(countNear(out, QRect(290, 50, 20, 20), white, 30), 5);
}

TEST(AnnotationRenderer, CalloutsHaveABubbleAndATailUnlessTheTipIsInside)
{
    const double fs = 20;
    const double height = 0.4 * fs + lineHeight(fs);
    const RGBA green { 0, 0.6, 0, 1 };
    const QColor fill = toQColor(green);
    // Tip straight left of the bubble's middle.
    const QImage out
        = render({ mark(AnnotationKind::callout, { 40, 100 + height / 2 }, { 150, 100 }, green, 3, fs, "Hi") });
    EXPECT_TRUE(colourNear(out, 150 + 5, 100 + height / 2, fill));
    EXPECT_TRUE(colourNear(out, 95, 100 + height / 2, fill));
    EXPECT_TRUE(colourNear(out, 95, 100 + height / 2 + 12, grey));

    // Empty text (a callout being typed): a bubble that holds the entry's hint; the tip inside
    // it: no tail.
    const QImage inside = render({ mark(AnnotationKind::callout, { 155, 105 }, { 150, 100 }, green, 3, fs, {}) });
    EXPECT_TRUE(colourNear(inside, 150 + fs / 2, 100 + height / 2, fill));
    EXPECT_TRUE(colourNear(inside, 150 + fs + 30, 100 + height / 2, fill));
    EXPECT_TRUE(colourNear(inside, 150 + fs + 200, 100 + height / 2, grey));
    EXPECT_EQ(countNear(inside, QRect(0, 0, 140, 300), fill), 0);
}

TEST(AnnotationRenderer, MeasuresHaveTicksAndAWhiteLabelOnAPill)
{
    const RGBA blue { 0, 0, 1, 1 };
    const QColor fill(0, 0, 255);
    const QImage out = render({ mark(AnnotationKind::measure, { 50, 100 }, { 250, 100 }, blue, 3, 20, "200 px"),
        mark(AnnotationKind::measure, { 320, 80 }, { 320, 260 }, blue, 3, 20, "180 px") });
    EXPECT_TRUE(colourNear(out, 150, 100, fill));
    // Vertical ticks of half-length 0.45 × 20 at both ends of the mostly horizontal one.
    EXPECT_TRUE(colourNear(out, 50, 100 + 7, fill));
    EXPECT_TRUE(colourNear(out, 250, 100 - 7, fill));
    EXPECT_TRUE(colourNear(out, 150, 100 + 7, grey));
    // Its pill sits above the line: filled blue with white text.
    EXPECT_TRUE(colourNear(out, 55, 100 - 9 - 6 - 2, fill));
    EXPECT_GT(countNear(out, QRect(50, 50, 100, 36), white, 30), 10);
    // The vertical one has horizontal ticks and its pill on the right.
    EXPECT_TRUE(colourNear(out, 320 + 7, 80, fill));
    EXPECT_GT(countNear(out, QRect(335, 80, 65, 40), white, 30), 10);
}

TEST(AnnotationRenderer, PixelateAveragesCentredBlocksInsideItsRectangleOnly)
{
    const QImage base = patternImage(400, 300);
    // 120 × 120: blocks of max(120 / 3, 24) = 40, three a side, the middle one centred.
    const QImage out = render({ mark(AnnotationKind::pixelate, { 100, 50 }, { 220, 170 }) }, base);
    EXPECT_EQ(out.pixelColor(100, 50), out.pixelColor(139, 89));
    EXPECT_NE(out.pixelColor(139, 89), out.pixelColor(140, 89));
    EXPECT_NE(out.pixelColor(100, 89), out.pixelColor(100, 90));
    EXPECT_EQ(out.pixelColor(99, 60), base.pixelColor(99, 60));
    EXPECT_EQ(out.pixelColor(221, 60), base.pixelColor(221, 60));
    EXPECT_EQ(out.pixelColor(150, 171), base.pixelColor(150, 171));
    // The block's colour is the mean of its pixels: red 100 … 139 averages 119.5.
    EXPECT_NEAR(out.pixelColor(120, 70).red(), 119.5, 1);

    // A small region still uses 24-pixel blocks centred on it: 30 wide splits 3 | 24 | 3.
    const QImage small = render({ mark(AnnotationKind::pixelate, { 10, 10 }, { 40, 40 }) }, base);
    EXPECT_EQ(small.pixelColor(13, 20), small.pixelColor(36, 20));
    EXPECT_NE(small.pixelColor(12, 20), small.pixelColor(13, 20));
    EXPECT_NE(small.pixelColor(36, 20), small.pixelColor(37, 20));
}

TEST(AnnotationRenderer, RedactionsNeverReachIntoPadding)
{
    const QImage base = patternImage(200, 100);
    const Rect canvas { -100, -100, 400, 300 };
    const QImage out = render({ mark(AnnotationKind::pixelate, { -90, -90 }, { -10, -10 }),
                                  mark(AnnotationKind::blur, { -50, 20 }, { 50, 80 }) },
        base, canvas);
    EXPECT_EQ(out.pixelColor(50, 50).alpha(), 0);
    // The blur overlapping the left edge is cut at it: padding clear, the image side blurred.
    EXPECT_EQ(out.pixelColor(100 - 20, 100 + 50).alpha(), 0);
    EXPECT_EQ(out.pixelColor(100 + 10, 100 + 50).alpha(), 255);
    EXPECT_NE(out.pixelColor(100 + 10, 100 + 50), base.pixelColor(10, 50));
}

TEST(AnnotationRenderer, BlurFollowsTheGaussianInsideItsRectangleOnly)
{
    // Black left half, white right half; the blur straddles the edge.
    QImage base = plainImage(400, 300, Qt::black);
    {
        QPainter painter(&base);
        painter.fillRect(QRect(200, 0, 200, 300), Qt::white);
    }
    const QImage out = render({ mark(AnnotationKind::blur, { 100, 50 }, { 300, 250 }) }, base);
    EXPECT_EQ(out.pixelColor(99, 150), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(300, 150), QColor(Qt::white));

    // Sigma min(max(200 / 5, 16), 60) = 40, checked against the full-resolution blur.
    const QImage region = base.copy(100, 50, 200, 200).convertToFormat(QImage::Format_RGBA8888);
    RgbaImage pixels = RgbaImage::blank(200, 200);
    for (int y = 0; y < 200; ++y)
        std::copy_n(region.constScanLine(y), 800, pixels.row(y));
    const RgbaImage reference = Redaction::gaussianBlur(pixels, 40);
    for (int x : { 110, 160, 190, 200, 210, 240, 290 })
        for (int y : { 60, 150, 240 }) {
            SCOPED_TRACE("x " + std::to_string(x) + " y " + std::to_string(y));
            EXPECT_NEAR(out.pixelColor(x, y).red(), reference.row(y - 50)[(x - 100) * 4], 6);
        }
    EXPECT_GT(out.pixelColor(190, 150).red(), 40);
    EXPECT_LT(out.pixelColor(210, 150).red(), 215);
}

TEST(AnnotationRenderer, LargeBlursAreCappedAtSigmaSixty)
{
    QImage base = plainImage(1200, 900, Qt::black);
    {
        QPainter painter(&base);
        painter.fillRect(QRect(600, 0, 600, 900), Qt::white);
    }
    // The shorter side 800 would ask for sigma 160.
    const QImage out = render({ mark(AnnotationKind::blur, { 100, 50 }, { 1100, 850 }) }, base);
    const double sigma = 60;
    for (double offset : { -90.0, -30.0, 30.0, 90.0 }) {
        const double expected = 255 * 0.5 * std::erfc(-offset / (sigma * std::sqrt(2.0)));
        EXPECT_NEAR(out.pixelColor(static_cast<int>(600 + offset), 450).red(), expected, 12) << offset;
    }
}

TEST(AnnotationRenderer, SpotlightsDimOnceAroundClearHolesBetweenRedactionsAndMarkup)
{
    const QImage out = render({
        mark(AnnotationKind::arrow, { 10, 280 }, { 390, 280 }, { 1, 0, 0, 1 }, 6),
        mark(AnnotationKind::spotlight, { 20, 20 }, { 120, 120 }),
        mark(AnnotationKind::spotlight, { 80, 80 }, { 200, 200 }),
        mark(AnnotationKind::pixelate, { 250, 20 }, { 390, 160 }),
        mark(AnnotationKind::spotlight, { 300, 200 }, { 380, 250 }),
    });
    const QColor dimmed(45, 45, 45);
    EXPECT_TRUE(colourNear(out, 250, 220, dimmed, 2));
    EXPECT_TRUE(colourNear(out, 10, 150, dimmed, 2));
    // Both holes clear, also where they overlap; dimmed once, not twice.
    EXPECT_TRUE(colourNear(out, 50, 50, grey, 1));
    EXPECT_TRUE(colourNear(out, 100, 100, grey, 1));
    EXPECT_TRUE(colourNear(out, 150, 150, grey, 1));
    EXPECT_TRUE(colourNear(out, 340, 225, grey, 1));
    // Over the pixelated plain grey (which stays grey) and under the arrow.
    EXPECT_TRUE(colourNear(out, 300, 100, dimmed, 2));
    EXPECT_TRUE(colourNear(out, 200, 280, red));
}

TEST(AnnotationRenderer, FlattenFillsOrLeavesThePaddingAndRoundsItsSize)
{
    const QImage base = plainImage(100, 50);
    AnnotationRenderer renderer;
    const Rect padded { -10, -10, 120.4, 70.5 };
    const std::optional<QImage> clear = renderer.flatten(base, {}, padded, std::nullopt);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->size(), QSize(120, 71));
    EXPECT_EQ(clear->pixelColor(2, 2).alpha(), 0);
    EXPECT_EQ(clear->pixelColor(15, 15), grey);
    const std::optional<QImage> filled = renderer.flatten(base, {}, padded, RGBA { 0, 0, 1, 1 });
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(filled->pixelColor(15, 15), grey);

    EXPECT_EQ(renderer.flatten(base, {}, { 0, 0, 0.2, 0.3 }, std::nullopt)->size(), QSize(1, 1));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(renderer.flatten(base, {}, { nan, 0, 10, 10 }, std::nullopt));
    EXPECT_FALSE(renderer.flatten(base, {}, { 0, 0, 1e9, 1e9 }, std::nullopt));
}

TEST(AnnotationRenderer, PatchesAreCachedUntilAPassLeavesMoreThanThirtyTwo)
{
    const QImage base = patternImage(400, 300);
    AnnotationRenderer renderer;
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    const Rect canvas { 0, 0, 400, 300 };

    std::vector<Annotation> two { mark(AnnotationKind::pixelate, { 0, 0 }, { 50, 50 }),
        mark(AnnotationKind::blur, { 100, 100 }, { 200, 200 }) };
    renderer.drawItems(painter, two, base, canvas);
    EXPECT_EQ(renderer.cachedPatches(), 2u);
    renderer.drawItems(painter, two, base, canvas);
    EXPECT_EQ(renderer.cachedPatches(), 2u);
    // Moving a patch makes a new one; the old entry stays until the cache is emptied.
    two[0].translate(5, 0);
    renderer.drawItems(painter, two, base, canvas);
    EXPECT_EQ(renderer.cachedPatches(), 3u);

    std::vector<Annotation> many;
    for (int i = 0; i < 30; ++i)
        many.push_back(mark(AnnotationKind::pixelate, { i * 10.0, 0 }, { i * 10.0 + 8, 8 }));
    renderer.drawItems(painter, many, base, canvas);
    EXPECT_EQ(renderer.cachedPatches(), 0u);
    renderer.drawItems(painter, two, base, canvas);
    EXPECT_EQ(renderer.cachedPatches(), 2u);
}

TEST(AnnotationRenderer, RefusesMarksWithoutFiniteOrSaneGeometry)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Annotation hugeFont = mark(AnnotationKind::text, { 10, 10 }, { 10, 10 }, { 1, 0, 0, 1 }, 3, 1e12, "x");
    Annotation hugeStroke = mark(AnnotationKind::line, { 10, 150 }, { 390, 150 }, { 1, 0, 0, 1 }, 1e15);
    const std::vector<Annotation> marks {
        mark(AnnotationKind::arrow, { nan, 10 }, { 100, 100 }),
        mark(AnnotationKind::rectangle, { 10, 10 }, { inf, 100 }),
        mark(AnnotationKind::blur, { -1e300, -1e300 }, { 1e300, 1e300 }),
        mark(AnnotationKind::pixelate, { 0, 0 }, { 1e200, 50 }),
        mark(AnnotationKind::line, { 10, 10 }, { 100, 100 }, { 1, 0, 0, 1 }, nan),
        hugeFont,
        hugeStroke,
    };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(CanvasLimits::drawable(marks[i])) << i;
    EXPECT_EQ(CanvasLimits::drawable(hugeFont)->fontSize, CanvasLimits::maxStrokeOrFont);
    EXPECT_EQ(CanvasLimits::drawable(hugeStroke)->lineWidth, CanvasLimits::maxStrokeOrFont);

    const QImage out = render(marks);
    // The clamped stroke covers the image; nothing else drew or crashed.
    EXPECT_TRUE(colourNear(out, 200, 20, red));
    const QImage untouched = render({ marks[0], marks[1], marks[2], marks[3], marks[4] });
    EXPECT_EQ(countNear(untouched, untouched.rect(), grey, 0), 400 * 300);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
