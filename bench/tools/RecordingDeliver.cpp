// Delivers a recorded video the way the application does once a recording stops: the plain
// look with the pointer drawn over it, encoded into the finished MP4. For timing from outside
// against a plain re-encode (scripts/bench-recording-render.sh).
//   zorv-deliver RAW_VIDEO OUTPUT
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/recording/RecordingSaver.h"
#include "ZorvApp/recordingeditor/RecordingExporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

// A pointer circling over a 1080p screen for a minute, clicking every two seconds.
zorv::CursorTrack circlingPointer()
{
    zorv::CursorTrack track;
    for (int i = 0; i <= 60 * 60; ++i) {
        const double t = i / 60.0;
        track.samples.push_back({ t, 960 + 600 * std::cos(t * 0.9), 540 + 320 * std::sin(t * 1.3) });
    }
    for (int i = 1; i < 30; ++i) {
        const double t = 2.0 * i;
        track.clicks.push_back({ t, 960 + 600 * std::cos(t * 0.9), 540 + 320 * std::sin(t * 1.3) });
    }
    track.shapes = { { 18, 24, 2, 2 } };
    return track;
}

zorv::RgbaImage arrow()
{
    zorv::RgbaImage image = zorv::RgbaImage::blank(36, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 36 && x <= y * 3 / 4; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            const bool edge = x < 3 || x + 3 > y * 3 / 4 || y > 44;
            p[0] = p[1] = p[2] = edge ? 255 : 0;
            p[3] = 255;
        }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorv-deliver RAW_VIDEO OUTPUT\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // What the application's composition root owns.
    zorv::WorkerPools pools;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const zorv::RecordingProject project { dir.path() };
    std::error_code error;
    const std::filesystem::path raw = project.file("raw.mp4").toStdString();
    std::filesystem::create_hard_link(argv[1], raw, error);
    if (error && !std::filesystem::copy_file(argv[1], raw, error)) {
        std::fprintf(stderr, "zorv-deliver: can't read %s\n", argv[1]);
        return 1;
    }
    zorv::RecordingProject::Info info;
    info.fps = 30;
    info.showsCursor = true;
    info.showsClicks = true;
    if (project.save(info, circlingPointer(), { arrow() })) {
        std::fprintf(stderr, "zorv-deliver: can't write the project\n");
        return 1;
    }
    if (const auto failed = zorv::RecordingExporter::render(
            project, zorv::RecordingSaver::plainEdits(info), QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "zorv-deliver: %s\n", failed->description().c_str());
        return 1;
    }
    return 0;
}
