// The editor's expensive drawing: pixelate and blur patches over a 4K region (computed once per
// mark and rectangle, then cached), and a full canvas redraw of a 5K capture with 50 marks, the
// work of one pointer move in the worst case.
#include "BenchApplication.h"
#include "ZorvApp/editor/AnnotationRenderer.h"
#include "ZorvApp/editor/CanvasView.h"
#include "core/image/Redaction.h"

#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
namespace ZORV_UNITY_ID {

using namespace zorv;

RgbaImage noise(int width, int height)
{
    RgbaImage image = RgbaImage::blank(width, height);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        image.pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(seed >> 24);
    }
    return image;
}

const RgbaImage& region4K()
{
    static const RgbaImage image = noise(3840, 2160);
    return image;
}

void BM_PixelatePatch4K(benchmark::State& state)
{
    const RgbaImage& region = region4K();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Redaction::pixelate(region.pixels.data(), region.rowBytes(), region.width, region.height, 2160.0 / 3));
}
BENCHMARK(BM_PixelatePatch4K)->Unit(benchmark::kMillisecond);

// What the renderer computes: sigma 60 at the reduced resolution.
void BM_BlurPatch4K(benchmark::State& state)
{
    const RgbaImage& region = region4K();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Redaction::blurRegion(region.pixels.data(), region.rowBytes(), region.width, region.height, 60));
}
BENCHMARK(BM_BlurPatch4K)->Unit(benchmark::kMillisecond);

// The same blur at full resolution, for comparison.
void BM_BlurFullResolution4K(benchmark::State& state)
{
    const RgbaImage& region = region4K();
    for (auto _ : state)
        benchmark::DoNotOptimize(Redaction::gaussianBlur(region, 60));
}
BENCHMARK(BM_BlurFullResolution4K)->Unit(benchmark::kMillisecond);

QImage capture5K()
{
    QImage image(5120, 2880, QImage::Format_RGBX8888);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            line[x * 4 + 0] = static_cast<std::uint8_t>(x / 9);
            line[x * 4 + 1] = static_cast<std::uint8_t>(y / 7);
            line[x * 4 + 2] = static_cast<std::uint8_t>((x ^ y) & 0x7F);
            line[x * 4 + 3] = 255;
        }
    }
    return image;
}

std::vector<Annotation> fiftyMarks()
{
    std::vector<Annotation> marks;
    const AnnotationKind kinds[] = { AnnotationKind::arrow, AnnotationKind::line, AnnotationKind::rectangle,
        AnnotationKind::ellipse, AnnotationKind::text, AnnotationKind::counter, AnnotationKind::marker,
        AnnotationKind::measure, AnnotationKind::callout, AnnotationKind::spotlight };
    for (int i = 0; i < 48; ++i) {
        const double x = 200 + (i % 8) * 580;
        const double y = 200 + (i / 8) * 420;
        const AnnotationKind kind = kinds[i % 10];
        marks.push_back(Annotation::make(Uuid::generate(), kind, { x, y }, Point { x + 300, y + 200 },
            { 0.9, 0.2, 0.1, 1 }, 6, 36, kind == AnnotationKind::counter ? "" : "Note", i + 1));
    }
    marks.push_back(Annotation::make(
        Uuid::generate(), AnnotationKind::pixelate, { 100, 100 }, Point { 1500, 900 }, { 1, 0, 0, 1 }, 6, 36, "", 0));
    marks.push_back(Annotation::make(
        Uuid::generate(), AnnotationKind::blur, { 2000, 1500 }, Point { 4000, 2700 }, { 1, 0, 0, 1 }, 6, 36, "", 0));
    return marks;
}

// One full redraw of a canvas 1600 points wide showing the whole 5K capture, without marks or
// with 50; the patches and (second argument 1) the reduction of the image for the zoom are made
// by the first redraws, as they are while the user works on marks. With 0 the zoom has just
// changed and the full image is drawn scaled.
void BM_CanvasRedraw5K50Marks(benchmark::State& state)
{
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    AnnotationDocument document(state.range(0) ? fiftyMarks() : std::vector<Annotation> {}, std::nullopt);
    CanvasView canvas(Capture { capture5K(), 2, {} }, document, EditorState {});
    const QSizeF points = canvas.viewportPoints();
    canvas.resize(1600, static_cast<int>(1600 * points.height() / points.width()));
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&target);
    // Let the canvas make its reduction of the image for this zoom, as it does once the zoom
    // stays put.
    if (state.range(1)) {
        QEventLoop settle;
        QTimer::singleShot(CanvasView::kRescaleDelayMs * 3, &settle, &QEventLoop::quit);
        settle.exec();
        canvas.render(&target);
    }
    for (auto _ : state) {
        canvas.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CanvasRedraw5K50Marks)->Args({ 0, 1 })->Args({ 1, 1 })->Args({ 1, 0 })->Unit(benchmark::kMillisecond);

// One pointer move while drawing a rectangle on that canvas, shown on screen: the move, and the
// redraw of what it changed.
void BM_CanvasPointerMove5K50Marks(benchmark::State& state)
{
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    AnnotationDocument document(fiftyMarks(), std::nullopt);
    CanvasView canvas(Capture { capture5K(), 2, {} }, document, EditorState {});
    const QSizeF points = canvas.viewportPoints();
    canvas.resize(1600, static_cast<int>(1600 * points.height() / points.width()));
    canvas.show();
    QEventLoop settle;
    QTimer::singleShot(CanvasView::kRescaleDelayMs * 3, &settle, &QEventLoop::quit);
    settle.exec();
    canvas.setTool(Tool::rectangle);
    const auto send = [&canvas](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, canvas.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton);
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        ++step;
        send(QEvent::MouseMove, QPointF(600 + (step % 40) * 3, 450 + (step % 25) * 2), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    send(QEvent::MouseButtonRelease, QPointF(600, 450), Qt::NoButton);
}
BENCHMARK(BM_CanvasPointerMove5K50Marks)->Unit(benchmark::kMillisecond);

// The flattened output of the same capture and marks at full resolution, with a fresh renderer
// (no cached patches), as history's copy and save make it.
void BM_Flatten5K50Marks(benchmark::State& state)
{
    if (!bench::ensureWidgetApplication()) {
        state.SkipWithError("needs a widget application");
        return;
    }
    const QImage base = capture5K();
    const std::vector<Annotation> marks = fiftyMarks();
    for (auto _ : state) {
        AnnotationRenderer renderer;
        benchmark::DoNotOptimize(renderer.flatten(base, marks, { 0, 0, 5120, 2880 }, std::nullopt));
    }
}
BENCHMARK(BM_Flatten5K50Marks)->Unit(benchmark::kMillisecond);

} // namespace ZORV_UNITY_ID
} // namespace
