#include "ZorvApp/recordingeditor/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <functional>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
const QColor kMagenta(255, 0, 255);
const QColor kGrey(128, 128, 128);

// Four coloured quarters with a white marker at (80, 45), the centre of the red quarter.
QImage quarters()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.fillRect(0, 0, kWidth / 2, kHeight / 2, QColor(200, 0, 0));
    painter.fillRect(kWidth / 2, 0, kWidth / 2, kHeight / 2, QColor(0, 200, 0));
    painter.fillRect(0, kHeight / 2, kWidth / 2, kHeight / 2, QColor(0, 0, 200));
    painter.fillRect(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, QColor(200, 200, 0));
    painter.fillRect(75, 40, 10, 10, Qt::white);
    return image;
}

QImage uniform(QColor colour)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A 16 × 16 magenta square as the one pointer shape (16 points, hotspot at its corner).
std::vector<QImage> squareCursor()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(kMagenta);
    return { image };
}

CursorTrack pointerAt(double x, double y)
{
    CursorTrack track;
    track.samples = { { 0, x, y }, { 10, x, y } };
    track.shapes = { { 16, 16, 0, 0 } };
    return track;
}

std::vector<double> frameTimes()
{
    std::vector<double> times;
    for (int i = 0; i < 300; ++i)
        times.push_back(i / 30.0);
    return times;
}

RecordingRenderer renderer(const CursorTrack& track, const RecordingEdits& edits)
{
    return RecordingRenderer(track, squareCursor(), edits, QSize(kWidth, kHeight), 30, std::nullopt, frameTimes());
}

QImage draw(const RecordingRenderer& r, const QImage& source, double t)
{
    const auto image = r.render(source, t);
    EXPECT_TRUE(image);
    return image ? *image : QImage();
}

// How many pixels of `area` in `blurred` differ by more than one level from the rounded average
// of `plain`'s sharp frames at `t` plus each offset.
int pixelsOffTheAverage(const QImage& blurred, const QRect& area, const RecordingRenderer& plain, const QImage& source,
    double t, const std::vector<double>& offsets)
{
    std::vector<unsigned> sums(static_cast<std::size_t>(blurred.width() * blurred.height()) * 3, 0);
    for (double offset : offsets) {
        const QImage sub = draw(plain, source, t + offset);
        for (int y = 0; y < sub.height(); ++y)
            for (int x = 0; x < sub.width(); ++x) {
                const QRgb p = sub.pixel(x, y);
                const std::size_t i = (static_cast<std::size_t>(y) * sub.width() + x) * 3;
                sums[i] += qRed(p);
                sums[i + 1] += qGreen(p);
                sums[i + 2] += qBlue(p);
            }
    }
    const auto n = static_cast<unsigned>(offsets.size());
    int off = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = blurred.pixel(x, y);
            const std::size_t i = (static_cast<std::size_t>(y) * blurred.width() + x) * 3;
            const int want[3] = { static_cast<int>((sums[i] + n / 2) / n), static_cast<int>((sums[i + 1] + n / 2) / n),
                static_cast<int>((sums[i + 2] + n / 2) / n) };
            if (std::abs(qRed(p) - want[0]) > 1 || std::abs(qGreen(p) - want[1]) > 1
                || std::abs(qBlue(p) - want[2]) > 1)
                ++off;
        }
    return off;
}

