#include "core/background/BuiltInGradients.h"
#include "core/background/MeshGradientRenderer.h"

#include <benchmark/benchmark.h>

namespace {
namespace ZORV_UNITY_ID {

// Background drawing renders meshes at most 384 pixels along the longer side, so these sizes
// are the ones that matter: a 16:9 target and a square one, for 2- and 3-cell meshes.
const zorv::GradientMesh& meshNamed(const char* name)
{
    return *zorv::BuiltInGradients::at(*zorv::BuiltInGradients::indexNamed(name)).fill.mesh;
}

void BM_MeshRender(benchmark::State& state, const char* name)
{
    const zorv::GradientMesh& mesh = meshNamed(name);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.render(width, height));
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK_CAPTURE(BM_MeshRender, two_cells_iris, "Iris")
    ->Args({ 384, 216 })
    ->Args({ 384, 384 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshRender, three_cells_northern, "Northern")
    ->Args({ 384, 216 })
    ->Args({ 384, 384 })
    ->Unit(benchmark::kMillisecond);

// The loop built for the instructions every x86-64 processor has, for machines without AVX.
void BM_MeshRenderBaseline(benchmark::State& state, const char* name)
{
    const zorv::MeshGradientRenderer renderer(meshNamed(name));
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.render(384, 384, zorv::MeshGradientRenderer::Simd::Baseline));
}
BENCHMARK_CAPTURE(BM_MeshRenderBaseline, three_cells_northern, "Northern")->Unit(benchmark::kMillisecond);

// The plain per-pixel path, for comparison with the precomputing renderer above.
void BM_MeshRenderPlain(benchmark::State& state, const char* name)
{
    const zorv::GradientMesh& mesh = meshNamed(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::MeshGradientRenderer::renderPlain(mesh, 384, 384));
}
BENCHMARK_CAPTURE(BM_MeshRenderPlain, three_cells_northern, "Northern")->Unit(benchmark::kMillisecond);

} // namespace ZORV_UNITY_ID
} // namespace
