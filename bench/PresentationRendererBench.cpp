#include "ZorvApp/present/PresentPreviewView.h"
#include "ZorvApp/present/PresentationRenderer.h"
#include "core/background/BuiltInGradients.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <string>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A capture with some structure, at `width` × `height` pixels and `scale`.
Capture screenshot(int width, int height, double scale)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 252));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 5, height, QColor(230, 232, 240));
    for (int y = 40; y < height; y += 60)
        painter.fillRect(width / 4, y, width / 2, 20, QColor(120, 140, 200));
    painter.end();
    return { image, scale, std::nullopt };
}

std::int64_t firstMeshIndex()
{
    const auto& all = BuiltInGradients::all();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].fill.kind == GradientFill::Kind::mesh)
            return static_cast<std::int64_t>(i);
    return 0;
}

Presentation::Backdrop backdropOf(int kind)
{
    switch (kind) {
    case 0:
        return Presentation::Backdrop::gradient(0);
    case 1:
        return Presentation::Backdrop::gradient(firstMeshIndex());
    case 2:
        return Presentation::Backdrop::solid(RGBA { 0.2, 0.3, 0.4, 1 });
    case 3:
        return Presentation::Backdrop::transparent();
    case 4:
        return Presentation::Backdrop::abstract(0);
    case 5:
        return Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::flow));
    case 6:
        return Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::aurora));
    case 7:
        return Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::chrome));
    default:
        return Presentation::Backdrop::shader(ShaderBackground(ShaderBackground::Kind::halftone));
    }
}

const char* const kKindNames[]
    = { "gradient", "mesh", "solid", "transparent", "abstract", "flow", "aurora", "chrome", "halftone" };

Presentation defaultLook(int kind)
{
    Presentation presentation;
    presentation.backdrop = backdropOf(kind);
    presentation.padding = 64;
    presentation.shadow = 0.5;
    return presentation;
}

void renderEach(benchmark::State& state, const Capture& capture, const Presentation& presentation)
{
    for (auto _ : state) {
        auto result = PresentationRenderer::render(capture, presentation);
        benchmark::DoNotOptimize(result);
    }
}

// A 1920 × 1080 capture at scale 1 with the default padding, shadow and corners, per backdrop.
// Images and shader stills come from their caches after the first round, as when a slider moves.
void BM_Render1080(benchmark::State& state)
{
    state.SetLabel(kKindNames[state.range(0)]);
    renderEach(state, screenshot(1920, 1080, 1), defaultLook(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Render1080)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// The same with a browser bar, its address and grain.
void BM_Render1080BrowserGrain(benchmark::State& state)
{
    Presentation presentation = defaultLook(0);
    presentation.frame = Presentation::Frame::browserLight;
    presentation.urlText = "zorvik.example/some/page";
    presentation.texture = { BackgroundTexture::Kind::grain, 0.5 };
    renderEach(state, screenshot(1920, 1080, 1), presentation);
}
BENCHMARK(BM_Render1080BrowserGrain)->Unit(benchmark::kMillisecond);

// Each texture at its default amount over the plain gradient (0 is none: the peer the others are
// measured against), 1920 × 1080 at scale 1.
void BM_Render1080Texture(benchmark::State& state)
{
    const auto kind = BackgroundTexture::allKinds.at(static_cast<std::size_t>(state.range(0)));
    const char* const names[] = { "none", "grain", "dots", "grid", "lines" };
    state.SetLabel(names[state.range(0)]);
    Presentation presentation = defaultLook(0);
    presentation.texture = { kind, 0.5 };
    renderEach(state, screenshot(1920, 1080, 1), presentation);
}
BENCHMARK(BM_Render1080Texture)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The texture alone over a 1920 × 1080 gradient, worked out per pixel (second argument 0) or
// painted as shapes in a blend mode (1, the reference path), per kind as above.
void BM_Texture1080(benchmark::State& state)
{
    const auto kind = BackgroundTexture::allKinds.at(static_cast<std::size_t>(state.range(0)));
    const auto way
        = state.range(1) ? PresentationRenderer::TextureDrawing::shapes : PresentationRenderer::TextureDrawing::fast;
    state.SetLabel(std::string(rawValue(kind)) + (state.range(1) ? " shapes" : " per pixel"));
    QImage ground(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&ground);
        PresentationRenderer::drawBackground(
            BackgroundFill::gradient(BuiltInGradients::at(0).fill), {}, QRectF(ground.rect()), painter);
    }
    for (auto _ : state) {
        state.PauseTiming();
        QImage canvas = ground.copy();
        state.ResumeTiming();
        QPainter painter(&canvas);
        PresentationRenderer::drawTexture({ kind, 0.5 }, QRectF(canvas.rect()), 1, painter, way);
        painter.end();
        benchmark::DoNotOptimize(canvas);
    }
}
BENCHMARK(BM_Texture1080)->ArgsProduct({ { 1, 2 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

// Each frame over the plain gradient, 1920 × 1080 at scale 1 (0 is none).
void BM_Render1080Frame(benchmark::State& state)
{
    const Presentation::Frame frames[] = { Presentation::Frame::none, Presentation::Frame::browserLight,
        Presentation::Frame::browserDark, Presentation::Frame::window };
    const char* const names[] = { "none", "browserLight", "browserDark", "window" };
    state.SetLabel(names[state.range(0)]);
    Presentation presentation = defaultLook(0);
    presentation.frame = frames[state.range(0)];
    presentation.urlText = "zorvik.example/some/page";
    renderEach(state, screenshot(1920, 1080, 1), presentation);
}
BENCHMARK(BM_Render1080Frame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A 5K capture at scale 2: the export of a full high-density screen.
void BM_Render5K(benchmark::State& state)
{
    state.SetLabel(kKindNames[state.range(0)]);
    renderEach(state, screenshot(5120, 2880, 2), defaultLook(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_Render5K)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

// One slider step of the preview: the 1800-pixel copy of a 5K capture re-rendered.
void BM_PreviewStep(benchmark::State& state)
{
    const Capture capture = PresentPreviewView::downscaled(screenshot(5120, 2880, 2), 1800);
    Presentation presentation = defaultLook(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        presentation.cornerRadius = 8 + (step++ % 8);
        auto result = PresentationRenderer::render(capture, presentation);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PreviewStep)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

// The backdrop alone, as the recording compositor takes it, at 1920 × 1080.
void BM_Backdrop1080(benchmark::State& state)
{
    const Presentation presentation = defaultLook(static_cast<int>(state.range(0)));
    const auto layout = PresentationLayout::compute(1792, 952, 1, presentation);
    state.SetLabel(kKindNames[state.range(0)]);
    for (auto _ : state) {
        auto result = PresentationRenderer::backdrop(layout, presentation);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_Backdrop1080)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
