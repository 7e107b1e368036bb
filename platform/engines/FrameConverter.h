#pragma once

#include "core/image/RgbaImage.h"
#include "core/recording/RecordingError.h"
#include "core/util/Expected.h"
#include "platform/engines/MediaFrames.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace zorv {

// A picture of the video engine: one it decoded, or one made for its encoder (4:2:0
// limited-range BT.709). Its pixels stay the engine's; the program reads and draws over small
// areas of it and hands it on.
class VideoPicture {
public:
    struct Area {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool operator==(const Area&) const = default;
    };

    virtual ~VideoPicture() = default;

    virtual PixelSize size() const = 0;
    // The bytes its buffers hold.
    virtual std::size_t bytes() const = 0;
    // Pixels of the picture as BGRX and back, so that a small drawing over a picture costs no
    // conversion of the whole. The area is clipped to the picture and widened to even edges;
    // readArea returns the area it read (empty when none).
    virtual Area readArea(Area area, VideoFrame& out) const = 0;
    // Writes back only the 2 x 2 blocks where `drawn` differs from `before` (both as readArea
    // left them), so untouched pixels keep their exact values.
    virtual void writeArea(const VideoFrame& drawn, const VideoFrame& before, Area area) = 0;
    // The luma and the two chroma values of one pixel, for checks.
    virtual std::array<int, 3> yuvAt(int x, int y) const = 0;
    // A new reference to the same picture (its pixels are shared, not copied); null without memory.
    virtual std::unique_ptr<VideoPicture> share() const = 0;
};
using VideoPicturePtr = std::unique_ptr<VideoPicture>;

// The 4:2:0 layouts the encoders take: three planes, or luma and interleaved chroma.
enum class PictureLayout { yuv420p, nv12 };

// Turns captured BGRX frames into the encoder's limited-range BT.709 YUV pictures of one size,
// scaling frames of any other size (a resized window, a recording at 1x) to it. Pictures come from
// a pool that takes back each one once the encoder lets go of it, so a recording doesn't allocate
// and fault in fresh pages for every frame; the pool goes with the converter. One thread at a
// time: the recorder's converter thread. Made by the video engine.
class FrameConverter {
public:
    // Frames of another size are scaled in bands on `threads` threads of the converter's own: a
    // full-HD frame takes a few milliseconds on one core, which a busy machine may not give one
    // thread in time. Frames of the output's size take a quicker path on the calling thread.
    static Expected<std::unique_ptr<FrameConverter>, RecordingError> make(
        PixelSize output, PictureLayout layout, int threads = 3);
    virtual ~FrameConverter() = default;

    virtual PixelSize outputSize() const = 0;
    virtual Expected<VideoPicturePtr, std::string> convert(const VideoFrame& frame) = 0;
    // The same from rows held elsewhere (a drawn canvas), read in place: `bytes` of them.
    virtual Expected<VideoPicturePtr, std::string> convert(
        const std::uint8_t* bgrx, std::size_t bytes, int width, int height, std::size_t stride)
        = 0;
    // A decoded picture as the encoder's own: one already of the output's layout, size and
    // limited-range colour is only made writable (the decoder may still read it); any other is
    // converted from its own colour matrix and range.
    virtual Expected<VideoPicturePtr, std::string> adopt(VideoPicturePtr decoded) = 0;
};

} // namespace zorv
