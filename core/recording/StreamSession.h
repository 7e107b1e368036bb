#pragma once

#include "core/recording/RecordingClock.h"
#include "core/recording/RecordingTimeline.h"

#include <optional>

namespace zorv {

// The time keeping of one recording, in host-clock seconds: which captured frames and audio make
// it into the file, at which file time, so that pauses leave no gap. The file begins with the
// first frame kept. Not thread-safe: the recorder keeps it on its one queue.
class StreamSession {
public:
    explicit StreamSession(int fps);

    // A second pause keeps the first moment.
    void pause(double now);
    // Does nothing unless paused. The paused stretch is cut out of the file.
    void resume(double now);

    bool paused() const { return pauseClock_.isPaused(); }
    bool started() const { return start_.has_value(); }
    // Whether any frame went into the file.
    bool hasFrames() const { return lastVideo_.has_value(); }

    // A frame captured at `host`: its time in the file, or nothing when it is dropped (paused,
    // captured before the last resume, or not after the previous frame). The first frame that
    // passes begins the file even when the encoder can't take it (`inputReady` false); a frame
    // the encoder can't take is lost and gives nothing.
    std::optional<double> admitVideo(double host, bool inputReady = true);
    // Audio captured at `host`: its time in the file (negative when it began before the first
    // frame), or nothing while paused, before the last resume or before the file began.
    std::optional<double> admitAudio(double host) const;

    // Where the file ends, in file seconds, for a stop at `now`: the stop (or the start of a
    // pause still running), when that lies after the last frame and less than a day later;
    // otherwise one frame after the last frame. Nothing without frames.
    std::optional<double> end(double now) const;

    // Host-clock start and pauses, for mapping pointer samples onto the file.
    RecordingTimeline timeline() const;

private:
    double frameDuration_;
    std::optional<double> start_; // host time of the first frame
    std::optional<double> lastVideo_; // shifted host time of the last frame written
    RecordingClock pauseClock_; // the running pause and the paused length so far
    std::optional<double> resumedAt_;
    std::vector<RecordingTimeline::Pause> pauses_;
};

// Keeps an audio track continuous while placing each block of samples near its file time: small
// clock jitter is absorbed, a hole is filled with silence and an overlap is cut from the block.
class AudioSampleClock {
public:
    struct Placement {
        long long silence = 0; // silent samples to write before the block
        long long skip = 0; // samples to drop from the block's start
        bool operator==(const Placement&) const = default;
    };

    explicit AudioSampleClock(int sampleRate);

    // A block of `count` samples whose first one belongs at `fileTime` seconds.
    Placement place(double fileTime, long long count);
    // The sample index the next block continues from.
    long long next() const { return next_; }

private:
    int rate_;
    long long next_ = 0;
};

// Stamps the blocks of a sound capture that arrive in bursts: each block's time follows from the
// samples counted since an anchor, which moves only when the measured time strays by more than
// 200 ms (the capture was suspended or lost data).
class CaptureSampleClock {
public:
    explicit CaptureSampleClock(int sampleRate);

    // `measured`: the host time of the block's first sample as seen when it was read.
    double stamp(double measured, long long frames);

private:
    int rate_;
    std::optional<double> anchor_;
    long long counted_ = 0;
};

} // namespace zorv
