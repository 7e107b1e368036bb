#pragma once

#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"

#include <filesystem>
#include <memory>
#include <optional>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace zorv {

class Mp4Writer;

// The stored packets of a media file's first audio track over a span of time, for passing a
// recording's sound through an export without decoding it. One thread at a time.
class AudioPackets {
public:
    // Nothing (and no reader) when the file has no audio track; writeFailed when it can't be read.
    static Expected<std::unique_ptr<AudioPackets>, RecordingError> open(
        const std::filesystem::path& path, double start, double end);
    ~AudioPackets();
    AudioPackets(const AudioPackets&) = delete;
    AudioPackets& operator=(const AudioPackets&) = delete;

    // The track the packets come from, for Mp4WriterSettings::copiedAudio.
    const AVStream* stream() const { return stream_; }

    // Writes the packets that start before `until` (seconds of the file, at most the span's end)
    // into `writer`, timed from the span's start. Packets that start before the span are left out.
    // Nothing, or why the file couldn't be read.
    std::optional<RecordingError> copyUntil(double until, Mp4Writer& writer);

private:
    AudioPackets() = default;
    bool readNext();

    AVFormatContext* input_ = nullptr;
    AVStream* stream_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool held_ = false; // packet_ holds a packet not yet written
    bool ended_ = false;
    double start_ = 0;
    double end_ = 0;
    std::optional<RecordingError> failure_;
};

} // namespace zorv
