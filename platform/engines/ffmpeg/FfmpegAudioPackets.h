#pragma once

#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/engines/AudioPackets.h"

#include <filesystem>
#include <memory>
#include <optional>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

namespace zorv {

// The video engine's reader of stored sound (AudioPackets).
class FfmpegAudioPackets final : public AudioPackets {
public:
    static Expected<std::unique_ptr<FfmpegAudioPackets>, RecordingError> open(
        const std::filesystem::path& path, double start, double end);
    ~FfmpegAudioPackets() override;
    FfmpegAudioPackets(const FfmpegAudioPackets&) = delete;
    FfmpegAudioPackets& operator=(const FfmpegAudioPackets&) = delete;

    // The track the packets come from, for the writer that copies them.
    const AVStream* stream() const { return stream_; }

    std::optional<RecordingError> copyUntil(double until, Mp4Writer& writer) override;

private:
    FfmpegAudioPackets() = default;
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
