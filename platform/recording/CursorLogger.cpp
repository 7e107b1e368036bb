/*
 * Samples one recording's pointer on a thread of its own: positions on a fixed interval, shapes on
 * an interval and whenever the input reports a change, and clicks from the input's button
 * callback. Each sample is mapped into video pixels and added to the track builder under lock_,
 * and also appends a line to pending_. The thread writes pending_ to the log file every
 * kFlushInterval, and stop() writes it once more. Shape pictures are kept once per fingerprint, so
 * a shape seen again only records a change of index.
 */
#include "platform/recording/CursorLogger.h"

#include "core/recording/PointerLog.h"
#include "core/util/Log.h"
#include "platform/recording/MediaSource.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zorv {

CursorLogger::CursorLogger(std::shared_ptr<GlobalInput> input, CaptureMapping mapping,
    std::optional<std::uint32_t> windowID, std::filesystem::path logFile)
    : input_(std::move(input))
    , windowID_(windowID)
    , mapping_(mapping)
    , logFile_(std::move(logFile))
{
}

CursorLogger::~CursorLogger()
{
    stop();
}

std::optional<std::string> CursorLogger::start()
{
    // A second start while the thread runs, or a logger without input, does nothing and reports no
    // problem.
    if (thread_.joinable() || !input_)
        return std::nullopt;
    if (!logFile_.empty() && logFd_ < 0) {
        // O_EXCL fails when the file exists, and O_NOFOLLOW refuses a link as its last part; only
        // the owner can read or write the file.
        const int fd = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Without a file, sampling still goes on, and logLine collects nothing.
        if (fd < 0) {
            logText(std::string("the pointer log can't be written: ") + std::strerror(errno));
        } else {
            std::lock_guard guard(lock_);
            logFd_ = fd;
            loggedScale_ = mapping_.scale();
            pending_ = PointerLog::header() + PointerLog::scale(loggedScale_);
        }
    }
    std::optional<std::string> problem;
    GlobalInputEvents events;
    events.buttonPressed = [this](int button) {
        if (button == 1 || button == 3)
            samplePosition(true);
    };
    events.pointerChanged = [this] {
        // Read the new picture on the logger's thread, not the watch's.
        std::lock_guard guard(wakeMutex_);
        shapeDue_ = true;
        wake_.notify_all();
    };
    // A failed watch is returned as the problem, yet the thread still starts for positions and
    // shapes.
    auto watched = input_->watch(std::move(events));
    if (watched)
        watch_ = std::move(*watched);
    else
        problem = watched.error();
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    return problem;
}

void CursorLogger::stop()
{
    // The watch goes first, so no click callback runs during or after the join.
    watch_.reset();
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    // Flushed after the join, when no sampler can add lines, then closed under lock_ because
    // logLine reads logFd_ under it.
    flushLog();
    std::lock_guard guard(lock_);
    if (logFd_ >= 0) {
        ::close(logFd_);
        logFd_ = -1;
    }
}

void CursorLogger::noteTimeline(const RecordingTimeline& timeline)
{
    std::lock_guard guard(lock_);
    if (loggedTimeline_ == timeline)
        return;
    loggedTimeline_ = timeline;
    logLine(PointerLog::timeline(timeline));
}

void CursorLogger::logLine(std::string line)
{
    // Only while the file is being written: nothing piles up without one.
    if (logFd_ >= 0)
        pending_ += line;
}

