#include "CanvasFixture.h"

#include "ZorvApp/editor/AnnotationRenderer.h"
#include "ZorvApp/editor/RedactionPatch.h"
#include "support/TestEnvironment.h"

#include <QPainter>

#include <cstdlib>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using test::mark;

// Diagonal bands and a grid, so a blur changes every pixel.
QImage bands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = ((x + y) / 40) % 2 ? qRgb(230, (x / 16) % 256, 40) : qRgb(20, 60, (y % 64) * 4);
    }
    return image;
}

// Notes, before each paint, whether the patch it waits for has come.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool()> ready)
        : ready_(std::move(ready))
    {
    }
    bool paintedWithPatch = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && ready_())
            paintedWithPatch = true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready_;
};

TEST_F(CanvasViewTest, ALargeBlurIsMadeOffThePaintAtTheScaleShown)
{
    const QImage picture = bands(4096, 3072);
    const Annotation blur = mark(AnnotationKind::blur, { 0, 0 }, { 4096, 3072 });
    open(picture.size(), 1, EditorState { { blur }, std::nullopt, CanvasBackground::autoEdge, std::nullopt }, picture);
    canvas->resize(
        QSize(360, static_cast<int>(360 * canvas->viewportPoints().height() / canvas->viewportPoints().width())));
    const RedactionPatches& patches = canvas->redactionPatches();
    const RedactionJob job = *RedactionJob::of(blur, picture.size(), canvas->factor() * canvas->devicePixelRatioF());
    // Shown this small, the blur is made coarser than the export's.
    EXPECT_GT(job.factor, RedactionJob::of(blur, picture.size())->factor);
    PaintWatch watch([&] { return patches.has(job, picture); });
    canvas->installEventFilter(&watch);

    // The first paint hands the blur to the worker and covers what it hides meanwhile.
    const QImage first = canvas->grab().toImage();
    EXPECT_FALSE(patches.has(job, picture));
    EXPECT_EQ(patches.waiting(), 1u);
    const QRect region = canvas->viewRect({ 0, 0, 4096, 3072 }).toAlignedRect().adjusted(3, 3, -3, -3);
    EXPECT_TRUE(test::colourNear(first, region.center().x(), region.center().y(), QColor(128, 128, 128), 2));
    test::keepShot(first, "blur-while-it-computes.png");

    // It comes back on its own, and the canvas paints again with it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.paintedWithPatch; }, test::kPatience));
    EXPECT_EQ(patches.waiting(), 0u);
    const QImage done = canvas->grab().toImage();
    test::keepShot(done, "blur-done.png");

    // What is drawn is the blur made at that scale.
    const std::optional<RedactionPatch> patch = makeRedactionPatch(picture, job);
    ASSERT_TRUE(patch);
    QImage expected(canvas->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        const Rect v = canvas->viewport();
        painter.scale(canvas->factor(), canvas->factor());
        painter.translate(-v.x, -v.y);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setClipRect(patch->clip);
        painter.drawImage(patch->target, patch->image);
    }
    int worst = 0;
    for (int y = region.top(); y <= region.bottom(); y += 3)
        for (int x = region.left(); x <= region.right(); x += 3) {
            const QRgb got = done.pixel(x, y);
            const QRgb want = expected.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                std::abs(qBlue(got) - qBlue(want)) });
        }
    EXPECT_LE(worst, 2);

    // The export is still made at full resolution.
    const std::optional<Capture> exported = canvas->exportCapture();
    ASSERT_TRUE(exported);
    AnnotationRenderer fresh;
    const std::optional<QImage> exact = fresh.flatten(picture, { blur }, { 0, 0, 4096, 3072 }, std::nullopt);
    ASSERT_TRUE(exact);
    EXPECT_EQ(exported->image.convertToFormat(QImage::Format_ARGB32_Premultiplied), *exact);

    // Zoomed, the canvas asks for another scale; closing it meanwhile stops and joins the worker.
    canvas->resize(canvas->size() * 2);
    canvas->grab();
    EXPECT_EQ(patches.waiting(), 1u);
    canvas->removeEventFilter(&watch);
    canvas.reset();
}

TEST_F(CanvasViewTest, SmallRedactionsAreDrawnInThePaintThatAsksForThem)
{
    open(QSize(400, 300), 1, EditorState {}, bands(400, 300));
    document.add(mark(AnnotationKind::pixelate, { 20, 20 }, { 200, 120 }));
    const QImage shot = canvas->grab().toImage();
    EXPECT_EQ(canvas->redactionPatches().waiting(), 0u);
    const RedactionJob job = *RedactionJob::of(items()[0], QSize(400, 300), canvas->factor());
    EXPECT_TRUE(canvas->redactionPatches().has(job, canvas->base().image));
    EXPECT_FALSE(test::colourNear(
        shot, canvas->viewPoint({ 110, 70 }).x(), canvas->viewPoint({ 110, 70 }).y(), QColor(128, 128, 128), 2));
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
