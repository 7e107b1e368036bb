#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/recordingeditor/RecordingRenderer.h"
#include "bench/BenchDesktop.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
namespace ZORV_UNITY_ID {

// A pointer circling over a 1080p desktop for ten seconds, clicking every two seconds.
zorv::CursorTrack circlingPointer()
{
    zorv::CursorTrack track;
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 60.0;
        track.samples.push_back({ t, 960 + 500 * std::cos(t), 540 + 300 * std::sin(t) });
    }
    for (int i = 1; i < 5; ++i)
        track.clicks.push_back({ 2.0 * i, 960 + 500 * std::cos(2.0 * i), 540 + 300 * std::sin(2.0 * i) });
    track.shapes = { { 18, 24, 2, 2 } };
    return track;
}

QImage arrow()
{
    QImage image(36, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// The edited look of the export benchmark: a gradient background, zooms on the clicks, the
// pointer at 1.5 times its size, and motion blur when asked.
zorv::RecordingEdits benchEdits(double motionBlur)
{
    zorv::RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.autoZoom = true;
    edits.style.cursor.size = 1.5;
    edits.style.cursor.smoothing = 0.5;
    edits.style.motionBlur = motionBlur;
    edits.regenerateZooms(circlingPointer().clicks, 10);
    return edits;
}

// One output frame of a 1080p recording, in the middle of a zoom while the pointer moves.
void BM_RecordingRenderFrame(benchmark::State& state)
{
    const double blur = static_cast<double>(state.range(0));
    const zorv::RecordingRenderer renderer(
        circlingPointer(), { arrow() }, benchEdits(blur), QSize(1920, 1080), 30, std::nullopt, {});
    // As the decoder hands it over (RGBX), or already in the canvas's byte order.
    const QImage decoded = zorv::wrapImage(zorv::bench::desktopPicture(), true);
    const bool asDecoded = state.range(1) != 0;
    const QImage source = asDecoded ? decoded : decoded.convertToFormat(QImage::Format_RGB32);
    QImage canvas(renderer.canvasSize(), QImage::Format_ARGB32_Premultiplied);
    double t = 1.9;
    for (auto _ : state) {
        if (auto error = renderer.render(source, t, canvas))
            state.SkipWithError(error->toStdString().c_str());
        t += 1.0 / 30;
        if (t > 3)
            t = 1.9;
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordingRenderFrame)
    ->Args({ 0, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
