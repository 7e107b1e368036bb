#include "ZorvApp/base/QtBridge.h"
#include "ZorvApp/recordingeditor/RecordingRenderer.h"
#include "bench/BenchDesktop.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
namespace ZORV_UNITY_ID {

// A 1600 × 1200 recording with a pointer sweeping across it and a click every two seconds.
zorv::CursorTrack sweepingPointer()
{
    zorv::CursorTrack track;
    for (int i = 0; i <= 600; ++i) {
        const double t = i / 60.0;
        track.samples.push_back({ t, 800 + 600 * std::cos(t * 2), 600 + 400 * std::sin(t * 2) });
    }
    for (int i = 1; i < 5; ++i)
        track.clicks.push_back({ 2.0 * i, 800 + 600 * std::cos(4.0 * i), 600 + 400 * std::sin(4.0 * i) });
    track.shapes = { { 18, 24, 2, 2 } };
    return track;
}

// The editor's preview frame: the canvas capped at 1600 × 1200, which halves the motion-blur
// sub-frames to four, drawn from the picture as the player hands it over (in the canvas's order).
void BM_RecordingPreviewFrame(benchmark::State& state)
{
    zorv::RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.autoZoom = true;
    edits.style.motionBlur = static_cast<double>(state.range(0));
    edits.regenerateZooms(sweepingPointer().clicks, 10);
    QImage arrow(36, 48, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::black);
    const zorv::RecordingRenderer renderer(
        sweepingPointer(), { arrow }, edits, QSize(1600, 1200), 30, QSizeF(1600, 1200), {});
    const QImage source
        = zorv::wrapImage(zorv::bench::desktopPicture(), true).scaled(1600, 1200).convertToFormat(QImage::Format_RGB32);
    double t = 1.9;
    for (auto _ : state) {
        auto frame = renderer.render(source, t);
        if (!frame)
            state.SkipWithError("no frame");
        t += 1.0 / 30;
        if (t > 3)
            t = 1.9;
        benchmark::DoNotOptimize(frame);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordingPreviewFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
