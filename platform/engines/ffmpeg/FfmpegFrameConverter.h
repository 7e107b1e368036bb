/*
 * Declares the video engine's FFmpeg-backed picture and converter. FfmpegPicture owns one AVFrame
 * through AVFramePtr and lets the engine move it in and out. FfmpegFrameConverter makes these
 * pictures at a fixed output size and layout, and keeps its swscale contexts and buffer pool
 * between calls. Forward declarations keep FFmpeg's headers out of every file that includes this
 * one.
 */
#pragma once

#include "platform/engines/FrameConverter.h"

#include <memory>

struct AVBufferPool;
struct AVFrame;
struct SwsContext;

namespace zorv {

// The deleter is defined in the .cpp, so only that file needs libavutil.
struct AVFrameFree {
    void operator()(AVFrame* frame) const;
};
// An encoder's picture, owned.
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameFree>;

// The video engine's pictures: an AVFrame each.
class FfmpegPicture final : public VideoPicture {
public:
    explicit FfmpegPicture(AVFramePtr frame)
        : frame_(std::move(frame))
    {
    }
    // The picture's frame; null stays null.
    static VideoPicturePtr wrap(AVFramePtr frame);
    // The frame of a picture the engine made, which the picture no longer holds.
    static AVFramePtr take(VideoPicturePtr picture);

    PixelSize size() const override;
    std::size_t bytes() const override;
    Area readArea(Area area, VideoFrame& out) const override;
    void writeArea(const VideoFrame& drawn, const VideoFrame& before, Area area) override;
    std::array<int, 3> yuvAt(int x, int y) const override;
    VideoPicturePtr share() const override;

private:
    // This is null after take has moved the frame out.
    AVFramePtr frame_;
};

class FfmpegFrameConverter final : public FrameConverter {
public:
    FfmpegFrameConverter(PixelSize output, PictureLayout layout, int threads);
    ~FfmpegFrameConverter() override;
    // The converter owns raw swscale contexts and a pool that its destructor frees, so copying it
    // is not allowed.
    FfmpegFrameConverter(const FfmpegFrameConverter&) = delete;
    FfmpegFrameConverter& operator=(const FfmpegFrameConverter&) = delete;

    PixelSize outputSize() const override { return output_; }
    Expected<VideoPicturePtr, std::string> convert(const VideoFrame& frame) override;
    Expected<VideoPicturePtr, std::string> convert(
        const std::uint8_t* bgrx, std::size_t bytes, int width, int height, std::size_t stride) override;
    Expected<VideoPicturePtr, std::string> adopt(VideoPicturePtr decoded) override;

private:
    Expected<AVFramePtr, std::string> convertFrame(
        const std::uint8_t* bgrx, std::size_t bytes, int width, int height, std::size_t stride);
    Expected<AVFramePtr, std::string> adoptFrame(AVFramePtr decoded);

    PixelSize output_;
    PictureLayout layout_;
    int threads_;
    // This scales captured frames whose size differs from the output, and it is rebuilt when that
    // size changes.
    SwsContext* context_ = nullptr;
    // This converts decoded frames that cannot be reused as they are.
    SwsContext* adopter_ = nullptr;
    PixelSize sourceSize_; // what context_ converts from
    // The pool is made by the first converted picture and released in the destructor.
    AVBufferPool* pool_ = nullptr;
};

} // namespace zorv
