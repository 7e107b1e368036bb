/*
 * Measures how fast ShaderRenderer draws its backgrounds. Each of the four kinds is timed at 1920
 * × 1080 and 6144 × 3456, once on every hardware thread and once on one. Flow is also timed at its
 * most octaves, and each kind runs at 960 × 540 on each instruction set and on the plain per-pixel
 * path. The two renderers in renderer() are static, so their setup happens once and is shared by
 * every benchmark except the plain one, which calls a static function. Pixels count as items, so
 * rates can be compared across sizes.
 */
#include "core/background/ShaderRenderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
namespace ZORV_UNITY_ID {

using zorv::ShaderBackground;
using zorv::ShaderRenderer;
using Kind = ShaderBackground::Kind;

// One renderer over every hardware thread and one confined to the calling thread, made once.
ShaderRenderer& renderer(bool allCores)
{
    static ShaderRenderer all(ShaderRenderer::Options { 0, true, 0 });
    static ShaderRenderer one(ShaderRenderer::Options { 1, true, 0 });
    return allCores ? all : one;
}

// Frames, so that nothing is served from the still cache; the default controls of each kind.
void BM_ShaderFrame(benchmark::State& state, Kind kind, bool allCores)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    ShaderRenderer& r = renderer(allCores);
    const ShaderBackground background(kind);
    // Time moves by 0.1 on each call, so no two frames in a run are asked for at the same moment.
    double time = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.frame(background, width, height, time));
        time += 0.1;
    }
    // Items are pixels: a 1920 × 1080 frame adds 2,073,600 per iteration.
    state.SetItemsProcessed(state.iterations() * width * height);
    // Shows the number of threads the renderer reports, which for the all-cores renderer depends
    // on the machine.
    state.counters["threads"] = r.threads();
}

// Registers two benchmarks per kind, named kind_all_cores and kind_one_core, each at both sizes.
// They use real time because the all-cores work runs on other threads, whose time the calling
// thread's processor time would leave out.
#define ZORV_SHADER_BENCH(kind)                                                                                        \
    BENCHMARK_CAPTURE(BM_ShaderFrame, kind##_all_cores, Kind::kind, true)                                              \
        ->Args({ 1920, 1080 })                                                                                         \
        ->Args({ 6144, 3456 })                                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime();                                                                                               \
    BENCHMARK_CAPTURE(BM_ShaderFrame, kind##_one_core, Kind::kind, false)                                              \
        ->Args({ 1920, 1080 })                                                                                         \
        ->Args({ 6144, 3456 })                                                                                         \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime()

ZORV_SHADER_BENCH(flow);
ZORV_SHADER_BENCH(aurora);
ZORV_SHADER_BENCH(chrome);
ZORV_SHADER_BENCH(halftone);
#undef ZORV_SHADER_BENCH

// The most octaves: flow's worst case.
void BM_ShaderFlowFullDetail(benchmark::State& state)
{
    const ShaderBackground background(Kind::flow, std::nullopt, 0.3, 1, 0, 0.3);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer(true).frame(background, 1920, 1080, 0));
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ShaderFlowFullDetail)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each instruction set on one core, and the plain per-pixel path, at a quarter of 1080p.
void BM_ShaderSimd(benchmark::State& state, Kind kind, ShaderRenderer::Simd simd)
{
    // Returning before the loop times no iterations, so the row shows the error in place of a
    // figure.
    if (!ShaderRenderer::supports(simd)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const ShaderBackground background(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer(false).frame(background, 960, 540, 0, simd));
    state.SetItemsProcessed(state.iterations() * 960 * 540);
}

void BM_ShaderPlain(benchmark::State& state, Kind kind)
{
    const ShaderBackground background(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShaderRenderer::renderPlain(background, 960, 540, 0));
    state.SetItemsProcessed(state.iterations() * 960 * 540);
}

// For each kind, registers the plain path and then the baseline, AVX2 and AVX-512 paths, all at
// the fixed 960 × 540 size.
#define ZORV_SHADER_SIMD_BENCH(kind)                                                                                   \
    BENCHMARK_CAPTURE(BM_ShaderPlain, kind, Kind::kind)->Unit(benchmark::kMillisecond);                                \
    BENCHMARK_CAPTURE(BM_ShaderSimd, kind##_baseline, Kind::kind, ShaderRenderer::Simd::Baseline)                      \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_ShaderSimd, kind##_avx2, Kind::kind, ShaderRenderer::Simd::Avx2)                              \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_ShaderSimd, kind##_avx512, Kind::kind, ShaderRenderer::Simd::Avx512)                          \
        ->Unit(benchmark::kMillisecond)

ZORV_SHADER_SIMD_BENCH(flow);
ZORV_SHADER_SIMD_BENCH(aurora);
ZORV_SHADER_SIMD_BENCH(chrome);
ZORV_SHADER_SIMD_BENCH(halftone);
#undef ZORV_SHADER_SIMD_BENCH

} // namespace ZORV_UNITY_ID
} // namespace
