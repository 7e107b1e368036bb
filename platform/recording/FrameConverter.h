#pragma once

#include "core/image/RgbaImage.h"
#include "core/util/Expected.h"
#include "platform/recording/MediaSource.h"

#include <array>
#include <memory>
#include <string>

struct AVBufferPool;
struct AVFrame;
struct SwsContext;

namespace zorv {

struct AVFrameFree {
    void operator()(AVFrame* frame) const;
};
// An encoder's picture, owned.
using AVFramePtr = std::unique_ptr<AVFrame, AVFrameFree>;
// A new reference to the same picture (its pixels are shared, not copied); null without memory.
AVFramePtr sharePicture(const AVFrame& picture);

// The 4:2:0 layouts the encoders take: three planes, or luma and interleaved chroma.
enum class PictureLayout { yuv420p, nv12 };

// Turns captured BGRX frames into the encoder's limited-range BT.709 YUV pictures of one size,
// scaling frames of any other size (a resized window, a recording at 1x) to it. Pictures come from
// a pool that takes back each one once the encoder lets go of it, so a recording doesn't allocate
// and fault in fresh pages for every frame; the pool goes with the converter. One thread at a
// time: the recorder's converter thread.
class FrameConverter {
public:
    // Rows are converted in bands on `threads` threads of the converter's own: a full-HD frame
    // takes a few milliseconds on one core, which a busy machine may not give one thread in time.
    FrameConverter(PixelSize output, PictureLayout layout, int threads = 3);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    PixelSize outputSize() const { return output_; }
    Expected<AVFramePtr, std::string> convert(const VideoFrame& frame);
    // The same from rows held elsewhere (a drawn canvas), read in place: `bytes` of them.
    Expected<AVFramePtr, std::string> convert(
        const std::uint8_t* bgrx, std::size_t bytes, int width, int height, std::size_t stride);
    // A decoded picture as the encoder's own: one already of the output's layout, size and
    // limited-range colour is only made writable (the decoder may still read it); any other is
    // converted from its own colour matrix and range.
    Expected<AVFramePtr, std::string> adopt(AVFramePtr decoded);

    // Pixels of a 4:2:0 limited-range BT.709 picture as BGRX and back, so that a small drawing
    // over a picture costs no conversion of the whole. The area is clipped to the picture and
    // widened to even edges; readArea returns the area it read (empty when none).
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Area&) const = default;
    };
    static Area readArea(const AVFrame& picture, Area area, VideoFrame& out);
    // Writes back only the 2 x 2 blocks where `drawn` differs from `before` (both as readArea
    // left them), so untouched pixels keep their exact values.
    static void writeArea(const VideoFrame& drawn, const VideoFrame& before, AVFrame& picture, Area area);

    // The luma and the two chroma values of one output pixel, for checks.
    static std::array<int, 3> yuvAt(const AVFrame& picture, int x, int y);
    static PixelSize sizeOf(const AVFrame& picture);
    // The bytes a picture's buffers hold.
    static std::size_t bytesOf(const AVFrame& picture);

private:
    PixelSize output_;
    PictureLayout layout_;
    int threads_;
    SwsContext* context_ = nullptr;
    SwsContext* adopter_ = nullptr;
    PixelSize sourceSize_; // what context_ converts from
    AVBufferPool* pool_ = nullptr;
};

} // namespace zorv
