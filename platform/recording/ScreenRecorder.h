#pragma once

#include "core/geometry/Geometry.h"
#include "core/image/RgbaImage.h"
#include "core/recording/FrameTally.h"
#include "core/recording/RecordingError.h"
#include "core/recording/RecordingOptions.h"
#include "core/recording/RecordingTimeline.h"
#include "core/recording/StreamGeometry.h"
#include "core/util/Expected.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// What a recording captures, in the desktop's device pixels (the root window's coordinates).
struct StreamTarget {
    enum class Kind { display, area, window };

    Kind kind = Kind::display;
    PixelRect screen; // display and area: the screen's device pixels
    double scale = 1; // device pixels per point of that screen (or of the window's)
    Rect area; // area: points from the screen's top-left corner
    std::uint32_t window = 0; // window: the X11 window

    bool operator==(const StreamTarget&) const = default;

    static StreamTarget display(const PixelRect& screen, double scale)
    {
        return { Kind::display, screen, scale, {}, 0 };
    }
    static StreamTarget areaOf(const PixelRect& screen, double scale, const Rect& points)
    {
        return { Kind::area, screen, scale, points, 0 };
    }
    static StreamTarget windowOf(std::uint32_t window, double scale) { return { Kind::window, {}, scale, {}, window }; }
};

// One recording's writer: frames of the target (and, when asked, the computer's sound and the
// microphone on their own tracks) into one MP4 file, with pauses that leave no gap. Used once:
// start, any number of pause and resume, stop, then timeline; or cancel instead of start.
class ScreenRecorder {
public:
    virtual ~ScreenRecorder() = default;

    // What answers here ("x11", "null", …), for the log.
    virtual std::string_view backendName() const = 0;
    // The video's width and height in pixels. Any thread.
    virtual PixelSize videoSize() const = 0;
    // Whether the video leaves this application's own windows out (its controls among them);
    // where it can't, anything of ours over the target is recorded. Any thread.
    virtual bool leavesOutOwnWindows() const { return true; }

    // Called at most once when capture or writing stops by itself while recording (the window
    // closed, the disk is full). Set before start. Runs on the recorder's thread: hand the work
    // to the main thread and never call back into the recorder from inside it.
    std::function<void(const RecordingError&)> onUnexpectedStop;
    // Called at most once, instead of onUnexpectedStop, when the file couldn't be opened after
    // capture had begun (its writer waited for an engine that didn't load): nothing of the
    // recording is kept. Same thread rules as onUnexpectedStop.
    std::function<void(const RecordingError&)> onOpenFailed;

    // Starts capturing; the file begins with the first frame. Main thread; returns promptly.
    virtual std::optional<RecordingError> start() = 0;
    // Thread-safe; take the host time at the call and return at once.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops capturing and completes the file; nothing when it is whole on disk. Blocks until the
    // encoder has caught up: call it off the main thread.
    virtual std::optional<RecordingError> stop() = 0;
    // Stops capturing, abandons the file and deletes it. Blocks briefly. Any thread but the
    // recorder's.
    virtual void cancel() = 0;
    // Quitting: a stop under way, or one to come, no longer waits for the frames still on their
    // way to the encoder nor for sound still to arrive, and completes the file with what it
    // holds. Returns at once. Any thread.
    virtual void hurry() { }
    // The host-clock start and pauses, to map pointer samples onto the file. After stop.
    virtual RecordingTimeline timeline() const = 0;
    // How many frames reached the file and how many were dropped; nothing where it isn't known.
    // After stop.
    virtual std::optional<FrameTally> frameTally() const { return std::nullopt; }
};

struct ScreenRecorderRequest {
    StreamTarget target;
    RecordingOptions options;
    std::filesystem::path file; // its folder exists; the file is created now
};

enum class RecorderBackend { x11, null };

struct RecorderBackendChoice {
    RecorderBackend backend = RecorderBackend::null;
    std::string why;

    bool operator==(const RecorderBackendChoice&) const = default;
};

// The backend for an override text (ZORV_RECORDER_BACKEND: "x11" or "null"; anything else is
// ignored) and whether an X11 display is set.
RecorderBackendChoice chooseRecorderBackend(std::optional<std::string_view> override, bool hasX11Display);

// A recorder for the running session, chosen as above from the environment, with its file
// created and its capture configured but not started. Fails when the target isn't on screen or
// the file can't be made; a session that can't record at all gets the null recorder.
// Which desktop pixels `target` reads and how large its video is. `windowFrame` is the recorded
// window's frame in desktop pixels (unused for the other kinds); nothing when no pixels are left.
std::optional<StreamGeometry> streamGeometry(
    const StreamTarget& target, bool at1x, const std::optional<PixelRect>& windowFrame);

Expected<std::unique_ptr<ScreenRecorder>, RecordingError> makeScreenRecorder(const ScreenRecorderRequest& request);

// Refuses to start, giving `reason`: recording is not available here.
std::unique_ptr<ScreenRecorder> makeNullScreenRecorder(std::string reason, PixelSize videoSize = { 2, 2 });

} // namespace zorv
