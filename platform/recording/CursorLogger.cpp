#include "platform/recording/CursorLogger.h"

#include "platform/recording/MediaSource.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zorv {

CursorLogger::CursorLogger(
    std::shared_ptr<GlobalInput> input, CaptureMapping mapping, std::optional<std::uint32_t> windowID)
    : input_(std::move(input))
    , windowID_(windowID)
    , mapping_(mapping)
{
}

CursorLogger::~CursorLogger()
{
    stop();
}

std::optional<std::string> CursorLogger::start()
{
    if (thread_.joinable() || !input_)
        return std::nullopt;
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
    watch_.reset();
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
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
    auto nextPosition = Clock::now();
    auto nextShape = Clock::now();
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
        std::unique_lock wait(wakeMutex_);
        wake_.wait_until(wait, stop, std::min(nextPosition, nextShape), [this] { return shapeDue_; });
        if (shapeDue_) {
            shapeDue_ = false;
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
    if (click)
        for (const Rect& own : ownWindows_)
            if (location->x >= own.x && location->x < own.x + own.width && location->y >= own.y
                && location->y < own.y + own.height)
                return;
    const Point p = mapping_.videoPoint(location->x, location->y);
    if (click)
        builder_.addClick(host, p.x, p.y);
    else
        builder_.addPosition(host, p.x, p.y);
}

void CursorLogger::sampleShape()
{
    if (windowID_) {
        if (const std::optional<Rect> frame = input_->windowFrame(*windowID_)) {
            std::lock_guard guard(lock_);
            mapping_.area = *frame;
        }
    }
    const std::optional<PointerImage> pointer = input_->pointerImage();
    if (!pointer)
        return;
    const double host = hostClockNow();
    if (pointer->image.width < 1 || pointer->image.height < 1)
        return;
    std::string print = PointerShape::fingerprint(*pointer);
    std::lock_guard guard(lock_);
    const auto found = std::find(fingerprints_.begin(), fingerprints_.end(), print);
    if (found != fingerprints_.end()) {
        builder_.changeShape(host, static_cast<int>(found - fingerprints_.begin()));
        return;
    }
    RgbaImage image = PointerShape::enlarged(pointer->image, kImageScale);
    if (image.isEmpty())
        return;
    const CursorTrack::Shape shape { double(pointer->image.width), double(pointer->image.height),
        double(pointer->hotspotX), double(pointer->hotspotY) };
    const int index = builder_.addShape(shape);
    fingerprints_.push_back(std::move(print));
    images_.push_back(ShapeImage { std::move(image), shape, pointer->name });
    builder_.changeShape(host, index);
}

} // namespace zorv
