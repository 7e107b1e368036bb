// Delivers a recorded video the way the application does once a recording stops: the plain
// look with the pointer drawn over it, encoded into the finished MP4. For timing from outside
// against a plain re-encode (scripts/bench-recording-render.sh).
//   zorv-deliver RAW_VIDEO OUTPUT
#include "ZorvApp/base/WorkerPools.h"
#include "ZorvApp/recording/RecordingSaver.h"
#include "ZorvApp/recordingeditor/RecordingExporter.h"
#include "bench/BenchPointer.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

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
    if (project.save(info, zorv::bench::circlingPointer(60), { zorv::bench::arrowPointer() })) {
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