// `t` drawn into a canvas kept from the frame before, with the drawing thread's own memory; it
// must equal a fresh drawing.
QImage drawKept(const RecordingRenderer& r, const QImage& source, double t)
{
    RecordingRenderer::Scratch scratch;
    QImage canvas(r.canvasSize(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_FALSE(r.render(source, t - 1 / 30.0, canvas, false, &scratch));
    EXPECT_FALSE(r.render(source, t, canvas, true, &scratch));
    const auto fresh = r.render(source, t);
    EXPECT_TRUE(fresh && canvas == *fresh) << "a kept canvas and memory draw what fresh ones do";
    return canvas;
}

bool near(QRgb pixel, QColor colour, int tolerance = 6)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= tolerance && qAlpha(pixel) == 255;
}

TEST(RecordingRenderer, VideoAloneFillsTheCanvasUnchanged)
{
    RecordingEdits edits;
    edits.style.backgroundOn = true; // no room around the video: no background anyway
    edits.style.background.padding = 0;
    edits.style.background.frame = Presentation::Frame::none;
    const QImage source = quarters();
    const RecordingRenderer r = renderer(CursorTrack {}, edits);
    ASSERT_EQ(r.canvasSize(), QSize(kWidth, kHeight));
    const QImage out = draw(r, source, 1);
    EXPECT_EQ(out, source);
}

TEST(RecordingRenderer, WithoutBackgroundTheRoomAroundIsBlackAndCornersSquare)
{
    RecordingEdits edits;
    edits.style.format = RecordingStyle::Format::square;
    edits.style.resolution = RecordingStyle::Resolution::p720;
    const RecordingRenderer r = renderer(CursorTrack {}, edits);
    ASSERT_EQ(r.canvasSize(), QSize(720, 720));
    const QImage out = draw(r, quarters(), 1);
    // The video is 720 × 405 at y 157.5.
    EXPECT_TRUE(near(out.pixel(0, 0), Qt::black, 0));
    EXPECT_TRUE(near(out.pixel(719, 150), Qt::black, 0));
    EXPECT_TRUE(near(out.pixel(0, 158), QColor(200, 0, 0)));
    EXPECT_TRUE(near(out.pixel(719, 158), QColor(0, 200, 0)));
    EXPECT_TRUE(near(out.pixel(719, 561), QColor(200, 200, 0)));
    EXPECT_TRUE(near(out.pixel(0, 700), Qt::black, 0));
}

TEST(RecordingRenderer, BackgroundShowsAroundTheRoundedCard)
{
    RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.background.padding = 32;
    edits.style.background.cornerRadius = 20;
    edits.style.background.shadow = 0;
    const RecordingRenderer r = renderer(CursorTrack {}, edits);
    ASSERT_EQ(r.canvasSize(), QSize(kWidth + 64, kHeight + 64));
    const QImage a = draw(r, uniform(Qt::white), 1);
    const QImage b = draw(r, uniform(QColor(10, 20, 30)), 1);
    struct Row {
        const char* name;
        QPoint at;
        bool video;
    };
    const Row rows[] = {
        { "padding", { 5, 5 }, false },
        { "rounded_corner", { 33, 33 }, false },
        { "inside_the_corner_arc", { 40, 45 }, true },
        { "centre", { 192, 122 }, true },
        { "bottom_right_corner", { 32 + kWidth - 1, 32 + kHeight - 1 }, false },
        { "right_edge_middle", { 32 + kWidth - 1, 122 }, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.video) {
            EXPECT_TRUE(near(a.pixel(row.at), Qt::white, 0));
            EXPECT_TRUE(near(b.pixel(row.at), QColor(10, 20, 30), 0));
        } else {
            EXPECT_EQ(a.pixel(row.at), b.pixel(row.at));
            EXPECT_EQ(qAlpha(a.pixel(row.at)), 255);
        }
    }
    // Half-covered edge pixels of the arc blend video and background.
    bool blended = false;
    for (int i = 0; i < 20 && !blended; ++i) {
        const QRgb p = a.pixel(32 + i, 32 + i);
        blended = p != b.pixel(32 + i, 32 + i) && !near(p, Qt::white, 0);
    }
    EXPECT_TRUE(blended);
}

TEST(RecordingRenderer, ZoomEnlargesTheFocusedRegion)
{
    RecordingEdits edits;
    edits.zooms = { ZoomSegment { Uuid::generate(), 2, 8, 2, 0.25, 0.25 } };
    const RecordingRenderer r = renderer(CursorTrack {}, edits);
    const QImage source = quarters();

    const QImage before = draw(r, source, 1);
    EXPECT_TRUE(near(before.pixel(152, 82), QColor(200, 0, 0)));
    EXPECT_TRUE(near(before.pixel(300, 170), QColor(200, 200, 0)));

    // Fully zoomed on the red quarter: it fills the frame and the marker doubles, centred.
    const QImage zoomed = draw(r, source, 5);
    EXPECT_TRUE(near(zoomed.pixel(300, 170), QColor(200, 0, 0)));
    EXPECT_TRUE(near(zoomed.pixel(5, 5), QColor(200, 0, 0)));
    EXPECT_TRUE(near(zoomed.pixel(152, 82), Qt::white));
    EXPECT_TRUE(near(zoomed.pixel(167, 97), Qt::white));
    EXPECT_TRUE(near(zoomed.pixel(146, 90), QColor(200, 0, 0)));

    // Halfway up the ramp the view is between the two.
    const QImage ramp = draw(r, source, 2.4);
    EXPECT_NE(ramp, before);
    EXPECT_NE(ramp, zoomed);
}

TEST(RecordingRenderer, PointerIsDrawnAtTheSmoothedPosition)
{
    // The raw pointer jumps between x 40 and x 240 every tenth of a second; smoothed it rests
    // near the middle.
    CursorTrack track;
    for (int i = 0; i <= 100; ++i)
        track.samples.push_back({ i / 10.0, i % 2 == 0 ? 40.0 : 240.0, 90 });
    track.shapes = { { 16, 16, 0, 0 } };
    RecordingEdits edits;
    edits.style.cursor.smoothing = 1;
    const RecordingRenderer r = renderer(track, edits);
    const auto pointer = r.scene().pointer(5);
    ASSERT_TRUE(pointer);
    ASSERT_GT(std::abs(pointer->x - 40), 60);
    ASSERT_GT(std::abs(pointer->x - 240), 60);

    const QImage out = draw(r, uniform(kGrey), 5);
    EXPECT_TRUE(near(out.pixel(static_cast<int>(pointer->x) + 8, 98), kMagenta));
    EXPECT_TRUE(near(out.pixel(48, 98), kGrey));
    EXPECT_TRUE(near(out.pixel(248, 98), kGrey));
    // The shadow falls below the pointer.
    const QRgb below = out.pixel(static_cast<int>(pointer->x) + 8, 106);
    EXPECT_LT(qGray(below), qGray(kGrey.rgb()) - 10);
}

TEST(RecordingRenderer, PointerSizeHotspotAndIdleFade)
{
    CursorTrack track = pointerAt(100, 60);
    track.shapes = { { 16, 16, 8, 8 } }; // hotspot in the middle
    RecordingEdits edits;
    edits.style.cursor.size = 2;
    edits.style.cursor.hideWhenIdle = true;
    const RecordingRenderer r = renderer(track, edits);
    const QImage source = uniform(kGrey);

    // Twice the size: 32 pixels centred on the pointer.
    const QImage shown = draw(r, source, 1);
    EXPECT_TRUE(near(shown.pixel(85, 45), kMagenta));
    EXPECT_TRUE(near(shown.pixel(114, 74), kMagenta));
    EXPECT_TRUE(near(shown.pixel(74, 60), kGrey, 0));

    const QImage half = draw(r, source, 1.7);
    const QRgb mid = half.pixel(100, 60);
    EXPECT_NEAR(qRed(mid), (255 + 128) / 2, 8);
    EXPECT_NEAR(qGreen(mid), 128 / 2, 8);

    const QImage gone = draw(r, source, 2.5);
    EXPECT_TRUE(near(gone.pixel(100, 60), kGrey, 0));
}

TEST(RecordingRenderer, ClickRingDarkensAroundTheClickThenFades)
{
    CursorTrack track;
    track.clicks = { { 1, 160, 90 } };
    RecordingEdits edits;
    const RecordingRenderer r = renderer(track, edits);
    const QImage source = uniform(QColor(128, 128, 128));
    EXPECT_NEAR(qRed(draw(r, source, 1).pixel(160, 90)), 128 * 0.72, 3);
    const int later = qRed(draw(r, source, 1.2).pixel(160, 90));
    EXPECT_GT(later, 128 * 0.72 + 3);
    EXPECT_LT(later, 128);
    EXPECT_EQ(draw(r, source, 1.45), source);

    edits.style.cursor.clicks = false;
    EXPECT_EQ(draw(renderer(track, edits), source, 1), source);
}

TEST(RecordingRenderer, MotionBlurSmearsOnlyWhatMoves)
{
    // 600 pixels a second: 20 pixels across a full shutter at 30 frames a second.
    CursorTrack track;
    track.samples = { { 0, 0, 60 }, { 10, 6000, 60 } };
    track.shapes = { { 16, 16, 0, 0 } };
    RecordingEdits sharp;
    RecordingEdits blurred;
    blurred.style.motionBlur = 1;
    const QImage source = uniform(kGrey);
    const QImage a = draw(renderer(track, sharp), source, 0.25); // pointer spans x 150 … 166
    const QImage b = draw(renderer(track, blurred), source, 0.25);
    EXPECT_TRUE(near(a.pixel(172, 68), kGrey, 0));
    EXPECT_TRUE(near(a.pixel(158, 68), kMagenta));
    const QRgb smeared = b.pixel(172, 68);
    EXPECT_GT(qRed(smeared), 150);
    EXPECT_LT(qGreen(smeared), 120);
    EXPECT_GT(qRed(b.pixel(158, 68)), 200);
    EXPECT_FALSE(renderer(track, blurred).frameKey(0.25));

    // Nothing moves: blur changes nothing and the frame keeps its key.
    const CursorTrack still = pointerAt(150, 60);
    EXPECT_EQ(draw(renderer(still, blurred), source, 1), draw(renderer(still, sharp), source, 1));
    EXPECT_TRUE(renderer(still, blurred).frameKey(1));
}

// With the view still and only the pointer moving, the blurred frame is the average of the
// sharp sub-frames: the video underneath untouched, the pointer smeared along its path.
TEST(RecordingRenderer, MotionBlurOfThePointerAloneAveragesTheSharpSubFrames)
{
    CursorTrack track;
    track.samples = { { 0, 0, 60 }, { 10, 6000, 60 } };
    track.clicks = { { 0.2, 120, 60 } };
    track.shapes = { { 16, 16, 0, 0 } };
    RecordingEdits sharp;
    sharp.style.cursor.clicks = true;
    RecordingEdits blurred = sharp;
    blurred.style.motionBlur = 1;
    const QImage source = quarters();
    const auto still = renderer(track, blurred);
    const auto plain = renderer(track, sharp);
    const std::vector<double> offsets = still.scene().blurOffsets();
    ASSERT_GE(offsets.size(), 2u);
    const double t = 0.25;
    const QImage b = draw(still, source, t);
    EXPECT_EQ(pixelsOffTheAverage(b, b.rect(), plain, source, t, offsets), 0);
    EXPECT_NE(b, draw(plain, source, t)) << "the pointer was not smeared";
}

// A slow zoom over a large frame: the blurred picture, drawn a band of rows at a time into the
// drawing thread's own memory and again into a kept canvas, is the average of the sharp
// sub-frames inside the card, whatever the band.
TEST(RecordingRenderer, MotionBlurOfAMovingViewAveragesTheSharpSubFrames)
{
    const QSize size(1280, 720);
    QImage source(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            source.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 256));
    RecordingEdits sharp;
    sharp.style.backgroundOn = true;
    sharp.style.background.padding = 20;
    sharp.style.cursor.show = false;
    sharp.zooms = { ZoomSegment { Uuid::generate(), 0, 10, 1.05, 0.5, 0.5 } };
    RecordingEdits blurred = sharp;
    blurred.style.motionBlur = 1;
    const auto make = [&](const RecordingEdits& edits) {
        return RecordingRenderer(CursorTrack {}, {}, edits, size, 30, std::nullopt, {});
    };
    const RecordingRenderer moving = make(blurred);
    const RecordingRenderer plain = make(sharp);
    const std::vector<double> offsets = moving.scene().blurOffsets();
    double t = 0.05;
    while (t < 2 && !(moving.scene().cameraTravel(t, offsets) > 1 && moving.scene().cameraTravel(t, offsets) < 2))
        t += 1 / 30.0;
    ASSERT_LT(t, 2) << "no frame pans slowly enough to be sampled smoothly";

    const QImage canvas = drawKept(moving, source, t);

    const RecordingLayout& layout = moving.scene().layout();
    const QRect inside = QRectF(layout.image.x, layout.image.y, layout.image.width, layout.image.height)
                             .toAlignedRect()
                             .adjusted(16, 16, -16, -16);
    EXPECT_EQ(pixelsOffTheAverage(canvas, inside, plain, source, t, offsets), 0);
}

