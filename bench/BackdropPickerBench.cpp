// The backdrop picker with 100 custom backgrounds (60 imported photographs, 20 linear and 20 mesh
// gradients): opening it to its first paint, and opening it until every thumbnail of the shown
// pane is rendered, both with cold picture caches.
#include "BenchData.h"
#include "ZorvApp/present/BackdropPicker.h"
#include "ZorvApp/present/BackgroundImages.h"
#include "ZorvApp/present/BackgroundStore.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "ZorvApp/present/TilePictures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

constexpr int kPhotos = 60;
constexpr int kGradients = 40;

// The library in the run's private backgrounds folder, made once. Empty when the store's
// folder is not private: then nothing is written.
struct SeededLibrary {
    std::string imageId;
    bool ok = false;

    SeededLibrary()
    {
        BackgroundStore& store = BackgroundStore::shared();
        store.desktop().ask = [] { return std::optional<QString>(); };
        if (!bench::isPrivate(store.folder()))
            return;
        QDir().mkpath(store.folder());
        BackgroundLibrary library;
        QTemporaryDir sources;
        for (int i = 0; i < kPhotos; ++i) {
            // A photograph-sized picture with detail, so decoding and scaling cost what they do.
            QImage photo(1600, 1000, QImage::Format_RGB32);
            for (int y = 0; y < photo.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
                for (int x = 0; x < photo.width(); ++x)
                    row[x] = qRgb((x * 7 + i * 40) & 255, (y * 5 + x / 3) & 255, (x ^ y ^ (i * 17)) & 255);
            }
            const QString path = sources.path() + QStringLiteral("/photo %1.jpg").arg(i);
            photo.save(path, "JPEG", 88);
            library.add(*store.images().copy(path, std::nullopt));
        }
        imageId = library.backgrounds.front().id;
        for (int i = 0; i < kGradients; ++i) {
            GradientFill fill;
            fill.kind = i % 2 ? GradientFill::Kind::mesh : GradientFill::Kind::linear;
            fill.stops = { { RGBA::fromHSB(i * 9, 0.7, 0.9), 0 }, { RGBA::fromHSB(i * 9 + 120, 0.6, 0.5), 0.5 },
                { RGBA::fromHSB(i * 9 + 240, 0.8, 0.7), 1 } };
            fill.angle = i * 9;
            if (fill.kind == GradientFill::Kind::mesh)
                fill.mesh = fill.meshSeed(3);
            library.add({ "G" + std::to_string(i), "Gradient " + std::to_string(i),
                CustomBackground::Content::gradient(fill) });
        }
        store.save(library);
        QCoreApplication::processEvents();
        ok = true;
    }
};

SeededLibrary& seeded()
{
    static SeededLibrary library;
    return library;
}

void coldCaches()
{
    TilePictures::shared().clear();
    BackgroundImages::clearCaches();
}

void open(benchmark::State& state, const Presentation::Backdrop& backdrop, bool waitForPictures)
{
    if (!seeded().ok) {
        state.SkipWithError("the backgrounds folder is not the run's private one");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        coldCaches();
        state.ResumeTiming();
        BackdropPicker picker(backdrop, {}, BackgroundTexture::none, 268, true, false);
        picker.show();
        benchmark::DoNotOptimize(picker.grab());
        if (waitForPictures) {
            while (TilePictures::shared().pendingCount() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            benchmark::DoNotOptimize(picker.grab());
        }
        state.PauseTiming();
        picker.hide();
        // Renders of the next round start cold: nothing of this one may still be running.
        while (TilePictures::shared().pendingCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
    }
}

void BM_BackdropPickerFirstPaintImages(benchmark::State& state)
{
    open(state, Presentation::Backdrop::custom(seeded().imageId), false);
}
BENCHMARK(BM_BackdropPickerFirstPaintImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackdropPickerAllThumbnailsImages(benchmark::State& state)
{
    open(state, Presentation::Backdrop::custom(seeded().imageId), true);
}
BENCHMARK(BM_BackdropPickerAllThumbnailsImages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackdropPickerFirstPaintGradients(benchmark::State& state)
{
    open(state, Presentation::Backdrop::custom("G1"), false);
}
BENCHMARK(BM_BackdropPickerFirstPaintGradients)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackdropPickerAllThumbnailsGradients(benchmark::State& state)
{
    open(state, Presentation::Backdrop::custom("G1"), true);
}
BENCHMARK(BM_BackdropPickerAllThumbnailsGradients)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: every custom tile's picture drawn on the spot, as a paint that waited for them would.
void BM_CustomTilesDrawnInline(benchmark::State& state)
{
    if (!seeded().ok) {
        state.SkipWithError("the backgrounds folder is not the run's private one");
        return;
    }
    const BackgroundLibrary library = BackgroundStore::shared().library();
    for (auto _ : state) {
        state.PauseTiming();
        coldCaches();
        state.ResumeTiming();
        QImage tile(24, 24, QImage::Format_ARGB32_Premultiplied);
        for (const CustomBackground& background : library.backgrounds) {
            QPainter painter(&tile);
            PresentationRenderer::drawBackground(
                Presentation::Backdrop::custom(background.id).fill(library), {}, QRectF(0, 0, 24, 24), painter);
        }
        benchmark::DoNotOptimize(tile);
    }
}
BENCHMARK(BM_CustomTilesDrawnInline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
