#pragma once

#include "core/recording/CaptureMapping.h"
#include "core/recording/CursorTrackBuilder.h"
#include "core/recording/PointerShape.h"
#include "platform/input/GlobalInput.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zorv {

// Logs the pointer of one recording: its position every 16 ms on its own thread
// ("zod.uruva.zorv.cursor"), its shape when the server says it changed and every 1/15 second,
// and each left and right press, all stamped with hostClockNow() and mapped into video pixels.
// When a window is recorded, the mapping follows that window's bounds. Given a log file, it also
// writes what it collects there as it goes (PointerLog), at least every kFlushInterval, so that
// a recording cut short keeps its pointer as far as its video goes.
class CursorLogger {
public:
    static constexpr double kPositionInterval = 0.016;
    static constexpr double kShapeInterval = 1.0 / 15.0;
    // Shape pictures are kept at this many pixels per point.
    static constexpr int kImageScale = 4;
    // The video is written in fragments of at most a second: the log keeps up with it.
    static constexpr double kFlushInterval = 0.5;

    struct ShapeImage {
        RgbaImage image; // kImageScale × the pointer's size
        CursorTrack::Shape shape;
        std::string name; // the theme name, when the server has one

        bool operator==(const ShapeImage&) const = default;
    };

    // What callers read once the logger has stopped.
    struct Log {
        CursorTrackBuilder builder;
        CaptureMapping mapping;
        std::vector<ShapeImage> images; // index i describes the builder's shape i
    };

    // `logFile`, when given, is created (never through a link) when the logger starts.
    CursorLogger(std::shared_ptr<GlobalInput> input, CaptureMapping mapping, std::optional<std::uint32_t> windowID,
        std::filesystem::path logFile = {});
    ~CursorLogger();
    CursorLogger(const CursorLogger&) = delete;
    CursorLogger& operator=(const CursorLogger&) = delete;

    // Starts sampling; clicks are not logged (with the reason) when the input can't watch, while
    // positions and shapes still are. Any one thread, paired with stop().
    std::optional<std::string> start();
    // Stops every sampler and waits for them, then writes what is left of the log file and closes
    // it; a second call does nothing.
    void stop();
    // The video's timeline as it stands, for the log file: a recording cut short maps its
    // pointer with it. Any thread; only a change is written.
    void noteTimeline(const RecordingTimeline& timeline);
    // A copy of what was collected so far; any thread.
    Log log() const;
    // Presses inside these desktop-pixel frames (our own controls) are not the recording's clicks.
    // Any thread; replaces the frames given before.
    void setOwnWindows(std::vector<Rect> frames);

private:
    void run(std::stop_token stop);
    void samplePosition(bool click);
    void sampleShape();
    // Records a change of shape, and logs it when it is one; with lock_ held.
    void changeShape(double host, int index);
    // Appends a line to the log file's next write; with lock_ held.
    void logLine(std::string line);
    // Writes what is waiting to the log file; on the logger's thread, or once it has stopped.
    void flushLog();

    std::shared_ptr<GlobalInput> input_;
    std::optional<std::uint32_t> windowID_;

    mutable std::mutex lock_; // guards builder_, mapping_, images_, fingerprints_, ownWindows_
    CursorTrackBuilder builder_;
    CaptureMapping mapping_;
    std::vector<ShapeImage> images_;
    std::vector<std::string> fingerprints_;
    std::vector<Rect> ownWindows_;
    std::string pending_; // log lines not yet written; guarded by lock_
    double loggedScale_ = 0; // guarded by lock_
    std::optional<RecordingTimeline> loggedTimeline_; // guarded by lock_

    std::filesystem::path logFile_;
    // The log file while it is written: changed under lock_, written to on the logger's thread.
    int logFd_ = -1;

    std::mutex wakeMutex_;
    std::condition_variable_any wake_;
    bool shapeDue_ = false;
    // Samples the pointer; no Qt objects are used on it.
    std::jthread thread_;
    std::unique_ptr<SourceConnection> watch_;
};

} // namespace zorv
