/*
 * Decides which captured video frames and audio blocks enter the file and at what file time,
 * removing paused stretches by subtracting the paused total from host times. Callers pause and
 * resume, pass each frame to admitVideo and each audio block to admitAudio, then ask end and
 * timeline when stopping. The two sample clocks keep audio continuous and stamp bursty capture
 * blocks.
 */
#include "core/recording/StreamSession.h"

#include <algorithm>
#include <cmath>

namespace zorv {

StreamSession::StreamSession(int fps)
    : frameDuration_(1.0 / (fps > 0 ? fps : 30))
{
}

void StreamSession::pause(double now)
{
    pauseClock_.pause(now);
}

void StreamSession::resume(double now)
{
    if (!pauseClock_.pausedAt)
        return;
    const double at = *pauseClock_.pausedAt;
    // A clock that steps back must not make the file longer.
    pauseClock_.resume(now);
    pauses_.push_back({ at, std::max(at, now) });
    // Frames and audio stamped before this moment were captured during the pause and are dropped.
    resumedAt_ = now;
}

std::optional<double> StreamSession::admitVideo(double host, bool inputReady)
{
    if (paused() || (resumedAt_ && host < *resumedAt_))
        return std::nullopt;
    // With 5 s paused, host 112 shifts to 107; if the file began at shifted time 100, the file
    // time is 7.
    const double shifted = host - pauseClock_.pausedTotal;
    if (lastVideo_ && shifted <= *lastVideo_)
        return std::nullopt;
    // Set before the inputReady check, so a first frame that the encoder refuses still fixes the
    // file's start.
    if (!start_)
        start_ = shifted;
    if (!inputReady)
        return std::nullopt;
    lastVideo_ = shifted;
    return shifted - *start_;
}

std::optional<double> StreamSession::admitAudio(double host) const
{
    if (!start_ || paused() || (resumedAt_ && host < *resumedAt_))
        return std::nullopt;
    return host - pauseClock_.pausedTotal - *start_;
}

std::optional<double> StreamSession::end(double now) const
{
    if (!start_ || !lastVideo_)
        return std::nullopt;
    const double candidate = pauseClock_.pausedAt.value_or(now) - pauseClock_.pausedTotal;
    const double past = candidate - *lastVideo_;
    // A gap of zero or less, or of a day or more, falls back to one frame after the last frame.
    const double end = past > 0 && past < 86'400 ? candidate : *lastVideo_ + frameDuration_;
    return end - *start_;
}

RecordingTimeline StreamSession::timeline() const
{
    return { start_.value_or(0), pauses_ };
}

AudioSampleClock::AudioSampleClock(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : 48'000)
{
}

AudioSampleClock::Placement AudioSampleClock::place(double fileTime, long long count)
{
    // Within 50 ms the block just continues the track: capture clocks jitter by a few ms.
    const long long tolerance = rate_ / 20;
    // A longer hole than this is a broken time stamp, not a pause in the sound.
    const long long longestHole = static_cast<long long>(rate_) * 60;
    Placement placement;
    count = std::max(count, 0LL);
    if (!std::isfinite(fileTime))
        return { 0, count };
    const double ideal = std::round(fileTime * rate_);
    const double drift = ideal - static_cast<double>(next_);
    if (drift > static_cast<double>(tolerance))
        placement.silence = static_cast<long long>(std::min(drift, static_cast<double>(longestHole)));
    else if (drift < -static_cast<double>(tolerance))
        placement.skip = static_cast<long long>(std::min(-drift, static_cast<double>(count)));
    // The skip never exceeds count, so next advances by the silence plus the samples kept.
    next_ += placement.silence + (count - placement.skip);
    return placement;
}

CaptureSampleClock::CaptureSampleClock(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : 48'000)
{
}

double CaptureSampleClock::stamp(double measured, long long frames)
{
    const double predicted = anchor_ ? *anchor_ + static_cast<double>(counted_) / rate_ : measured;
    // The negated comparison also re-anchors on a NaN measurement. With anchor 10 s and 4800
    // samples counted at 48000 Hz, a measurement of 10.13 is kept and the block is stamped 10.1.
    if (!anchor_ || !(std::abs(measured - predicted) <= 0.2)) {
        anchor_ = measured;
        counted_ = 0;
    }
    const double time = *anchor_ + static_cast<double>(counted_) / rate_;
    counted_ += std::max(frames, 0LL);
    return time;
}

} // namespace zorv
