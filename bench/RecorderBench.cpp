#include "bench/BenchDesktop.h"
#include "bench/BenchWindows.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/Mp4Writer.h"
#include "platform/recording/StreamRecorder.h"
#include "platform/x11/XcbFrameSource.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {
namespace ZORV_UNITY_ID {

using zorv::bench::kDesktopHeight;
using zorv::bench::kDesktopWidth;

// Thirty captured 1920 × 1080 frames of the desktop picture with a window being dragged across
// it, as the X server hands them over (BGRX).
const std::vector<zorv::VideoFrame>& screenFrames()
{
    static const std::vector<zorv::VideoFrame> frames = [] {
        const zorv::RgbaImage& desktop = zorv::bench::desktopPicture();
        std::vector<zorv::VideoFrame> out;
        for (int i = 0; i < 30; ++i) {
            zorv::VideoFrame frame;
            frame.width = kDesktopWidth;
            frame.height = kDesktopHeight;
            frame.stride = static_cast<std::size_t>(kDesktopWidth) * 4;
            frame.bgrx.resize(frame.stride * kDesktopHeight);
            for (int y = 0; y < kDesktopHeight; ++y)
                for (int x = 0; x < kDesktopWidth; ++x) {
                    const std::uint8_t* p = desktop.row(y) + x * 4;
                    std::uint8_t* q = frame.bgrx.data() + static_cast<std::size_t>(y) * frame.stride + x * 4;
                    const bool dragged = x >= 200 + i * 24 && x < 600 + i * 24 && y >= 300 && y < 600;
                    q[0] = dragged ? 250 : p[2];
                    q[1] = dragged ? static_cast<std::uint8_t>(200 + (x + y) % 40) : p[1];
                    q[2] = dragged ? 240 : p[0];
                    q[3] = 0;
                }
            out.push_back(std::move(frame));
        }
        return out;
    }();
    return frames;
}

std::filesystem::path scratchFile(const char* name)
{
    char folder[] = "/tmp/zorv-bench-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    return std::filesystem::path(folder) / name;
}

// BGRX to limited-range BT.709 4:2:0 on the converter thread.
void BM_RecorderConvertFrame1080p(benchmark::State& state)
{
    const auto& frames = screenFrames();
    auto converter = zorv::FrameConverter::make({ kDesktopWidth, kDesktopHeight }, zorv::PictureLayout::yuv420p);
    if (!converter) {
        state.SkipWithError(converter.error().description().c_str());
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        auto picture = (*converter)->convert(frames[i++ % frames.size()]);
        benchmark::DoNotOptimize(picture);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecorderConvertFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

// Conversion and H.264 encoding of a 1920 × 1080 stream as fast as it goes, written to a file:
// how many frames a second the converter and encoder threads can take at most.
void BM_RecorderEncode1080p(benchmark::State& state)
{
    const int fps = static_cast<int>(state.range(0));
    const auto& frames = screenFrames();
    const auto file = scratchFile("encode.mp4");
    zorv::Mp4WriterSettings settings;
    settings.video = { kDesktopWidth, kDesktopHeight };
    settings.encoding = zorv::VideoEncoding::choose(kDesktopWidth, kDesktopHeight, fps);
    auto writer = zorv::Mp4Writer::open(file, settings);
    if (!writer) {
        state.SkipWithError(writer.error().description().c_str());
        return;
    }
    auto converter = zorv::FrameConverter::make(settings.video, (*writer)->pictureLayout());
    if (!converter) {
        state.SkipWithError(converter.error().description().c_str());
        return;
    }
    long long n = 0;
    for (auto _ : state) {
        auto picture = (*converter)->convert(frames[static_cast<std::size_t>(n) % frames.size()]);
        (*writer)->writeVideo(std::move(*picture), static_cast<double>(n) / fps);
        ++n;
    }
    // The encoder's look-ahead is emptied inside the measurement.
    if (auto failed = (*writer)->finish(static_cast<double>(n) / fps))
        state.SkipWithError(failed->description().c_str());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_RecorderEncode1080p)->Arg(30)->Arg(60)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bench's own capture: the prepared frames delivered at a steady rate on their own thread.
class PacedFrames final : public zorv::VideoSource {
public:
    explicit PacedFrames(int fps)
        : fps_(fps)
    {
    }
    zorv::PixelSize frameSize() const override { return { kDesktopWidth, kDesktopHeight }; }
    zorv::Expected<std::unique_ptr<zorv::SourceConnection>, std::string> connect(
        zorv::SourceCallbacks<zorv::VideoFrame> callbacks) override
    {
        struct Connection final : zorv::SourceConnection {
            std::jthread thread;
        };
        auto connection = std::make_unique<Connection>();
        connection->thread = std::jthread([this, callbacks](std::stop_token stop) {
            const double start = zorv::hostClockNow();
            for (long long i = 0; !stop.stop_requested(); ++i) {
                const double due = start + static_cast<double>(i) / fps_;
                std::this_thread::sleep_for(std::chrono::duration<double>(due - zorv::hostClockNow()));
                // Into a spent buffer where the recorder has one, as the X11 capture does.
                const zorv::VideoFrame& next = screenFrames()[static_cast<std::size_t>(i) % screenFrames().size()];
                zorv::VideoFrame frame = callbacks.spare ? callbacks.spare() : zorv::VideoFrame {};
                frame.width = next.width;
                frame.height = next.height;
                frame.stride = next.stride;
                frame.bgrx.assign(next.bgrx.begin(), next.bgrx.end());
                frame.time = zorv::hostClockNow();
                callbacks.deliver(std::move(frame));
                ++delivered;
            }
        });
        return std::unique_ptr<zorv::SourceConnection>(std::move(connection));
    }
    std::atomic<long long> delivered { 0 };

private:
    int fps_;
};

// A real-time 1920 × 1080 recording through the whole pipeline for 4 seconds: the frame rate
// that reaches the file, the frames dropped because the pipeline was full, and the most frames
// (and MiB) that waited between capture and file at once.
void BM_RecorderRealTime1080p(benchmark::State& state)
{
    const int fps = static_cast<int>(state.range(0));
    screenFrames();
    double captured = 0;
    double written = 0;
    double dropped = 0;
    double seconds = 0;
    double peakFrames = 0;
    double peakBytes = 0;
    for (auto _ : state) {
        auto source = std::make_unique<PacedFrames>(fps);
        PacedFrames* frames = source.get();
        zorv::StreamRecorderParts parts;
        parts.video = std::move(source);
        parts.videoSize = { kDesktopWidth, kDesktopHeight };
        parts.fps = fps;
        const auto file = scratchFile("realtime.mp4");
        parts.file = file;
        auto recorder = zorv::StreamRecorder::make(std::move(parts));
        if (!recorder) {
            state.SkipWithError(recorder.error().description().c_str());
            return;
        }
        const double start = zorv::hostClockNow();
        (*recorder)->start();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const auto failed = (*recorder)->stop();
        seconds += zorv::hostClockNow() - start;
        if (failed)
            state.SkipWithError(failed->description().c_str());
        dropped += (*recorder)->framesDropped();
        written += static_cast<double>((*recorder)->framesWritten());
        peakFrames = std::max(peakFrames, static_cast<double>((*recorder)->queuePeak().frames));
        peakBytes = std::max(peakBytes, static_cast<double>((*recorder)->queuePeak().bytes));
        captured += static_cast<double>(frames->delivered.load());
        recorder->reset();
        std::filesystem::remove_all(file.parent_path());
    }
    state.counters["fps"] = written / (4.0 * static_cast<double>(state.iterations()));
    state.counters["captured_fps"] = captured / (4.0 * static_cast<double>(state.iterations()));
    state.counters["dropped"] = dropped / static_cast<double>(state.iterations());
    state.counters["queued_max"] = peakFrames;
    state.counters["queued_MiB"] = peakBytes / (1 << 20);
    state.counters["stop_s"]
        = (seconds - 4.0 * static_cast<double>(state.iterations())) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecorderRealTime1080p)->Arg(30)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Another source's frames, counted as they are delivered.
class CountedFrames final : public zorv::VideoSource {
public:
    explicit CountedFrames(std::unique_ptr<zorv::VideoSource> inner)
        : inner_(std::move(inner))
    {
    }
    zorv::PixelSize frameSize() const override { return inner_->frameSize(); }
    zorv::Expected<std::unique_ptr<zorv::SourceConnection>, std::string> connect(
        zorv::SourceCallbacks<zorv::VideoFrame> callbacks) override
    {
        auto deliver = std::move(callbacks.deliver);
        callbacks.deliver = [this, deliver = std::move(deliver)](zorv::VideoFrame&& frame) {
            ++delivered;
            deliver(std::move(frame));
        };
        return inner_->connect(std::move(callbacks));
    }
    std::atomic<long long> delivered { 0 };

private:
    std::unique_ptr<zorv::VideoSource> inner_;
};

// A real-time 1080p30 recording of the session's screen (scripts/with-display.sh gives it
// Xvfb) for 4 seconds with ten windows on it, read as the application reads it: plain (0), or
// through a window filter that leaves out two of the windows (1), so the desktop and the windows
// under them are composed again for every frame. Compare fps and dropped frames of the two in
// the same run; skipped without an X server.
void BM_RecorderScreen1080p30(benchmark::State& state)
{
    const bool filtered = state.range(0) != 0;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no X11 display");
        return;
    }
    const std::vector<std::uint32_t> windows = zorv::bench::tenWindows();
    if (windows.size() < 10) {
        state.SkipWithError("the benchmark's windows didn't come up (xmessage)");
        return;
    }
    constexpr int fps = 30;
    double written = 0;
    double dropped = 0;
    for (auto _ : state) {
        std::string failure;
        auto capture = zorv::XcbDisplayCapture::connect(&failure);
        if (!capture) {
            state.SkipWithError(failure.c_str());
            return;
        }
        if (filtered && !capture->filtersWindows()) {
            state.SkipWithError("the X server can't compose windows (no Composite)");
            return;
        }
        zorv::WindowFilter filter;
        if (filtered) {
            // What a recording leaves out, and two windows that are on screen.
            filter.leaveOutOwnWindows = true;
            filter.leaveOutNotifications = true;
            filter.leaveOut = { windows[0], windows[5] };
        }
        auto source = std::make_unique<CountedFrames>(std::make_unique<zorv::XcbFrameSource>(
            std::move(capture), 0, zorv::PixelRect { 0, 0, kDesktopWidth, kDesktopHeight }, fps, filter));
        CountedFrames* frames = source.get();
        zorv::StreamRecorderParts parts;
        parts.video = std::move(source);
        parts.videoSize = { kDesktopWidth, kDesktopHeight };
        parts.fps = fps;
        parts.file = scratchFile("screen.mp4");
        auto recorder = zorv::StreamRecorder::make(std::move(parts));
        if (!recorder) {
            state.SkipWithError(recorder.error().description().c_str());
            return;
        }
        if (auto failed = (*recorder)->start()) {
            state.SkipWithError(failed->description().c_str());
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(4));
        if (auto failed = (*recorder)->stop())
            state.SkipWithError(failed->description().c_str());
        dropped += (*recorder)->framesDropped();
        written += static_cast<double>(frames->delivered.load() - (*recorder)->framesDropped());
    }
    state.counters["fps"] = written / (4.0 * static_cast<double>(state.iterations()));
    state.counters["dropped"] = dropped / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecorderScreen1080p30)
    ->ArgName("filtered")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace ZORV_UNITY_ID
} // namespace
