#include "ZorvApp/recordingeditor/RecordingExporter.h"
#include "bench/BenchDesktop.h"
#include "bench/BenchPointer.h"
#include "core/util/ThreadPool.h"
#include "platform/engines/FrameConverter.h"
#include "platform/engines/Mp4Writer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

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
        auto converter = zorv::FrameConverter::make({ w, h }, writer.value()->pictureLayout());
        if (!converter)
            std::abort();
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
            writer.value()->writeVideo(converter.value()->convert(frame).value(), static_cast<double>(i) / kFps);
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

double seconds(const timeval& user, const timeval& system)
{
    return static_cast<double>(user.tv_sec + system.tv_sec) + static_cast<double>(user.tv_usec + system.tv_usec) / 1e6;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime, usage.ru_stime);
}

// Runs `command` and returns the processor seconds it took (every thread, user and system), or
// nothing when it couldn't run or failed.
std::optional<double> childCpuSeconds(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return seconds(usage.ru_utime, usage.ru_stime);
}

// The yardstick: ffmpeg doing the same job without our drawing. It decodes the same source,
// scales it to the video's place on the canvas and lays it over a background of the canvas's
// size, then encodes as our export does: libx264 with the same preset, average bit rate,
// key-frame interval, profile and threads, at the same frame rate, size and pixel format, the
// sound copied through. encoderSettings() below checks that the two files agree.
std::vector<std::string> ffmpegCommand(
    const zorv::RecordingProject& project, const zorv::RecordingEdits& edits, const QString& target)
{
    const auto composition = zorv::RecordingExporter::composition(project, edits);
    if (!composition)
        return {};
    const zorv::RecordingLayout& layout = composition.value().renderer->scene().layout();
    const auto even = [](double v) { return std::to_string(static_cast<long>(std::lround(v / 2) * 2)); };
    const int w = static_cast<int>(layout.canvasWidth);
    const int h = static_cast<int>(layout.canvasHeight);
    const zorv::VideoEncoding encoding = zorv::VideoEncoding::choose(w, h, kFps);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    const std::string graph = "color=c=0x4060a0:s=" + size + ":r=" + std::to_string(kFps)
        + "[bg];[0:v]scale=" + even(layout.image.width) + ":" + even(layout.image.height)
        + "[v];[bg][v]overlay=" + even(layout.image.x) + ":" + even(layout.image.y) + ":shortest=1,format=yuv420p";
    return { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", project.file("raw.mp4").toStdString(), "-filter_complex",
        graph, "-r", std::to_string(kFps), "-c:v", "libx264", "-preset", "superfast", "-profile:v", "high", "-b:v",
        std::to_string(encoding.bitRate), "-g", std::to_string(encoding.keyFrameInterval), "-threads",
        std::to_string(std::clamp(zorv::ThreadPool::hardwareThreads(), 1, 8)), "-c:a", "copy", target.toStdString() };
}

// ffmpeg encoding the very pictures our export made, with the same settings: the auto-zoom moves
// and scales the whole picture where the first yardstick lays a still frame over a plain colour, and
// x264 spends more on moving pictures. This one tells the encoder's share of the gap from ours.
std::vector<std::string> samePicturesCommand(
    const std::vector<std::string>& yardstick, const QString& exported, const QString& target)
{
    std::vector<std::string> command = yardstick;
    const auto input = std::find(command.begin(), command.end(), "-i");
    const auto graph = std::find(command.begin(), command.end(), "-filter_complex");
    if (input == command.end() || graph == command.end() || graph + 1 == command.end())
        return {};
    *(input + 1) = exported.toStdString();
    command.erase(graph, graph + 2);
    command.back() = target.toStdString();
    return command;
}

// What decides an encoder's work in a written file: libx264's own record of its settings (preset,
// threads, rate control …) and the video's size, pixel format, frame rate and picture count.
std::string encoderSettings(const QString& file)
{
    QFile video(file);
    if (!video.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = video.read(4 << 20);
    const qsizetype at = head.indexOf("options: ");
    if (at < 0)
        return {};
    const qsizetype end = head.indexOf('\0', at);
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
            QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=width,height,pix_fmt,avg_frame_rate,nb_read_packets"), QStringLiteral("-of"),
            QStringLiteral("compact=p=0"), file });
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {};
    return probe.readAllStandardOutput().trimmed().toStdString() + " "
        + head.mid(at, end < 0 ? -1 : end - at).toStdString();
}

