#include "core/capture/GrayFrame.h"
#include "core/capture/ScrollStitcher.h"
#include "core/capture/StitchPlan.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {
namespace ZORV_UNITY_ID {

using zorv::GrayFrame;
using zorv::RgbaImage;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::int64_t kShift = 300;

// `height` rows of a long page from row `top`: text-like lines on white, each line different,
// as a document or web page looks.
RgbaImage documentRows(int width, int height, std::int64_t top)
{
    RgbaImage image = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y) {
        const std::int64_t row = top + y;
        std::mt19937 random(static_cast<std::uint32_t>(row / 18)); // one "line of text" per 18 rows
        const bool ink = row % 18 >= 4 && row % 18 < 14;
        std::uint8_t* px = image.row(y);
        for (int x = 0; x < width; ++x, px += 4) {
            const bool dark = ink && ((random() >> 3) % 5 == 0) && ((x + row) % 3 != 0);
            px[0] = px[1] = px[2] = dark ? 30 : 250;
            px[3] = 255;
        }
    }
    return image;
}

GrayFrame uniformFrame()
{
    return GrayFrame { 96, kHeight, std::vector<std::uint8_t>(96 * kHeight, 250) };
}

struct Frames {
    GrayFrame prev;
    GrayFrame next;
};

const Frames& documentFrames()
{
    static const Frames frames { GrayFrame::fingerprint(documentRows(kWidth, kHeight, 0)),
        GrayFrame::fingerprint(documentRows(kWidth, kHeight, kShift)) };
    return frames;
}

const Frames& randomFrames()
{
    static const Frames frames = [] {
        std::mt19937 random(7);
        GrayFrame page { 96, kHeight + kShift, std::vector<std::uint8_t>(96 * (kHeight + kShift)) };
        for (auto& v : page.pixels)
            v = static_cast<std::uint8_t>(random());
        Frames f;
        f.prev = GrayFrame { 96, kHeight,
            std::vector<std::uint8_t>(page.pixels.begin(), page.pixels.begin() + 96 * kHeight) };
        f.next = GrayFrame { 96, kHeight,
            std::vector<std::uint8_t>(page.pixels.begin() + 96 * kShift, page.pixels.end()) };
        return f;
    }();
    return frames;
}

const Frames& uniformFrames()
{
    static const Frames frames { uniformFrame(), uniformFrame() };
    return frames;
}

enum Page { document, randomRows, blank };
const Frames& framesFor(std::int64_t page)
{
    return page == document ? documentFrames() : page == randomRows ? randomFrames() : uniformFrames();
}

std::optional<std::int64_t> hintFor(std::int64_t kind)
{
    if (kind == 0)
        return std::nullopt;
    return kind == 1 ? kShift : kShift - 7; // exact, or a little off as notches vary
}

// The search as a scrolling capture runs it on each frame: fixed rows none, largest mismatch 6.
// Arguments: page (document, random rows, blank) and hint (none, exact, off by 7).
void BM_ScrollOffset(benchmark::State& state)
{
    const Frames& frames = framesFor(state.range(0));
    const auto hint = hintFor(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::ScrollStitcher::scrollOffset(frames.prev, frames.next, 0, 0, hint, 6.0));
}
BENCHMARK(BM_ScrollOffset)
    ->ArgsProduct({ { document, randomRows, blank }, { 0, 1, 2 } })
    ->Unit(benchmark::kMicrosecond);

// The plain reference on the same frames, for the ratio.
void BM_ScrollOffsetPlain(benchmark::State& state)
{
    const Frames& frames = framesFor(state.range(0));
    const auto hint = hintFor(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(zorv::ScrollStitcher::scrollOffsetPlain(frames.prev, frames.next, 0, 0, hint, 6.0));
}
BENCHMARK(BM_ScrollOffsetPlain)
    ->ArgsProduct({ { document, randomRows, blank }, { 0, 1, 2 } })
    ->Unit(benchmark::kMicrosecond);

// One grabbed 1920 x 1080 frame narrowed to its grey fingerprint.
void BM_ScrollFingerprint1080p(benchmark::State& state)
{
    const RgbaImage frame = documentRows(kWidth, kHeight, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(GrayFrame::fingerprint(frame));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(frame.pixels.size()));
}
BENCHMARK(BM_ScrollFingerprint1080p)->Unit(benchmark::kMillisecond);

// Everything a new 1920 x 1080 frame costs before its strip is kept: its fingerprint, the
// unchanged test and the offset search against the last one (whose fingerprint is kept).
void BM_ScrollFrameToOffset1080p(benchmark::State& state)
{
    const GrayFrame prev = GrayFrame::fingerprint(documentRows(kWidth, kHeight, 0));
    const RgbaImage frame = documentRows(kWidth, kHeight, kShift);
    for (auto _ : state) {
        const GrayFrame next = GrayFrame::fingerprint(frame);
        benchmark::DoNotOptimize(zorv::ScrollStitcher::isUnchanged(prev, next));
        benchmark::DoNotOptimize(zorv::ScrollStitcher::scrollOffset(prev, next, 0, 0, kShift, 6.0));
    }
}
BENCHMARK(BM_ScrollFrameToOffset1080p)->Unit(benchmark::kMillisecond);

// The tall image of a 20,000-row capture of a 1920-wide region: the first frame, strips of 540
// rows and a 60-row footer.
void BM_StitchCompose20000(benchmark::State& state)
{
    const RgbaImage first = documentRows(kWidth, kHeight, 0);
    std::vector<RgbaImage> strips;
    std::int64_t total = kHeight;
    while (total < 20000) {
        const int rows = static_cast<int>(std::min<std::int64_t>(540, 20000 - total));
        strips.push_back(documentRows(kWidth, rows, total));
        total += rows;
    }
    for (auto _ : state) {
        auto image = zorv::StitchPlan::compose(first, strips, first, 60);
        benchmark::DoNotOptimize(image.value().pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * total * kWidth * 4);
}
BENCHMARK(BM_StitchCompose20000)->Unit(benchmark::kMillisecond);

} // namespace ZORV_UNITY_ID
} // namespace
