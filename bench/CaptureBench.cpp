#include "ZorvApp/capture/OutputService.h"
#include "ZorvApp/capture/ScreenCaptureService.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchWindows.h"
#include "core/image/ImageScaling.h"
#include "core/image/PixelConvert.h"
#include "platform/capture/DisplayCapture.h"
#include "platform/capture/WindowList.h"
#include "platform/image/PngEncoder.h"
#include "tests/platform/ScreenSamples.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {
namespace ZORV_UNITY_ID {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

const zorv::RgbaImage& desktop()
{
    return zorv::bench::desktopPicture();
}

void BM_ConvertServerFrame(benchmark::State& state)
{
    std::vector<std::uint8_t> frame(std::size_t { kWidth } * kHeight * 4, 0x7F);
    zorv::RgbaImage out = zorv::RgbaImage::blank(kWidth, kHeight);
    for (auto _ : state) {
        zorv::convertFrameRows(
            frame.data(), kWidth * 4, kWidth, kHeight, zorv::FrameByteOrder::bgrx, out.pixels.data());
        benchmark::DoNotOptimize(out.pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ConvertServerFrame)->Unit(benchmark::kMillisecond);

// The session's display capture and its first display; nothing (and the benchmark skipped)
// without an X server to grab from.
struct Grabber {
    std::unique_ptr<zorv::DisplayCapture> capture;
    zorv::PixelRect bounds;
};

std::optional<Grabber> firstDisplay(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X11 display");
        return std::nullopt;
    }
    auto capture = zorv::makeDisplayCapture();
    auto displays = capture->displays();
    if (!displays || displays->empty()) {
        state.SkipWithError("no display to grab");
        return std::nullopt;
    }
    const zorv::PixelRect bounds = displays->front().bounds;
    return Grabber { std::move(capture), bounds };
}

// The whole grab of a 1920 × 1080 display on the session's X server; skipped without one
// (scripts/bench-capture.sh runs it on Xvfb).
void BM_GrabDisplay(benchmark::State& state)
{
    auto grabber = firstDisplay(state);
    if (!grabber)
        return;
    const zorv::PixelRect bounds = grabber->bounds;
    for (auto _ : state) {
        auto image = grabber->capture->grab(bounds);
        if (!image) {
            state.SkipWithError(image.error().reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
    state.counters["pixels"] = static_cast<double>(bounds.width) * bounds.height;
}
BENCHMARK(BM_GrabDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same grab with ten windows on screen, two of them (one in the middle of the pile, and the
// front-most) left out, so the desktop and the windows under them are composed again. Compare
// with BM_GrabDisplay of the same run, which the windows don't slow.
void BM_GrabDisplayFiltered(benchmark::State& state)
{
    // One capture for the run, as the application keeps one: a new connection's first grabs
    // pay for a fresh segment and for every window's picture being made anew.
    static std::optional<Grabber> grabber = firstDisplay(state);
    if (!grabber)
        return;
    const std::vector<std::uint32_t> windows = zorv::bench::tenWindows();
    if (windows.size() < 10) {
        state.SkipWithError("the benchmark's windows didn't come up (xmessage)");
        return;
    }
    if (!grabber->capture->filtersWindows()) {
        state.SkipWithError("the X server can't compose windows (no Composite)");
        return;
    }
    zorv::WindowFilter filter;
    filter.leaveOut = { windows[0], windows[5] };
    filter.leaveOutNotifications = true;
    for (int warm = 0; warm < 3; ++warm)
        (void)grabber->capture->grabFiltered(grabber->bounds, filter);
    for (auto _ : state) {
        auto image = grabber->capture->grabFiltered(grabber->bounds, filter);
        if (!image) {
            state.SkipWithError(image.error().reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(image->pixels.data());
    }
}
BENCHMARK(BM_GrabDisplayFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();

// The work between the hot key and the clipboard: the grab, the image and its PNG (the rest is
// event delivery, measured from outside by scripts/bench-capture.sh).
void BM_GrabToClipboardPng(benchmark::State& state)
{
    auto grabber = firstDisplay(state);
    if (!grabber)
        return;
    for (auto _ : state) {
        auto pixels = grabber->capture->grab(grabber->bounds);
        if (!pixels) {
            state.SkipWithError(pixels.error().reason.c_str());
            return;
        }
        const QImage image = zorv::ScreenCaptureService::toImage(std::move(*pixels));
        const auto png = zorv::OutputService::pngData(image, 1);
        benchmark::DoNotOptimize(png->data());
    }
}
BENCHMARK(BM_GrabToClipboardPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our encoder: level, filter, strategy and threads as arguments. The size of the result is
// reported.
void BM_EncodePng(benchmark::State& state)
{
    const zorv::RgbaImage& image = desktop();
    zorv::PngOptions options;
    options.level = static_cast<int>(state.range(0));
    options.filter = static_cast<zorv::PngFilter>(state.range(1));
    options.strategy = static_cast<zorv::PngStrategy>(state.range(2));
    options.threads = static_cast<int>(state.range(3));
    options.dotsPerInch = 72;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = zorv::encodePng(image.pixels.data(), image.rowBytes(), image.width, image.height, options);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_EncodePng)
    ->ArgNames({ "level", "filter", "strategy", "threads" })
    // The default setting, on one thread and on all cores.
    ->Args({ 2, 5, 2, 1 })
    ->Args({ 2, 5, 2, 0 })
    // Filters (0 none, 1 sub, 2 up, 3 paeth, 4 adaptive, 5 sub or up) and strategies (0 matches,
    // 1 runs, 2 per strip), all cores; the first row is the earlier default.
    ->Args({ 2, 1, 0, 0 })
    ->Args({ 2, 5, 0, 0 })
    ->Args({ 2, 5, 1, 0 })
    ->Args({ 2, 0, 2, 0 })
    ->Args({ 2, 1, 2, 0 })
    ->Args({ 2, 2, 2, 0 })
    ->Args({ 2, 3, 2, 0 })
    ->Args({ 2, 4, 2, 0 })
    // Other levels.
    ->Args({ 1, 5, 2, 0 })
    ->Args({ 3, 5, 2, 0 })
    ->Args({ 6, 5, 2, 0 })
    ->Args({ 6, 4, 0, 0 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The kinds of screen the defaults were chosen on (0 flat desktop, 1 text, 2 photo, 3 noise),
// 1920 × 1080, with the earlier default (sub, matches) and today's.
const QImage& screenOfKind(benchmark::State& state)
{
    static std::map<int, QImage> screens;
    const auto kind = static_cast<int>(state.range(0));
    if (!screens.count(kind))
        screens[kind] = zorv::test::screenSample(static_cast<zorv::test::ScreenKind>(kind), kWidth, kHeight)
                            .convertToFormat(QImage::Format_RGBX8888);
    state.SetLabel(std::string(zorv::test::screenKindName(static_cast<zorv::test::ScreenKind>(kind))));
    return screens[kind];
}

void BM_EncodeScreen(benchmark::State& state)
{
    const QImage& screen = screenOfKind(state);
    zorv::PngOptions options;
    options.dotsPerInch = 72;
    if (state.range(1) == 0) {
        options.filter = zorv::PngFilter::sub;
        options.strategy = zorv::PngStrategy::matches;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto png = zorv::encodePng(screen, options);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_EncodeScreen)
    ->ArgNames({ "screen", "today" })
    ->ArgsProduct({ { 0, 1, 2, 3 }, { 0, 1 } })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Qt's own PNG writer (libpng, default settings): what a plain implementation would cost.
void BM_EncodePngWithQt(benchmark::State& state)
{
    const zorv::RgbaImage& image = desktop();
    const QImage wrapped(image.pixels.data(), image.width, image.height, static_cast<qsizetype>(image.rowBytes()),
        QImage::Format_RGBX8888);
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(wrapped);
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data().data());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_EncodePngWithQt)->Unit(benchmark::kMillisecond);

// Qt's writer on the same kinds of screen as BM_EncodeScreen, as RGB like ours.
void BM_EncodeScreenWithQt(benchmark::State& state)
{
    const QImage screen = screenOfKind(state).convertToFormat(QImage::Format_RGB888);
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(screen);
        bytes = buffer.size();
        benchmark::DoNotOptimize(buffer.data().data());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_EncodeScreenWithQt)->ArgName("screen")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state)
{
    const zorv::RgbaImage& image = desktop();
    const zorv::PixelSize size = zorv::thumbnailSize({ image.width, image.height }, 160);
    for (auto _ : state) {
        const zorv::RgbaImage thumb = zorv::downscale(image, size);
        benchmark::DoNotOptimize(thumb.pixels.data());
    }
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

// A large picture made straight RGBA a few rows at a time, as a history entry's files and
// thumbnail of an opened 16384-pixel-wide image are (a quarter of its height).
void BM_StraightRgbaOfALargePicture(benchmark::State& state)
{
    static const QImage picture = [] {
        QImage made(16384, 4096, QImage::Format_RGB32);
        made.fill(0x336699);
        return made;
    }();
    for (auto _ : state) {
        const QImage rgba = zorv::straightRgba(picture);
        benchmark::DoNotOptimize(rgba.constBits());
    }
}
BENCHMARK(BM_StraightRgbaOfALargePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
