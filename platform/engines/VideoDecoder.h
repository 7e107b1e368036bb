#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/engines/FrameConverter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace zorv {

// One decoded picture of a video: straight RGBA, opaque, at the decoder's output size.
struct DecodedFrame {
    RgbaImage image;
    double time = 0; // presentation time in seconds, as stored in the file
};

// Reads the first video track of a media file picture by picture, in presentation order, as
// RGBA scaled to the size asked for. One thread at a time. Made by the video engine.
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
    static Expected<std::unique_ptr<VideoDecoder>, RecordingError> open(const std::filesystem::path& path)
    {
        return open(path, Options {});
    }
    virtual ~VideoDecoder() = default;

    // The video's own size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelSize outputSize() const = 0;
    // Of the whole file, in seconds; 0 when unknown.
    virtual double duration() const = 0;
    // Frames per second as the file states it; 0 when unknown.
    virtual double frameRate() const = 0;
    virtual int audioTrackCount() const = 0;

    // The next picture; nothing at the end or after a failure (see failure()).
    std::optional<DecodedFrame> next()
    {
        DecodedFrame frame;
        if (!next(frame))
            return std::nullopt;
        return frame;
    }
    // The same, into `frame`, reusing its pixel buffer; false at the end or after a failure.
    virtual bool next(DecodedFrame& frame) = 0;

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
    virtual std::optional<double> nextBgra(const Rows& rows) = 0;

    // The next picture as decoded, unconverted and at the video's own size, with its time; it
    // may share its pixels with the decoder (FrameConverter::adopt makes it writable). Nothing
    // at the end or after a failure.
    struct Picture {
        VideoPicturePtr frame;
        double time = 0;
    };
    virtual std::optional<Picture> nextPicture() = 0;

    // The time of the picture next() would return, without converting it; nothing at the end.
    virtual std::optional<double> nextTime() = 0;
    // Passes over the pictures up to `seconds` and converts only the latest of them, the one on
    // screen then, into `frame`. False, with `frame` untouched, when no picture not yet handed
    // out starts by then (the next one stays for later), at the end, or after a failure.
    virtual bool advanceTo(double seconds, DecodedFrame& frame) = 0;

    // Moves so that next() returns the picture on screen at `seconds` (the latest one whose
    // time is at most that, or the first one when the time is before it), then those after it.
    virtual bool seek(double seconds) = 0;

    // The first failure to read or decode; reaching the end is not one.
    virtual const std::optional<RecordingError>& failure() const = 0;
};

} // namespace zorv
