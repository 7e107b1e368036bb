#include "ZorvApp/recordingeditor/RecordingExporter.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchPointer.h"
#include "core/util/ThreadPool.h"
#include "platform/recording/FrameConverter.h"
#include "platform/recording/Mp4Writer.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>

namespace {
namespace ZORV_UNITY_ID {

constexpr double kSeconds = 10;
constexpr int kFps = 30;

zorv::CursorTrack circlingPointer()
{
    return zorv::bench::circlingPointer(kSeconds);
}

// Ten seconds of a 1080p30 recording: the desktop with a window dragged across it, as the
// recorder writes it, with the pointer log beside it.
const zorv::RecordingProject& benchProject()
{
    static QTemporaryDir dir;
    static const zorv::RecordingProject project = [] {
        zorv::RecordingProject p { dir.path() };
        const int w = zorv::bench::kDesktopWidth;
        const int h = zorv::bench::kDesktopHeight;
        zorv::Mp4WriterSettings settings;
        settings.video = { w, h };
        settings.encoding = zorv::VideoEncoding::choose(w, h, kFps);
        settings.audioTracks = { 2 };
        auto writer = zorv::Mp4Writer::open(p.file("raw.mp4").toStdString(), settings);
        if (!writer)
            std::abort();
        zorv::FrameConverter converter({ w, h }, writer.value()->pictureLayout());
        const zorv::RgbaImage& desktop = zorv::bench::desktopPicture();
        for (int i = 0; i < static_cast<int>(kSeconds * kFps); ++i) {
            zorv::VideoFrame frame { w, h, static_cast<std::size_t>(w) * 4, {}, 0 };
            frame.bgrx.resize(frame.stride * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* s = desktop.row(y) + x * 4;
                    std::uint8_t* d = frame.bgrx.data() + frame.stride * y + x * 4;
                    const bool dragged = x >= 200 + i * 4 && x < 600 + i * 4 && y >= 300 && y < 600;
                    d[0] = dragged ? 250 : s[2];
                    d[1] = dragged ? static_cast<std::uint8_t>(200 + (x + y) % 40) : s[1];
                    d[2] = dragged ? 240 : s[0];
                }
            writer.value()->writeVideo(converter.convert(frame).value(), static_cast<double>(i) / kFps);
        }
        zorv::AudioBlock sound { 2, std::vector<float>(static_cast<std::size_t>(kSeconds * 48000 * 2), 0.1f), 0 };
        writer.value()->writeAudio(0, sound, 0);
        if (writer.value()->finish(kSeconds))
            std::abort();
        zorv::RecordingProject::Info info;
        info.fps = kFps;
        if (p.save(info, circlingPointer(), { zorv::bench::arrowPointer() }))
            std::abort();
        return p;
    }();
    return project;
}

// The edited look: a gradient background around the card, zooms on the clicks, a larger
// smoothed pointer with click rings, and motion blur when asked.
zorv::RecordingEdits benchEdits(double motionBlur)
{
    zorv::RecordingEdits edits;
    edits.style.backgroundOn = true;
    edits.style.background.backdrop = zorv::Presentation::Backdrop::gradient(2);
    edits.style.autoZoom = true;
    edits.style.cursor.size = 1.5;
    edits.style.cursor.smoothing = 0.5;
    edits.style.motionBlur = motionBlur;
    edits.regenerateZooms(circlingPointer().clicks, kSeconds);
    return edits;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A whole MP4 export of the ten seconds; "realtime" is recording seconds per second of export.
void BM_RecordingExportMp4(benchmark::State& state)
{
    const zorv::RecordingProject& project = benchProject();
    const zorv::RecordingEdits edits = benchEdits(static_cast<double>(state.range(0)));
    QTemporaryDir out;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        if (auto error = zorv::RecordingExporter::render(project, edits, out.filePath("export.mp4")))
            state.SkipWithError(error->description().c_str());
    }
    state.counters["realtime"]
        = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cores"] = zorv::ThreadPool::hardwareThreads();
    // Processor time of every thread per export: on a quiet machine with n cores the export
    // can't take less than this divided by n.
    state.counters["cpu_s"] = (processCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordingExportMp4)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace ZORV_UNITY_ID
} // namespace
