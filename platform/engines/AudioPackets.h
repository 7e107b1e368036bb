#pragma once

#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace zorv {

class Mp4Writer;

// The stored packets of a media file's first audio track over a span of time, for passing a
// recording's sound through an export without decoding it (Mp4WriterSettings::copiedAudio). One
// thread at a time. Made by the video engine.
class AudioPackets {
public:
    // Nothing (and no reader) when the file has no audio track; writeFailed when it can't be read.
    static Expected<std::unique_ptr<AudioPackets>, RecordingError> open(
        const std::filesystem::path& path, double start, double end);
    virtual ~AudioPackets() = default;

    // Writes the packets that start before `until` (seconds of the file, at most the span's end)
    // into `writer`, which copies them, timed from the span's start. Packets that start before the
    // span are left out. Nothing, or why the file couldn't be read.
    virtual std::optional<RecordingError> copyUntil(double until, Mp4Writer& writer) = 0;
};

} // namespace zorv
