#pragma once

// What the readers of files the user opens must hold for any input at all: the image reader
// stays within its limits and its memory budget, the project reader and the recording documents
// (info.json, cursor.json, edits.json) never crash and keep their values within sane ranges.
// Shared by the libFuzzer target and the seeded test driver in app_tests.

#include "ZorvApp/base/ImageFile.h"
#include "ZorvApp/recording/RecordingProject.h"
#include "core/annotation/CanvasLimits.h"
#include "core/history/ZorvProject.h"
#include "core/recording/CursorTrack.h"
#include "core/recording/RecordingEdits.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <string_view>

namespace zorv::fuzz {

// Small enough that every input is quick, large enough for every image of a few pixels.
constexpr qint64 kFuzzBudget = 64LL * 1024 * 1024;

inline std::optional<std::string> checkImage(const QByteArray& bytes, const char* what)
{
    ImageFile::Options options;
    options.budgetBytes = kFuzzBudget;
    const auto image = ImageFile::decode(bytes, options);
    if (!image)
        return std::nullopt;
    if (image->isNull())
        return std::string(what) + ": an empty image passed for a read one";
    if (!CanvasLimits::allows(image->width(), image->height()))
        return std::string(what) + ": an image beyond the canvas limits";
    if (image->sizeInBytes() > kFuzzBudget)
        return std::string(what) + ": an image beyond the memory budget";
    return std::nullopt;
}

// The bytes as a recording's "cursor.json", read the way the editor and the exports read it:
// within its limits, and never a shape without its picture (no "cursor-N.png" exists here).
// Its round trip is checked by the decoders target.
inline std::optional<std::string> checkCursorFile(std::string_view bytes)
{
    static const QTemporaryDir folder;
    const RecordingProject project { folder.path() };
    QFile file(project.file("cursor.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return std::string("cursor.json: the input couldn't be written");
    file.close();
    const RecordingProject::Cursor cursor = project.loadCursor();
    if (cursor.tooLarge != !CursorTrack::limits.allow(bytes))
        return std::string("cursor.json: refused as too large against its limits, or let through beyond them");
    if (!cursor.track.shapes.empty() || !cursor.images.empty())
        return std::string("cursor.json: a pointer shape kept without its picture");
    if (const auto track = CursorTrack::decode(bytes); track && cursor.track != track->withShapesKept({}))
        return std::string("cursor.json: the file reader and the decoder disagree");
    return std::nullopt;
}

// Nothing when the input behaved; otherwise what went wrong.
inline std::optional<std::string> checkFiles(std::string_view bytes)
{
    if (auto failure = checkImage(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "image"))
        return failure;

    if (const auto project = ZorvProject::decode(bytes)) {
        if (!ZorvProject::limits.allow(bytes))
            return std::string("project: a file beyond the limits was parsed");
        const std::string& png = project->imagePNG;
        if (auto failure = checkImage(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "project image"))
            return failure;
    }

    if (const auto info = RecordingProject::Info::decode(bytes)) {
        if (info->duration && !(*info->duration >= 0 && *info->duration <= RecordingProject::Info::kMaxDuration))
            return std::string("info.json: a duration beyond the sane range was kept");
        const auto written = info->encoded();
        if (!written)
            return std::string("info.json decoded but does not encode");
        if (RecordingProject::Info::decode(*written) != info)
            return "info.json does not survive a round trip: " + *written;
    }

    if (auto failure = checkCursorFile(bytes))
        return failure;

    // edits.json: its round trip is checked by the decoders target; here it only must not crash
    // or throw.
    (void)RecordingEdits::decode(bytes);
    return std::nullopt;
}

} // namespace zorv::fuzz
