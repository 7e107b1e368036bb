#pragma once

#include "platform/recording/MediaSource.h"
#include "platform/x11/XcbDisplayCapture.h"

#include <memory>

namespace zorv {

// Frames of a desktop rectangle, or of one window wherever it moves and whatever covers it (where
// the server has Composite), read through MIT-SHM on the
// source's own thread at a steady rate and stamped with the host clock as they are taken. A
// window that goes away stops the source with a reason. The source outlives its connection.
class XcbFrameSource final : public VideoSource {
public:
    // `window` 0 records `area` of the desktop without the windows `filter` leaves out; otherwise
    // the window's contents (`area` and `filter` unused).
    XcbFrameSource(std::unique_ptr<XcbDisplayCapture> capture, std::uint32_t window, PixelRect area, int fps,
        WindowFilter filter = {});

    PixelSize frameSize() const override { return { area_.width, area_.height }; }
    Expected<std::unique_ptr<SourceConnection>, std::string> connect(SourceCallbacks<VideoFrame> callbacks) override;

private:
    class Connection;

    // One frame of `area` into `bgrx`; the rectangle read.
    Expected<PixelRect, CaptureFailure> read(const PixelRect& area, std::vector<std::uint8_t>& bgrx);

    std::unique_ptr<XcbDisplayCapture> capture_;
    std::uint32_t window_;
    PixelRect area_;
    int fps_;
    WindowFilter filter_;
};

} // namespace zorv
