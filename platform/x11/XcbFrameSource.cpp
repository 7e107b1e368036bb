#include "platform/x11/XcbFrameSource.h"

#include "platform/process/ThreadScheduling.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zorv {

class XcbFrameSource::Connection final : public SourceConnection {
public:
    Connection(XcbFrameSource& source, SourceCallbacks<VideoFrame> callbacks)
    {
        thread_ = std::jthread(
            [this, &source, callbacks = std::move(callbacks)](std::stop_token stop) { run(source, callbacks, stop); });
    }
    ~Connection() override
    {
        thread_.request_stop();
        thread_.join();
    }

private:
    void run(XcbFrameSource& source, const SourceCallbacks<VideoFrame>& callbacks, std::stop_token stop)
    {
        pthread_setname_np(pthread_self(), "zorv.frames");
        // Each frame is due at its moment: on a busy machine a late wake-up is a hole in the video.
        preferPromptWakeUps();
        const double period = 1.0 / (source.fps_ > 0 ? source.fps_ : 30);
        // A second of frames failing in a row means the capture is gone, not hiccuping.
        const int patience = source.fps_ > 0 ? source.fps_ : 30;
        int failures = 0;
        double due = hostClockNow();
        while (!stop.stop_requested()) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, stop, std::chrono::duration<double>(due - hostClockNow()), [] { return false; });
            }
            if (stop.stop_requested())
                return;
            const double now = hostClockNow();
            // Ticks missed while the machine was busy are skipped, not caught up in a burst.
            due = std::max(due + period, now);

            PixelRect area = source.area_;
            if (source.window_ != 0) {
                const std::optional<PixelRect> frame = source.capture_->windowFrame(source.window_);
                if (!frame) {
                    callbacks.failed("the recorded window was closed");
                    return;
                }
                area = { 0, 0, frame->width, frame->height };
            }
            // A spent frame's buffer already has its pages: no fresh megabytes to fault in.
            VideoFrame frame = callbacks.spare ? callbacks.spare() : VideoFrame {};
            frame.time = now;
            auto read = source.read(area, frame.bgrx);
            if (!read) {
                if (++failures >= patience) {
                    callbacks.failed(read.error().reason);
                    return;
                }
                continue;
            }
            failures = 0;
            frame.width = read->width;
            frame.height = read->height;
            frame.stride = static_cast<std::size_t>(read->width) * 4;
            callbacks.deliver(std::move(frame));
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    // Grabs frames through xcb; no Qt objects are used on it.
    std::jthread thread_;
};

XcbFrameSource::XcbFrameSource(
    std::unique_ptr<XcbDisplayCapture> capture, std::uint32_t window, PixelRect area, int fps, WindowFilter filter)
    : capture_(std::move(capture))
    , window_(window)
    , area_(area)
    , fps_(fps)
    , filter_(std::move(filter))
{
    // Without Composite a covered part of the window shows what covers it.
    if (window_ != 0)
        capture_->keepWindowPicture(window_);
}

Expected<std::unique_ptr<SourceConnection>, std::string> XcbFrameSource::connect(SourceCallbacks<VideoFrame> callbacks)
{
    // One frame read now, so a capture that can't work fails the start instead of the recording.
    std::vector<std::uint8_t> probe;
    PixelRect area = area_;
    if (window_ != 0) {
        const std::optional<PixelRect> frame = capture_->windowFrame(window_);
        if (!frame)
            return Unexpected(std::string("the window to record is gone"));
        area = { 0, 0, frame->width, frame->height };
    }
    auto read = this->read(area, probe);
    if (!read && !capture_->usesSharedMemory()) // refused shared memory: the plain path is next
        read = this->read(area, probe);
    if (!read)
        return Unexpected(read.error().reason);
    return std::unique_ptr<SourceConnection>(std::make_unique<Connection>(*this, std::move(callbacks)));
}

Expected<PixelRect, CaptureFailure> XcbFrameSource::read(const PixelRect& area, std::vector<std::uint8_t>& bgrx)
{
    if (window_ != 0)
        return capture_->grabBgrx(window_, area, bgrx);
    return capture_->grabBgrxFiltered(area, filter_, bgrx);
}

} // namespace zorv
