#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/recording/FrameConverter.h"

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

// One decoded picture of a video: straight RGBA, opaque, at the decoder's output size.
struct DecodedFrame {
    RgbaImage image;
    double time = 0; // presentation time in seconds, as stored in the file
};

// Reads the first video track of a media file picture by picture, in presentation order, as
// RGBA scaled to the size asked for. One thread at a time.
class VideoDecoder {
public:
    struct Options {
        // The size of the pictures handed out; the video's own size when absent.
        std::optional<PixelSize> outputSize;
        // Decoding threads; 0 for as many as the machine has. A probe that reads a picture or two
        // takes one: more only delay the first picture and leave their heaps behind.
        int threads = 0;
    };

    // The largest side accepted, of the video or of the output; larger sizes come from damaged
    // files and are refused before anything is allocated for them.
    static constexpr int maxSide = 16384;

    // Fails with noFrames when the file has no video track, and with writeFailed and the
    // reason when it can't be read or decoded.
    static Expected<std::unique_ptr<VideoDecoder>, RecordingError> open(
        const std::filesystem::path& path, const Options& options);
    // Inline so the executable's entry with options stays the one way in.
    static Expected<std::unique_ptr<VideoDecoder>, RecordingError> open(const std::filesystem::path& path)
    {
        return open(path, Options {});
    }
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // The video's own size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    PixelSize outputSize() const { return output_; }
    // Of the whole file, in seconds; 0 when unknown.
    double duration() const { return duration_; }
    // Frames per second as the file states it; 0 when unknown.
    double frameRate() const { return frameRate_; }
    int audioTrackCount() const { return audioTracks_; }

    // The next picture; nothing at the end or after a failure (see failure()).
    std::optional<DecodedFrame> next();
    // The same, into `frame`, reusing its pixel buffer; false at the end or after a failure.
    bool next(DecodedFrame& frame);

    // Memory lent by the caller for one picture at the output size: `stride` bytes a row, a
    // multiple of 64 and at least 4 × width, with 64 spare bytes after the last row, as the
    // converter's vector code writes whole blocks.
    struct Rows {
        std::uint8_t* data = nullptr;
        std::size_t stride = 0;
        std::size_t bytes = 0;
    };
    // The next picture as opaque B, G, R, A bytes (a canvas's own order, so it is drawn without
    // converting again) into `rows`; its time. Nothing at the end, after a failure, or for rows
    // that don't fit.
    std::optional<double> nextBgra(const Rows& rows);

    // The next picture as decoded, unconverted and at the video's own size, with its time; it
    // may share its pixels with the decoder (FrameConverter::adopt makes it writable). Nothing
    // at the end or after a failure.
    struct Picture {
        AVFramePtr frame;
        double time = 0;
    };
    std::optional<Picture> nextPicture();

    // The time of the picture next() would return, without converting it; nothing at the end.
    std::optional<double> nextTime();
    // Passes over the pictures up to `seconds` and converts only the latest of them, the one on
    // screen then, into `frame`. False, with `frame` untouched, when no picture not yet handed
    // out starts by then (the next one stays for later), at the end, or after a failure.
    bool advanceTo(double seconds, DecodedFrame& frame);

    // Moves so that next() returns the picture on screen at `seconds` (the latest one whose
    // time is at most that, or the first one when the time is before it), then those after it.
    bool seek(double seconds);

    // The first failure to read or decode; reaching the end is not one.
    const std::optional<RecordingError>& failure() const { return failure_; }

private:
    VideoDecoder() = default;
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