// A whole MP4 export of the ten seconds; "realtime" is recording seconds per second of export.
// Each export is followed by the ffmpeg job of the same encoder settings, so both are measured
// under the same load; "vs_ffmpeg" is the median of the pairs' ratios of processor time (every
// thread, user and system). Run it pinned (taskset) on a quiet machine for figures to compare.
// The label says whether the two files' encoder settings agreed; the run fails when they don't.
// ZORV_BENCH_EXPORT_DIR keeps the exports there.
void BM_RecordingExportMp4(benchmark::State& state)
{
    const zorv::RecordingProject& project = benchProject();
    const zorv::RecordingEdits edits = benchEdits(static_cast<double>(state.range(0)));
    QTemporaryDir out;
    const std::vector<std::string> ffmpeg = ffmpegCommand(project, edits, out.filePath("ffmpeg.mp4"));
    double cpu = 0;
    double ffmpegCpu = 0;
    bool ffmpegRan = !ffmpeg.empty();
    std::vector<double> ratios;
    const std::vector<std::string> samePictures
        = samePicturesCommand(ffmpeg, out.filePath("export.mp4"), out.filePath("same.mp4"));
    double samePicturesCpu = 0;
    std::vector<double> samePicturesRatios;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        if (auto error = zorv::RecordingExporter::render(project, edits, out.filePath("export.mp4")))
            state.SkipWithError(error->description().c_str());
        const double taken = processCpuSeconds() - before;
        cpu += taken;
        state.PauseTiming();
        if (ffmpegRan) {
            const auto yardstick = childCpuSeconds(ffmpeg);
            ffmpegRan = yardstick.has_value();
            ffmpegCpu += yardstick.value_or(0);
            if (yardstick && *yardstick > 0)
                ratios.push_back(taken / *yardstick);
            const auto same = childCpuSeconds(samePictures);
            if (same && *same > 0) {
                samePicturesCpu += *same;
                samePicturesRatios.push_back(taken / *same);
            }
        }
        state.ResumeTiming();
    }
    // Kept for comparing the pictures of two builds (ffmpeg's psnr filter).
    if (const char* keep = std::getenv("ZORV_BENCH_EXPORT_DIR"))
        QFile::copy(out.filePath("export.mp4"),
            QString::fromLocal8Bit(keep) + QStringLiteral("/export-blur%1.mp4").arg(state.range(0)));
    const auto runs = static_cast<double>(state.iterations());
    state.counters["realtime"] = benchmark::Counter(kSeconds * runs, benchmark::Counter::kIsRate);
    state.counters["cores"] = zorv::ThreadPool::hardwareThreads();
    // Processor time of every thread per export: on a quiet machine with n cores the export
    // can't take less than this divided by n.
    state.counters["cpu_s"] = cpu / runs;
    state.counters["cpu_per_rec_s"] = cpu / runs / kSeconds;
    if (!ffmpegRan || ratios.empty())
        return;
    const std::string ours = encoderSettings(out.filePath("export.mp4"));
    const std::string theirs = encoderSettings(out.filePath("ffmpeg.mp4"));
    if (ours.empty() || ours != theirs) {
        state.SkipWithError(("not like for like: ours " + ours + "; ffmpeg " + theirs).c_str());
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ffmpeg_cpu_per_rec_s"] = ffmpegCpu / runs / kSeconds;
    state.counters["vs_ffmpeg"] = ratios[ratios.size() / 2];
    state.counters["vs_ffmpeg_min"] = ratios.front();
    state.counters["vs_ffmpeg_max"] = ratios.back();
    if (!samePicturesRatios.empty()) {
        std::sort(samePicturesRatios.begin(), samePicturesRatios.end());
        state.counters["same_pictures_cpu_per_rec_s"]
            = samePicturesCpu / static_cast<double>(samePicturesRatios.size()) / kSeconds;
        state.counters["vs_same_pictures"] = samePicturesRatios[samePicturesRatios.size() / 2];
    }
    state.SetLabel("same x264 settings, size, yuv420p, 30 fps, frames");
}
BENCHMARK(BM_RecordingExportMp4)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

} // namespace ZORV_UNITY_ID
} // namespace
