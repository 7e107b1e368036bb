/*
 * Chooses how the running session records and builds the recorder for a request. The backend comes
 * from ZORV_RECORDER_BACKEND or the DISPLAY variable. Without X11 the caller gets a recorder that
 * is handed back as a success but refuses to start. Otherwise an X11 capture connection is opened
 * and the target is checked against it. Its geometry is then worked out, and the capture, a sound
 * source for each wanted track and the file all go to StreamRecorder::make.
 */
#include "platform/recording/ScreenRecorder.h"

#include "core/image/ImageCrop.h"
#include "core/recording/StreamGeometry.h"
#include "core/util/Log.h"
#include "platform/audio/PulseAudioSource.h"
#include "platform/recording/StreamRecorder.h"
#include "platform/x11/XcbFrameSource.h"

#include <cstdlib>

namespace zorv {

namespace {

// Answers every call without capturing: start fails with the stored reason, stop reports no
// frames, and the timeline is empty.
class NullScreenRecorder final : public ScreenRecorder {
public:
    NullScreenRecorder(std::string reason, PixelSize size)
        : reason_(std::move(reason))
        , size_(size)
    {
    }

    std::string_view backendName() const override { return "null"; }
    PixelSize videoSize() const override { return size_; }
    std::optional<RecordingError> start() override { return RecordingError::captureFailed(reason_); }
    void pause() override { }
    void resume() override { }
    std::optional<RecordingError> stop() override { return RecordingError::noFrames(); }
    void cancel() override { }
    RecordingTimeline timeline() const override { return {}; }

private:
    std::string reason_;
    PixelSize size_;
};

} // namespace

RecorderBackendChoice chooseRecorderBackend(std::optional<std::string_view> override, bool hasX11Display)
{
    // An override wins over the session. An unset override compares unequal to both texts, and any
    // other text falls through to the display check.
    if (override == "null")
        return { RecorderBackend::null, "chosen by ZORV_RECORDER_BACKEND" };
    if (override == "x11")
        return { RecorderBackend::x11, "chosen by ZORV_RECORDER_BACKEND" };
    if (hasX11Display)
        return { RecorderBackend::x11, "X11 display found" };
    return { RecorderBackend::null, "screen recording needs an X11 session" };
}

std::unique_ptr<ScreenRecorder> makeNullScreenRecorder(std::string reason, PixelSize videoSize)
{
    return std::make_unique<NullScreenRecorder>(std::move(reason), videoSize);
}

std::optional<StreamGeometry> streamGeometry(
    const StreamTarget& target, bool at1x, const std::optional<PixelRect>& windowFrame)
{
    switch (target.kind) {
    case StreamTarget::Kind::window:
        // The window's frame must be given and non-empty; the other kinds don't use it.
        if (!windowFrame || windowFrame->isEmpty())
            return std::nullopt;
        return StreamGeometry::window(*windowFrame, target.scale, at1x);
    case StreamTarget::Kind::display:
        return StreamGeometry::display(target.screen, target.scale, at1x);
    case StreamTarget::Kind::area:
        return StreamGeometry::area(target.screen, target.scale, target.area, at1x);
    }
    // Reached only by a kind value outside the enumeration.
    return std::nullopt;
}

Expected<std::unique_ptr<ScreenRecorder>, RecordingError> makeScreenRecorder(const ScreenRecorderRequest& request)
{
    const char* override = std::getenv("ZORV_RECORDER_BACKEND");
    const char* display = std::getenv("DISPLAY");
    const RecorderBackendChoice choice = chooseRecorderBackend(
        override && *override ? std::optional<std::string_view>(override) : std::nullopt, display && *display);
    if (choice.backend == RecorderBackend::null) {
        logText("screen recording unavailable: " + choice.why);
        // The X11 reason is passed on as it is. An override reads, for example, "screen recording
        // is turned off (chosen by ZORV_RECORDER_BACKEND)". The reason only surfaces when start is
        // called.
        return makeNullScreenRecorder(choice.why == "screen recording needs an X11 session"
                ? choice.why
                : "screen recording is turned off (" + choice.why + ")");
    }
    // The recording reads through a connection of its own, on its own thread.
    std::string failure;
    auto capture = XcbDisplayCapture::connect(&failure);
    if (!capture) {
        logText("screen recording unavailable: " + failure);
        // A failed connection also yields the null recorder rather than an error.
        return makeNullScreenRecorder("screen recording needs an X11 session: " + failure);
    }

    const StreamTarget& target = request.target;
    const RecordingOptions& options = request.options;
    std::optional<PixelRect> frame;
    if (target.kind == StreamTarget::Kind::window) {
        frame = capture->windowFrame(target.window);
        // A window closed since it was chosen fails here rather than at start.
        if (!frame || frame->isEmpty())
            return Unexpected(RecordingError::captureFailed("the window to record is gone"));
    } else {
        // The screen must still be one of the session's monitors.
        auto displays = capture->displays();
        if (!displays)
            return Unexpected(RecordingError::captureFailed(displays.error().reason));
        bool found = false;
        // Any overlap with one monitor's bounds is enough.
        for (const DisplayInfo& info : *displays)
            found = found || !intersection(info.bounds, target.screen).isEmpty();
        if (!found)
            return Unexpected(RecordingError::captureFailed("no display of this session shows that screen"));
    }
    const std::optional<StreamGeometry> chosen = streamGeometry(target, options.at1x, frame);
    if (!chosen)
        return Unexpected(RecordingError::captureFailed("the area lies outside the screen"));
    const StreamGeometry& geometry = *chosen;

    // Only exactly 60 gives 60 fps; any other value, 24 or 120 included, records at 30.
    const int fps = options.fps == 60 ? 60 : 30;
    StreamRecorderParts parts;
    // Of our windows only the keystroke pill and the webcam bubble belong in the video.
    WindowFilter filter;
    filter.leaveOutOwnWindows = true;
    filter.keepOwnKinds = { std::string(OwnWindowKind::keystrokes), std::string(OwnWindowKind::webcam) };
    filter.leaveOutNotifications = options.hidesNotifications;
    // Without Composite the frames are plain grabs of the screen, our windows included.
    parts.leavesOutOwnWindows = capture->filtersWindows();
    parts.video
        = std::make_unique<XcbFrameSource>(std::move(capture), target.window, geometry.source, fps, std::move(filter));
    // Sound sources are added system first, then microphone; the recorder numbers its tracks in
    // that order.
    if (options.systemAudio)
        parts.systemAudio = std::make_unique<PulseAudioSource>(PulseAudioSource::Device::systemAudio);
    if (options.microphone)
        parts.microphone = std::make_unique<PulseAudioSource>(PulseAudioSource::Device::microphone);
    parts.videoSize = geometry.video;
    parts.fps = fps;
    parts.file = request.file;
    parts.backendName = "x11";
    auto recorder = StreamRecorder::make(std::move(parts));
    // Errors from the recorder, such as a file that can't be opened, are passed on; success is
    // widened to the base class.
    if (!recorder)
        return Unexpected(recorder.error());
    return std::unique_ptr<ScreenRecorder>(std::move(*recorder));
}

} // namespace zorv
