#pragma once

#include "core/recording/RecordingError.h"
#include "core/recording/StreamSession.h"
#include "core/recording/VideoEncoding.h"
#include "core/util/Expected.h"
#include "platform/engines/MediaFrames.h"
#include "platform/engines/Mp4Writer.h"
#include "platform/engines/ffmpeg/FfmpegFrameConverter.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVPacket;

namespace zorv {

// The video engine's MP4 writer (Mp4Writer).
class FfmpegMp4Writer final : public Mp4Writer {
public:
    static Expected<std::unique_ptr<FfmpegMp4Writer>, RecordingError> open(
        const std::filesystem::path& path, const Mp4WriterSettings& settings);
    ~FfmpegMp4Writer() override;
    FfmpegMp4Writer(const FfmpegMp4Writer&) = delete;
    FfmpegMp4Writer& operator=(const FfmpegMp4Writer&) = delete;

    PictureLayout pictureLayout() const override { return layout_; }
    void writeVideo(VideoPicturePtr picture, double fileTime) override;
    void writeAudio(std::size_t track, const AudioBlock& block, double fileTime) override;
    // A packet read from the settings' copied stream, its times moved `shift` seconds earlier.
    // The packet is left empty.
    void writeCopiedAudio(AVPacket* packet, double shift);
    std::optional<RecordingError> finish(double endTime) override;
    void abandon() override;
    const std::optional<RecordingError>& failure() const override { return failure_; }

private:
    struct AudioTrack;

    FfmpegMp4Writer() = default;
    bool fail(const std::string& what, int error);
    bool openVideo(const Mp4WriterSettings& settings);
    bool openAudio(int channels);
    void encodeVideo(AVFrame* picture);
    void encodeAudioFrames(AudioTrack& track, bool flush);
    void drain(AVCodecContext* codec, AVStream* stream, bool videoDurations);
    bool writePacket(AVPacket* packet, AVCodecContext* codec, AVStream* stream);
    void writeLastVideoPacket(std::int64_t end);
    void closeFile();
    void releaseEncoders();
    void syncToDisk();

    std::filesystem::path path_;
    std::optional<RecordingError> failure_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_ = nullptr;
    AVStream* videoStream_ = nullptr;
    const AVStream* copiedSource_ = nullptr;
    AVStream* copiedStream_ = nullptr;
    AVPacket* packet_ = nullptr;
    PictureLayout layout_ = PictureLayout::yuv420p;
    std::vector<std::unique_ptr<AudioTrack>> audio_;
    AVFramePtr held_; // the newest picture, waiting for the next to know its duration
    int fps_ = 30;
    std::int64_t lastPts_ = -1; // of the newest picture, in the video time base
    std::map<std::int64_t, std::int64_t> durations_; // pts → duration of pictures in the encoder
    // The newest video packet in decode order, held until the next: the file's samples end with
    // the last one stored, so that one carries the video's end.
    AVPacket* heldPacket_ = nullptr;
    std::int64_t firstPts_ = 0; // of the first video packet, in the video time base
    std::int64_t firstDts_ = 0;
    bool sawVideoPacket_ = false;
    bool fragmented_ = false;
    bool headerWritten_ = false;
    bool closed_ = false;
};

} // namespace zorv