void CursorLogger::flushLog()
{
    if (logFd_ < 0)
        return;
    std::string lines;
    {
        std::lock_guard guard(lock_);
        // Swapped out under the lock, so the write runs without it and samplers keep appending
        // meanwhile.
        lines.swap(pending_);
    }
    const char* data = lines.data();
    std::size_t left = lines.size();
    while (left > 0) {
        const ssize_t written = ::write(logFd_, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // What was collected stays in memory for a recording that ends normally.
            logText(std::string("the pointer log can't be written: ") + std::strerror(written < 0 ? errno : EIO));
            std::lock_guard guard(lock_);
            ::close(logFd_);
            logFd_ = -1;
            // With logFd_ at -1 and pending_ empty, later lines are dropped and later flushes
            // return at once.
            pending_.clear();
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

CursorLogger::Log CursorLogger::log() const
{
    std::lock_guard guard(lock_);
    return Log { builder_, mapping_, images_ };
}

void CursorLogger::setOwnWindows(std::vector<Rect> frames)
{
    std::lock_guard guard(lock_);
    ownWindows_ = std::move(frames);
}

void CursorLogger::run(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "zorv.cursor");
    using Clock = std::chrono::steady_clock;
    const auto positionEvery
        = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kPositionInterval));
    const auto shapeEvery = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kShapeInterval));
    const auto flushEvery = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFlushInterval));
    // Position and shape are sampled on the first pass; the first flush waits one interval.
    auto nextPosition = Clock::now();
    auto nextShape = Clock::now();
    auto nextFlush = Clock::now() + flushEvery;
    while (!stop.stop_requested()) {
        const auto now = Clock::now();
        if (now >= nextShape) {
            sampleShape();
            nextShape += shapeEvery;
            if (nextShape < now)
                nextShape = now + shapeEvery;
        }
        if (now >= nextPosition) {
            samplePosition(false);
            nextPosition += positionEvery;
            // After a stall, carry on from now rather than firing a burst.
            if (nextPosition < now)
                nextPosition = now + positionEvery;
        }
        if (now >= nextFlush) {
            flushLog();
            // Flushes are timed from now, so a late flush doesn't pull the next one earlier.
            nextFlush = now + flushEvery;
        }
        std::unique_lock wait(wakeMutex_);
        // Returns at the earliest deadline, on a stop request, or once shapeDue_ is set; the flag
        // is checked under wakeMutex_, so a notification given before the wait began isn't lost.
        wake_.wait_until(wait, stop, std::min({ nextPosition, nextShape, nextFlush }), [this] { return shapeDue_; });
        if (shapeDue_) {
            shapeDue_ = false;
            // Unlocked before sampling, so the input's change callback isn't held up while the
            // picture is read.
            wait.unlock();
            sampleShape();
        }
    }
}

void CursorLogger::samplePosition(bool click)
{
    const std::optional<Point> location = input_->pointerPosition();
    if (!location)
        return;
    const double host = hostClockNow();
    std::lock_guard guard(lock_);
    // Only clicks are filtered by our own windows; positions over them are still logged. Edges are
    // half-open: a press at own.x + own.width is outside.
    if (click)
        for (const Rect& own : ownWindows_)
            if (location->x >= own.x && location->x < own.x + own.width && location->y >= own.y
                && location->y < own.y + own.height)
                return;
    // The mapping is read under lock_ because sampleShape moves its area with a recorded window.
    const Point p = mapping_.videoPoint(location->x, location->y);
    if (click) {
        builder_.addClick(host, p.x, p.y);
        logLine(PointerLog::click(host, p.x, p.y));
    } else {
        builder_.addPosition(host, p.x, p.y);
        logLine(PointerLog::position(host, p.x, p.y));
    }
}

void CursorLogger::sampleShape()
{
    if (windowID_) {
        if (const std::optional<Rect> frame = input_->windowFrame(*windowID_)) {
            std::lock_guard guard(lock_);
            // A scale line is written only when the window's new frame changes the scale.
            mapping_.area = *frame;
            if (mapping_.scale() != loggedScale_) {
                loggedScale_ = mapping_.scale();
                logLine(PointerLog::scale(loggedScale_));
            }
        }
    }
    const std::optional<PointerImage> pointer = input_->pointerImage();
    if (!pointer)
        return;
    const double host = hostClockNow();
    if (pointer->image.width < 1 || pointer->image.height < 1)
        return;
    // Fingerprinted outside the lock. fingerprints_ and images_ grow with each added shape, so the
    // position of a match serves as the shape's index.
    std::string print = PointerShape::fingerprint(*pointer);
    std::lock_guard guard(lock_);
    const auto found = std::find(fingerprints_.begin(), fingerprints_.end(), print);
    if (found != fingerprints_.end()) {
        changeShape(host, static_cast<int>(found - fingerprints_.begin()));
        return;
    }
    RgbaImage image = PointerShape::enlarged(pointer->image, kImageScale);
    if (image.isEmpty())
        return;
    const CursorTrack::Shape shape { double(pointer->image.width), double(pointer->image.height),
        double(pointer->hotspotX), double(pointer->hotspotY) };
    const int index = builder_.addShape(shape);
    logLine(PointerLog::shape(index, shape, image));
    fingerprints_.push_back(std::move(print));
    images_.push_back(ShapeImage { std::move(image), shape, pointer->name });
    changeShape(host, index);
}

void CursorLogger::changeShape(double host, int index)
{
    // The builder may leave shapeChanges as they were; only a change it recorded is logged.
    const std::size_t before = builder_.shapeChanges.size();
    builder_.changeShape(host, index);
    if (builder_.shapeChanges.size() != before)
        logLine(PointerLog::shapeChange(host, index));
}

} // namespace zorv
