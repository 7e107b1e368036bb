/*
 * Times scans over a synthetic 20-megapixel RGBA8 buffer: alpha bounds on a transparent, a
 * margined and an opaque image, edge colour at full size and at 64 × 64, and one run along the
 * middle row or column, with a plain memchr pass as the memory-speed reference. Each test builds
 * its bytes once, outside the timed loop.
 */
#include "core/image/AlphaBounds.h"
#include "core/image/DominantColor.h"
#include "core/image/EdgeMeasure.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
namespace ZORV_UNITY_ID {

// A 20-megapixel RGBA8 image.
constexpr int kWidth = 5000;
constexpr int kHeight = 4000;
// The brace-initialised size_t makes the product 5000 × 4000 × 4 = 80,000,000 bytes, computed in
// size_t rather than int.
constexpr std::size_t kBytes = std::size_t { kWidth } * kHeight * 4;

// Colour comes from the byte offset, truncated to 8 bits, so it shifts along the buffer; for
// example offset 4100 gives R = 256 → 0 and G = 1. Alpha is the same in every pixel.
std::vector<std::uint8_t> image(std::uint8_t alpha)
{
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::size_t i = 0; i < kBytes; i += 4) {
        bytes[i] = static_cast<std::uint8_t>(i >> 4);
        bytes[i + 1] = static_cast<std::uint8_t>(i >> 12);
        bytes[i + 2] = static_cast<std::uint8_t>(i >> 20);
        bytes[i + 3] = alpha;
    }
    return bytes;
}

// An opaque window with a transparent margin on every side, as a window capture with its
// shadow cut off looks.
std::vector<std::uint8_t> windowWithMargin(int margin)
{
    // The image starts fully transparent and is then made opaque inside the margin; with margin 60
    // the opaque block covers x 60 to 4939 and y 60 to 3939.
    std::vector<std::uint8_t> bytes = image(0);
    for (int y = margin; y < kHeight - margin; ++y)
        for (int x = margin; x < kWidth - margin; ++x)
            bytes[(std::size_t(y) * kWidth + x) * 4 + 3] = 255;
    return bytes;
}

// What memory speed means on this machine: one library scan over every byte.
void BM_ReadEveryByte(benchmark::State& state)
{
    // No byte equals 1, so memchr has to scan all 80,000,000 bytes. DoNotOptimize and
    // ClobberMemory keep the scan from being dropped or moved out of the loop.
    const std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kBytes, 0); // no byte is 1
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.data());
        const void* hit = std::memchr(bytes.data(), 1, bytes.size());
        benchmark::DoNotOptimize(hit);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_ReadEveryByte)->Unit(benchmark::kMillisecond);

// Nothing visible: every byte has to be read.
void BM_AlphaBounds_Transparent20MP(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = image(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::AlphaBounds::of(bytes, kWidth, kHeight, 3));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_AlphaBounds_Transparent20MP)->Unit(benchmark::kMillisecond);

void BM_AlphaBounds_WindowWithMargin20MP(benchmark::State& state)
{
    // The registered argument, 60, is the margin in pixels.
    const std::vector<std::uint8_t> bytes = windowWithMargin(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::AlphaBounds::of(bytes, kWidth, kHeight, 3));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_AlphaBounds_WindowWithMargin20MP)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_AlphaBounds_Opaque20MP(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = image(255);
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::AlphaBounds::of(bytes, kWidth, kHeight, 3));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kBytes));
}
BENCHMARK(BM_AlphaBounds_Opaque20MP)->Unit(benchmark::kMillisecond);

void BM_DominantColor_20MP(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = image(255);
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::DominantColor::edgeColor(bytes, kWidth, kHeight));
}
BENCHMARK(BM_DominantColor_20MP)->Unit(benchmark::kMicrosecond);

// The size the editor hands over.
void BM_DominantColor_64x64(benchmark::State& state)
{
    // Every byte is 200, alpha included, so the small image is one uniform opaque colour.
    std::vector<std::uint8_t> bytes(64 * 64 * 4, 200);
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::DominantColor::edgeColor(bytes, 64, 64));
}
BENCHMARK(BM_DominantColor_64x64)->Unit(benchmark::kMicrosecond);

// A whole row or column of a 20-megapixel image forms one run: the longest walk there is.
void BM_EdgeMeasure(benchmark::State& state)
{
    const bool column = state.range(0) == 1;
    const std::vector<std::uint8_t> bytes = image(255);
    const int count = column ? kHeight : kWidth;
    // Reads pixel i along the middle row (y = 2000) or the middle column (x = 2500) and returns
    // its RGB bytes.
    const auto color = [&](int i) {
        const int x = column ? kWidth / 2 : i;
        const int y = column ? i : kHeight / 2;
        const std::uint8_t* p = &bytes[(std::size_t(y) * kWidth + x) * 4];
        return zorv::EdgeMeasure::Sample { p[0], p[1], p[2] };
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::EdgeMeasure::extent(count, count / 2, 255, color));
    // Items are the pixels in the measured line, 5000 or 4000 per iteration.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * count);
}
BENCHMARK(BM_EdgeMeasure)->ArgName("column")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace ZORV_UNITY_ID
} // namespace
