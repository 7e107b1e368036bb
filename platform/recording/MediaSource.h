#pragma once

#include "core/image/RgbaImage.h"
#include "core/util/Expected.h"
#include "platform/engines/MediaFrames.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorv {

// The monotonic clock every capture time stamp, pause, resume and stop of a recording is read from.
double hostClockNow();

// A running source's link to its sink. Destroying it stops the source and waits until no callback
// runs any more, so the sink may go right after.
class SourceConnection {
public:
    virtual ~SourceConnection() = default;
};

template <class Item> struct SourceCallbacks {
    // Each item, in capture order, on the source's own thread.
    std::function<void(Item&&)> deliver;
    // The source stopped by itself (the window closed, the server went away); at most once, on
    // the source's thread, and nothing is delivered after it.
    std::function<void(const std::string& reason)> failed;
    // Optional: a spent item whose buffers the source may fill again instead of allocating new
    // ones; an empty one when none is spare. On the source's thread.
    std::function<Item()> spare;
};

// Pictures of the recorded area at a steady rate.
class VideoSource {
public:
    virtual ~VideoSource() = default;
    // The size of the frames it delivers, which may change while it runs (a resized window).
    virtual PixelSize frameSize() const = 0;
    // Starts delivering; nothing, with the reason, when the capture can't begin. Called by the
    // recorder's controlling thread, once at a time.
    virtual Expected<std::unique_ptr<SourceConnection>, std::string> connect(SourceCallbacks<VideoFrame> callbacks) = 0;
};

// Sound at 48 kHz as 32-bit float samples.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // 1 or 2. Any thread.
    virtual int channels() const = 0;
    // As for video: called by the recorder's controlling thread.
    virtual Expected<std::unique_ptr<SourceConnection>, std::string> connect(SourceCallbacks<AudioBlock> callbacks) = 0;
};

} // namespace zorv
