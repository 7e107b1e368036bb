#include "core/image/AlphaBlur.h"
#include "core/util/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A card-shaped mask the size of a 1080p shadow plane, blurred at full resolution (a small
// shadow, where no reduction applies) on one thread and on all of them.
void blurCard(benchmark::State& state, ThreadPool* pool)
{
    const int width = 2048;
    const int height = 1200;
    const double sigma = static_cast<double>(state.range(0));
    std::vector<std::uint8_t> card(static_cast<std::size_t>(width) * height, 0);
    for (int y = 60; y < height - 60; ++y)
        for (int x = 60; x < width - 60; ++x)
            card[static_cast<std::size_t>(y) * width + x] = 255;
    std::vector<std::uint8_t> plane;
    for (auto _ : state) {
        plane = card;
        AlphaBlur::gaussian(plane.data(), width, height, width, sigma, pool);
        benchmark::DoNotOptimize(plane.data());
    }
    state.SetItemsProcessed(state.iterations() * width * height);
}

void BM_AlphaBlurOneThread(benchmark::State& state)
{
    blurCard(state, nullptr);
}

void BM_AlphaBlurPool(benchmark::State& state)
{
    static ThreadPool pool;
    blurCard(state, &pool);
}

BENCHMARK(BM_AlphaBlurOneThread)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlphaBlurPool)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
