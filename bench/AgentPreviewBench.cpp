/*
 * Benchmarks LibraryService::previewPNG for linear, radial and mesh gradients and for a stored
 * photograph, each at 960 × 600 and 2048 × 2048, reported in milliseconds. The photograph runs
 * twice: once with the background image caches cleared before every iteration, the clearing kept
 * out of the timing, and once with them left warm. The photograph is written once per process and
 * shared by both image benchmarks.
 */
#include "ZorvApp/agent/LibraryService.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "core/background/BuiltInGradients.h"
#include "tests/platform/ScreenSamples.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// What render_preview costs end to end after the tool layer: drawing and PNG encoding.

GradientFill stops(GradientFill::Kind kind)
{
    GradientFill fill;
    fill.kind = kind;
    // The same three stops, at 0, 0.6 and 1, feed every gradient benchmark, the mesh one included,
    // since it starts from this fill.
    fill.stops
        = { { RGBA { 1, 0.42, 0.42, 1 }, 0 }, { RGBA { 0.3, 0.59, 1, 1 }, 0.6 }, { RGBA { 0.1, 0.1, 0.3, 1 }, 1 } };
    fill.angle = 30;
    fill.center = { 0.3, 0.4 };
    return fill;
}

GradientFill mesh()
{
    GradientFill fill = stops(GradientFill::Kind::mesh);
    fill.mesh = fill.meshSeed(3);
    fill.mesh->move(5, { 0.4, 0.3 });
    return fill;
}

// A photograph-sized image stored in the run's private backgrounds folder.
const BackgroundImage& photo()
{
    // A function-local static, so the 3000 × 2000 JPEG at quality 90 is encoded and saved once per
    // process. It is built when the benchmark function evaluates its argument, before the timed
    // loop starts.
    static const BackgroundImage image = [] {
        const QString folder = BackgroundStore::shared().folder();
        QDir().mkpath(folder);
        // Colour fields with grain: what a photograph costs to scale and compress, which a
        // two-colour gradient would hide.
        const QImage source = test::screenSample(test::ScreenKind::photo, 3000, 2000);
        source.save(folder + QStringLiteral("/photo.jpg"), "JPEG", 90);
        // The image is named relative to the backgrounds folder, where it was just saved.
        return BackgroundImage::file("photo.jpg");
    }();
    return image;
}

void preview(benchmark::State& state, const BackgroundFill& fill, bool coldImageCache = false)
{
    // The service and the size are set up outside the loop, so each timed iteration covers only
    // the render and encode.
    LibraryService service;
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    for (auto _ : state) {
        if (coldImageCache) {
            state.PauseTiming();
            BackgroundImages::clearCaches();
            state.ResumeTiming();
        }
        auto png = service.previewPNG(fill, width, height);
        // Keeps the PNG from being optimised away as an unused result.
        benchmark::DoNotOptimize(png);
    }
}

void BM_PreviewLinear(benchmark::State& state)
{
    preview(state, BackgroundFill::gradient(stops(GradientFill::Kind::linear)));
}
void BM_PreviewRadial(benchmark::State& state)
{
    preview(state, BackgroundFill::gradient(stops(GradientFill::Kind::radial)));
}
void BM_PreviewMesh(benchmark::State& state)
{
    preview(state, BackgroundFill::gradient(mesh()));
}
void BM_PreviewImageCold(benchmark::State& state)
{
    preview(state, BackgroundFill::image(photo()), true);
}
void BM_PreviewImageCached(benchmark::State& state)
{
    preview(state, BackgroundFill::image(photo()));
}

// Gives each benchmark two runs: range(0) and range(1) are 960 and 600 in the first and 2048 and
// 2048 in the second.
#define PREVIEW_SIZES ->Args({ 960, 600 })->Args({ 2048, 2048 })->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PreviewLinear) PREVIEW_SIZES;
BENCHMARK(BM_PreviewRadial) PREVIEW_SIZES;
BENCHMARK(BM_PreviewMesh) PREVIEW_SIZES;
BENCHMARK(BM_PreviewImageCold) PREVIEW_SIZES;
BENCHMARK(BM_PreviewImageCached) PREVIEW_SIZES;
#undef PREVIEW_SIZES

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
