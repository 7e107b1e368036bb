// The area overlay at 1920 × 1080: how long from a frozen frame to the first full picture
// (what stands between the hot key's grab and the overlay on screen), and what one pointer move
// costs to redraw, partial and full.
#include "BenchApplication.h"
#include "ZorvApp/capture/SelectionView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
namespace ZORV_UNITY_ID {

using zorv::bench::ensureWidgetApplication;

zorv::Capture desktopFrame()
{
    // Something like a desktop: bands and noise, so nothing is trivially uniform; in the form a
    // grab arrives in (RGBX bytes).
    QImage image(1920, 1080, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = qRgb((x / 7) & 0xFF, (y / 5) & 0xFF, (seed >> 24) & 0x3F);
        }
    }
    return { image.convertToFormat(QImage::Format_RGBX8888), 1, {} };
}

void send(QWidget& view, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// From the frozen frame to the first complete picture of the overlay: a new view each time (the
// cold first press, fresh memory included), and the one view shown again (every later press).
void BM_OverlayFirstPicture(benchmark::State& state)
{
    const zorv::Capture frame = desktopFrame();
    QImage target(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        zorv::SelectionView view(frame, false);
        QPainter painter(&target);
        view.paintRegion(painter, QRegion(view.rect()));
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_OverlayFirstPicture)->Unit(benchmark::kMillisecond);

void BM_OverlayNextPicture(benchmark::State& state)
{
    const zorv::Capture frame = desktopFrame();
    QImage target(1920, 1080, QImage::Format_RGB32);
    zorv::SelectionView view(frame, false);
    for (auto _ : state) {
        view.reset(frame, false);
        QPainter painter(&target);
        view.paintRegion(painter, QRegion(view.rect()));
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_OverlayNextPicture)->Unit(benchmark::kMillisecond);

// One pointer move, repainting only what it changed. Arg 0: hovering (crosshair, loupe, chip);
// arg 1: dragging a large selection.
void BM_OverlayPointerMove(benchmark::State& state)
{
    const bool dragging = state.range(0) == 1;
    zorv::SelectionView view(desktopFrame(), false);
    QImage target(1920, 1080, QImage::Format_RGB32);
    if (dragging)
        send(view, QEvent::MouseButtonPress, { 200, 150 }, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        const QPointF at(900 + (step % 200), 600 + (step % 120));
        ++step;
        send(view, QEvent::MouseMove, at, dragging ? Qt::LeftButton : Qt::NoButton);
        QPainter painter(&target);
        view.paintRegion(painter, view.lastDirtyRegion());
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_OverlayPointerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same move repainting the whole screen, for comparison.
void BM_OverlayPointerMoveFullRepaint(benchmark::State& state)
{
    zorv::SelectionView view(desktopFrame(), false);
    QImage target(1920, 1080, QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        const QPointF at(900 + (step % 200), 600 + (step % 120));
        ++step;
        send(view, QEvent::MouseMove, at, Qt::NoButton);
        QPainter painter(&target);
        view.paintRegion(painter, QRegion(view.rect()));
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_OverlayPointerMoveFullRepaint)->Unit(benchmark::kMicrosecond);

} // namespace ZORV_UNITY_ID
} // namespace
