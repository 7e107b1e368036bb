/*
 * Counts the frames held between capture and encoding, under one mutex. take admits a frame
 * against the frame, byte and age limits and records its capture time. change updates its bytes
 * after conversion, inTime checks its age before work, and give releases it. Each take needs a
 * later give with the same bytes and time so the counts and the waiting set return to empty.
 */
#include "core/recording/FrameBudget.h"

#include <algorithm>

namespace zorv {

FrameBudget::FrameBudget(Use limits, double wait)
    : limits_ { std::max(limits.frames, 1), limits.bytes }
    , wait_(std::max(wait, 0.0))
{
}

FrameBudget::Use FrameBudget::forRecording(int fps)
{
    // 160 << 20 bytes is 160 MiB.
    return { std::max(fps, 1), std::size_t { 160 } << 20 };
}

bool FrameBudget::take(std::size_t bytes, double time)
{
    std::lock_guard lock(mutex_);
    if (now_.frames >= limits_.frames)
        return false;
    // The byte limit applies only when another frame waits. The subtraction avoids overflowing
    // now_.bytes + bytes: with a limit of 100 and 60 held, a 50-byte frame is refused.
    if (now_.frames > 0 && (now_.bytes > limits_.bytes || bytes > limits_.bytes - now_.bytes))
        return false;
    // waiting_ is ordered, so its first entry is the oldest capture time still held.
    if (!waiting_.empty() && time - *waiting_.begin() > wait_)
        return false;
    ++now_.frames;
    now_.bytes += bytes;
    waiting_.insert(time);
    notePeak();
    return true;
}

bool FrameBudget::inTime(double time, double now)
{
    std::lock_guard lock(mutex_);
    const double waited = now - time;
    longestWait_ = std::max(longestWait_, waited);
    return waited <= wait_;
}

void FrameBudget::change(std::size_t from, std::size_t to)
{
    std::lock_guard lock(mutex_);
    // The subtraction stops at zero, so a larger `from` than is held never wraps the unsigned
    // count.
    now_.bytes -= std::min(from, now_.bytes);
    now_.bytes += to;
    notePeak();
}

void FrameBudget::give(std::size_t bytes, double time)
{
    std::lock_guard lock(mutex_);
    if (now_.frames > 0)
        --now_.frames;
    now_.bytes -= std::min(bytes, now_.bytes);
    // Erases one entry only, since frames captured at the same time each have their own entry.
    if (const auto found = waiting_.find(time); found != waiting_.end())
        waiting_.erase(found);
}

double FrameBudget::waitLimit() const
{
    std::lock_guard lock(mutex_);
    return wait_;
}

void FrameBudget::setWaitLimit(double wait)
{
    std::lock_guard lock(mutex_);
    wait_ = std::max(wait, 0.0);
}

FrameBudget::Use FrameBudget::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

FrameBudget::Use FrameBudget::peak() const
{
    std::lock_guard lock(mutex_);
    return peak_;
}

double FrameBudget::longestWait() const
{
    std::lock_guard lock(mutex_);
    return longestWait_;
}

void FrameBudget::notePeak()
{
    peak_.frames = std::max(peak_.frames, now_.frames);
    peak_.bytes = std::max(peak_.bytes, now_.bytes);
}

} // namespace zorv
