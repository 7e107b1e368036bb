#include "platform/recording/ScreenRecorder.h"

#include <cstdio>
#include <cstdlib>

namespace zorv {

namespace {

class NullScreenRecorder final : public ScreenRecorder {
public:
    NullScreenRecorder(std::string reason, PixelSize size) : reason_(std::move(reason)), size_(size) {}

    std::string_view backendName() const override { return "null"; }
    PixelSize videoSize() const override { return size_; }
    std::optional<RecordingError> start() override { return RecordingError::captureFailed(reason_); }
    void pause() override {}
    void resume() override {}
    std::optional<RecordingError> stop() override { return RecordingError::noFrames(); }
    void cancel() override {}
    RecordingTimeline timeline() const override { return {}; }

private:
    std::string reason_;
    PixelSize size_;
};

} // namespace

RecorderBackendChoice chooseRecorderBackend(std::optional<std::string_view> override, bool hasX11Display)
{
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

} // namespace zorv
