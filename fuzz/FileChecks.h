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

// Nothing when the input behaved; otherwise what went wrong.
inline std::optional<std::string> checkFiles(std::string_view bytes)
{
    if (auto failure = checkImage(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "image"))
        return failure;

    if (const auto project = ZorvProject::decode(bytes)) {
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

    // cursor.json and edits.json: their round trips are checked by the decoders target; here
    // they only must not crash or throw.
    (void)CursorTrack::decode(bytes);
    (void)RecordingEdits::decode(bytes);
    return std::nullopt;
}

} // namespace zorv::fuzz
