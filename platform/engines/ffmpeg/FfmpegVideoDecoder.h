#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/engines/VideoDecoder.h"
#include "platform/engines/ffmpeg/FfmpegFrameConverter.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace zorv {

// The video engine's reader of videos (VideoDecoder).
class FfmpegVideoDecoder final : public VideoDecoder {
public:
    static Expected<std::unique_ptr<FfmpegVideoDecoder>, RecordingError> open(
        const std::filesystem::path& path, const Options& options);
    ~FfmpegVideoDecoder() override;
    FfmpegVideoDecoder(const FfmpegVideoDecoder&) = delete;
    FfmpegVideoDecoder& operator=(const FfmpegVideoDecoder&) = delete;

    int width() const override { return width_; }
    int height() const override { return height_; }
    PixelSize outputSize() const override { return output_; }
    double duration() const override { return duration_; }
    double frameRate() const override { return frameRate_; }
    int audioTrackCount() const override { return audioTracks_; }
    bool next(DecodedFrame& frame) override;
    std::optional<double> nextBgra(const Rows& rows) override;
    std::optional<Picture> nextPicture() override;
    std::optional<double> nextTime() override;
    bool advanceTo(double seconds, DecodedFrame& frame) override;
    bool seek(double seconds) override;
    const std::optional<RecordingError>& failure() const override { return failure_; }

private:
    FfmpegVideoDecoder() = default;
    bool fail(const std::string& what, int error);
    // The next decoded picture into `into`; false at the end or on failure.
    bool decode(AVFrame* into);
    // Puts the next picture in pending_; false at the end or on failure.
    bool fill();
    // Takes the next picture, left in pending_, for handing out; false at the end or on failure.
    bool takeNext();
    void resolveSeek();
    double timeOf(const AVFrame* frame) const;
    bool convert(const AVFrame* frame, DecodedFrame& out);
    // `frame` at the output size in `format` (RGBA or BGRA) into rows `stride` bytes apart.
    bool convertInto(const AVFrame* frame, int format, std::uint8_t* data, std::size_t stride);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr; // the picture being converted
    AVFrame* pending_ = nullptr; // decoded, handed out next
    AVFrame* ahead_ = nullptr; // decoded past a seek's target, handed out after pending_
    bool hasPending_ = false;
    bool hasAhead_ = false;
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> staging_; // converted rows, padded
    int stream_ = -1;
    int width_ = 0;
    int height_ = 0;
    PixelSize output_;
    double duration_ = 0;
    double frameRate_ = 0;
    int audioTracks_ = 0;
    double timeBase_ = 0;
    std::optional<double> seekTarget_;
    bool drained_ = false; // the end of the file was sent to the decoder
    bool ended_ = false;
    std::optional<RecordingError> failure_;
};

} // namespace zorv
