#pragma once

#include "platform/engines/MediaEngine.h"

namespace zorv {

// The media module's engine: FFmpeg for video, libpulse for playing sound.
class FfmpegMediaEngine final : public MediaEngine {
public:
    // Also takes libav's own log lines, from then on, into the host's log.
    explicit FfmpegMediaEngine(Host* host);
    ~FfmpegMediaEngine() override;

    Expected<std::unique_ptr<Mp4Writer>, RecordingError> openMp4Writer(
        const std::filesystem::path& path, const Mp4WriterSettings& settings) override;
    Expected<std::unique_ptr<VideoDecoder>, RecordingError> openVideoDecoder(
        const std::filesystem::path& path, const VideoDecoder::Options& options) override;
    Expected<std::unique_ptr<GifWriter>, RecordingError> createGifWriter(
        const std::filesystem::path& path, int width, int height, double frameDelay) override;
    Expected<std::unique_ptr<AudioPackets>, RecordingError> openAudioPackets(
        const std::filesystem::path& path, double start, double end) override;
    std::unique_ptr<FrameConverter> makeFrameConverter(PixelSize output, PictureLayout layout, int threads) override;
    std::unique_ptr<SoundPlayback> makeSoundPlayback(const std::filesystem::path& file) override;
    // In FfmpegAudioTrackMixer.cpp.
    std::optional<RecordingError> mixDown(const std::filesystem::path& file, const std::atomic<bool>* cancel) override;
    // In FfmpegVideoRepair.cpp.
    Expected<VideoRepair::WholeFrames, RecordingError> keepWholeFrames(
        const std::filesystem::path& file, const std::atomic<bool>* cancel) override;

private:
    Host& host_;
};

} // namespace zorv