// A fast zoom with the pointer moving: the view sweeps too far across the shutter to need smooth
// sampling, and the blurred picture, video and pointer, is still the average of the sharp
// sub-frames inside the card.
TEST(RecordingRenderer, MotionBlurOfAFastMovingViewAveragesTheSharpSubFrames)
{
    const QSize size(1280, 720);
    QImage source(size, QImage::Format_RGB32);
    // Ramps up and down: steep enough that a sub-frame differs from the average by several
    // levels, smooth enough that sampling plainly or smoothly differs by less than one.
    const auto ramp = [](int v) { return std::abs(v * 3 / 2 % 510 - 255); };
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            source.setPixel(x, y, qRgb(ramp(x), ramp(y), ramp((x + y) / 2)));
    CursorTrack track;
    track.samples = { { 0, 300, 200 }, { 10, 6300, 200 } };
    track.shapes = { { 16, 16, 0, 0 } };
    RecordingEdits sharp;
    sharp.style.backgroundOn = true;
    sharp.style.background.padding = 20;
    sharp.zooms = { ZoomSegment { Uuid::generate(), 0.3, 10, 2, 0.4, 0.4 } };
    RecordingEdits blurred = sharp;
    blurred.style.motionBlur = 1;
    const auto make = [&](const RecordingEdits& edits) {
        return RecordingRenderer(track, squareCursor(), edits, size, 30, std::nullopt, {});
    };
    const RecordingRenderer moving = make(blurred);
    const RecordingRenderer plain = make(sharp);
    const std::vector<double> offsets = moving.scene().blurOffsets();
    double t = 0.3;
    for (double u = t; u < 2; u += 1 / 30.0)
        if (moving.scene().cameraTravel(u, offsets) > moving.scene().cameraTravel(t, offsets))
            t = u;
    ASSERT_GT(moving.scene().cameraTravel(t, offsets), 6) << "no frame zooms fast enough";

    const QImage canvas = drawKept(moving, source, t);

    ASSERT_FALSE(moving.pointerArea(t).isEmpty()) << "the pointer is out of view";
    const RecordingLayout& layout = moving.scene().layout();
    const QRect inside = QRectF(layout.image.x, layout.image.y, layout.image.width, layout.image.height)
                             .toAlignedRect()
                             .adjusted(16, 16, -16, -16);
    // The sharp frames are sampled smoothly, the sub-frames plainly: they part by more than a
    // level only where the ramps turn (a single sub-frame instead of the average parts almost
    // everywhere).
    EXPECT_LT(pixelsOffTheAverage(canvas, inside, plain, source, t, offsets), inside.width() * inside.height() / 100);
    EXPECT_NE(canvas, draw(plain, source, t)) << "nothing was blurred";
}

