/*
 * Times two computations over a made-up ten-minute pointer track: building a SmoothedPath at two
 * strengths, and asking a CameraPath for its rectangle at every 60 Hz frame. Each benchmark builds
 * the track with tenMinuteTrack() before its timed loop, so only the smoothing or the per-frame
 * queries are measured.
 */
#include "core/recording/AutoZoom.h"
#include "core/recording/CameraPath.h"
#include "core/recording/SmoothedPath.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {
namespace ZORV_UNITY_ID {

constexpr double kTenMinutes = 600;

// A 10-minute pointer track sampled at 60 Hz, wandering over a 1920 × 1080 video with a click
// every few seconds.
zorv::CursorTrack tenMinuteTrack()
{
    zorv::CursorTrack track;
    // 36,000 steps; the loop includes both ends, so the track holds 36,001 samples, hence the
    // reserve of count + 1.
    const int count = static_cast<int>(kTenMinutes * 60);
    track.samples.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const double t = i / 60.0;
        // The pointer stays between x 160 and 1760 and y 90 and 990, inside the 1920 × 1080
        // source.
        track.samples.push_back({ t, 960 + 800 * std::sin(t * 0.7), 540 + 450 * std::sin(t * 1.3 + 1) });
        // A click every 240 samples is one every four seconds, starting at t = 0: 151 clicks in
        // all.
        if (i % 240 == 0)
            track.clicks.push_back({ t, track.samples.back().x, track.samples.back().y });
    }
    track.scale = 2;
    return track;
}

void BM_SmoothTenMinuteTrack(benchmark::State& state)
{
    const zorv::CursorTrack track = tenMinuteTrack();
    // The argument is in hundredths of a second, so 25 gives a sigma of 0.25.
    const double sigma = state.range(0) / 100.0;
    for (auto _ : state) {
        zorv::SmoothedPath path(track, sigma, true);
        benchmark::DoNotOptimize(path.xs.data());
    }
    // Counting samples as items makes the rate read as samples smoothed per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(track.samples.size()));
}
// sigma 0.25 s (the strongest style smoothing) and 0.1 s.
BENCHMARK(BM_SmoothTenMinuteTrack)->Arg(25)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_CameraRectEveryFrame(benchmark::State& state)
{
    const zorv::CursorTrack track = tenMinuteTrack();
    zorv::CameraPath camera;
    camera.sourceWidth = 1920;
    camera.sourceHeight = 1080;
    camera.baseCrop = { 0, 0, 1920, 1080 };
    camera.zooms = { zorv::AutoZoom::segments(track.clicks, kTenMinutes, 1.8, 0.6, 1.4, 2.5, 1.8), 0.8 };
    camera.follow = zorv::SmoothedPath(track, 0.25, false);
    // 36,000 frames cover t = 0 up to just under 600 s.
    const int frames = static_cast<int>(kTenMinutes * 60);
    for (auto _ : state) {
        double sum = 0;
        for (int f = 0; f < frames; ++f)
            sum += camera.rect(f / 60.0).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * frames);
    // Reports how many zoom segments AutoZoom::segments made from the 151 clicks.
    state.counters["segments"] = static_cast<double>(camera.zooms.segments.size());
}
BENCHMARK(BM_CameraRectEveryFrame)->Unit(benchmark::kMillisecond);

} // namespace ZORV_UNITY_ID
} // namespace