TEST(RecordingRenderer, RefusesWhatItCannotDraw)
{
    const RecordingRenderer r = renderer(CursorTrack {}, {});
    QImage wrongSize(10, 10, QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(r.render(quarters(), 1, wrongSize));
    QImage canvas(r.canvasSize(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(r.render(QImage(), 1, canvas));
    EXPECT_TRUE(r.render(quarters(), std::nan(""), canvas));
    EXPECT_FALSE(r.render(quarters(), 1, canvas));

    // A recording whose canvas would be absurd draws nothing rather than allocating it.
    RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.background.padding = 1000;
    CursorTrack huge;
    huge.scale = 1000;
    const RecordingRenderer tooLarge(huge, {}, edits, QSize(kWidth, kHeight), 30, std::nullopt, frameTimes());
    EXPECT_TRUE(tooLarge.canvasSize().isEmpty());
    EXPECT_TRUE(tooLarge.render(quarters(), 1, canvas));
}

TEST(RecordingRenderer, CursorSpritesCarryTheirShadow)
{
    QImage cursor(16, 16, QImage::Format_ARGB32_Premultiplied);
    cursor.fill(Qt::white);
    const auto sprite = RecordingRenderer::withShadow(cursor, 8); // two pixels per point
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->margin, 8);
    ASSERT_EQ(sprite->image.size(), QSize(32, 32));
    EXPECT_EQ(sprite->image.pixel(16, 16), QColor(Qt::white).rgba());
    const int below = qAlpha(sprite->image.pixel(16, 25));
    const int above = qAlpha(sprite->image.pixel(16, 6));
    EXPECT_GT(below, 20);
    EXPECT_LT(above, below);
    EXPECT_FALSE(RecordingRenderer::withShadow(QImage(), 8));

    // A shape without its image draws no pointer.
    CursorTrack track = pointerAt(100, 60);
    track.shapes.push_back({ 16, 16, 0, 0 });
    track.shapeChanges = { { 0, 1 } };
    const QImage source = uniform(kGrey);
    EXPECT_EQ(draw(renderer(track, {}), source, 1), source);

    const QImage ring = RecordingRenderer::makeRing();
    EXPECT_EQ(ring.size(), QSize(200, 200));
    EXPECT_EQ(qAlpha(ring.pixel(100, 100)), 71);
    EXPECT_EQ(qAlpha(ring.pixel(2, 100)), 0);
}

TEST(RecordingRenderer, AnimatedShaderBackgroundMovesAndNeverRepeats)
{
    RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.background.padding = 32;
    ShaderBackground shader;
    shader.motion = 1;
    edits.style.background.backdrop = Presentation::Backdrop::shader(shader);
    edits.style.background.texture = BackgroundTexture { BackgroundTexture::Kind::grain, 0.5 };
    const RecordingRenderer moving = renderer(CursorTrack {}, edits);
    EXPECT_TRUE(moving.isAnimated());
    EXPECT_FALSE(moving.frameKey(1));
    const QImage source = uniform(Qt::white);
    const QImage a = draw(moving, source, 1);
    const QImage b = draw(moving, source, 2);
    EXPECT_NE(a.pixel(5, 5), b.pixel(5, 5));
    EXPECT_EQ(a.pixel(192, 122), b.pixel(192, 122));

    shader.motion = 0.0005;
    edits.style.background.backdrop = Presentation::Backdrop::shader(shader);
    const RecordingRenderer still = renderer(CursorTrack {}, edits);
    EXPECT_FALSE(still.isAnimated());
    EXPECT_TRUE(still.frameKey(1));
    EXPECT_EQ(draw(still, source, 1), draw(still, source, 2));
}

// Frames drawn into one canvas over and over, which then only redraws what changes, are the
// frames drawn afresh in full, to the pixel: around a padded rounded card, a card off whole
// pixels, black bars, a video filling the canvas and a moving background, while the view zooms
// and the pointer moves and clicks.
TEST(RecordingRenderer, KeptCanvasDrawsWhatAFreshOneDoes)
{
    CursorTrack track;
    for (int i = 0; i <= 30; ++i)
        track.samples.push_back({ i / 10.0, 20.0 + 9 * i, 30.0 + 4 * i });
    track.clicks = { { 1.0, 110, 70 } };
    track.shapes = { { 16, 16, 0, 0 } };
    RecordingEdits base;
    base.zooms = { ZoomSegment { Uuid::generate(), 0.5, 2.5, 2, 0.3, 0.6 } };
    base.style.cursor.clicks = true;
    ShaderBackground shader;
    shader.motion = 1;
    struct Row {
        const char* name;
        std::function<void(RecordingStyle&)> look;
    };
    const Row rows[] = {
        { "padded_rounded_card",
            [](RecordingStyle& s) {
                s.backgroundOn = true;
                s.background.padding = 24;
                s.background.cornerRadius = 16;
                s.background.frame = Presentation::Frame::window;
            } },
        { "card_off_whole_pixels",
            [](RecordingStyle& s) {
                s.backgroundOn = true;
                s.format = RecordingStyle::Format::portrait;
                s.background.padding = 13;
                s.background.cornerRadius = 7;
            } },
        { "black_bars", [](RecordingStyle& s) { s.format = RecordingStyle::Format::square; } },
        { "video_fills_the_canvas", [](RecordingStyle&) {} },
        { "moving_background",
            [&shader](RecordingStyle& s) {
                s.backgroundOn = true;
                s.background.padding = 20;
                s.background.backdrop = Presentation::Backdrop::shader(shader);
            } },
    };
    // Opaque sources take the short way; the same pixels with an alpha channel the full one.
    const QImage sources[] = { quarters().convertToFormat(QImage::Format_RGB32),
        uniform(QColor(30, 90, 160)).convertToFormat(QImage::Format_RGB32) };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingEdits edits = base;
        row.look(edits.style);
        const RecordingRenderer r = renderer(track, edits);
        QImage canvas(r.canvasSize(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(QColor(1, 250, 3)); // what a canvas held before
        for (int i = 0; i < 30; ++i) {
            const double t = i / 10.0;
            SCOPED_TRACE(t);
            const QImage& source = sources[i % 3 == 0 ? 1 : 0];
            ASSERT_FALSE(r.render(source, t, canvas, i > 0));
            const QImage fresh = draw(r, source.convertToFormat(QImage::Format_ARGB32_Premultiplied), t);
            ASSERT_EQ(canvas, fresh);
        }
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
