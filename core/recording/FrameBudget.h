#pragma once

#include <cstddef>
#include <mutex>
#include <set>

namespace zorv {

// How much of a recording may wait between its capture and the encoder: at most `frames`
// pictures holding at most `bytes` between them, and none for longer than `wait` seconds. A frame
// that finds no room, or that waited too long, is dropped by the caller, so memory stays bounded
// however far the encoder falls behind, and what a crash can lose stays bounded in time however
// slowly the encoder goes. Times are capture times in seconds on one steady clock. Thread-safe.
class FrameBudget {
public:
    struct Use {
        int frames = 0;
        std::size_t bytes = 0;

        bool operator==(const Use&) const = default;
    };

    FrameBudget(Use limits, double wait);

    // A second of frames, and no more than 160 MiB: over a second of full-HD pictures once they
    // are converted for the encoder.
    static Use forRecording(int fps);
    // Half a second: with a fragment cut every half second, a crash loses about a second and a
    // half even where the encoder barely keeps a frame or two a second.
    static constexpr double kRecordingWait = 0.5;
    // While the first recording's writer waits for its engine to load, what is captured waits
    // for it: the first second (within the byte limit) is kept rather than dropped.
    static constexpr double kEngineLoadWait = 1.0;

    // Room for a frame of `bytes` captured at `time`, or false when it would pass the frame or
    // byte limit, or when the oldest frame still waiting was captured more than the wait limit
    // before it: the encoder is that far behind, and this frame would only wait longer. A frame
    // larger than the byte limit on its own still gets in when nothing else waits, so huge
    // screens record.
    bool take(std::size_t bytes, double time);
    // Whether a frame captured at `time` that is about to be converted or encoded at `now` is
    // still within the wait limit; one that isn't is dropped (and given back) by the caller.
    bool inTime(double time, double now);
    // A frame taken with `from` bytes now holds `to` (converted to the encoder's picture).
    void change(std::size_t from, std::size_t to);
    // The frame of `bytes` captured at `time` left: written, or dropped after it was taken.
    void give(std::size_t bytes, double time);

    Use limits() const { return limits_; }
    double waitLimit() const;
    void setWaitLimit(double wait);
    Use now() const;
    // The most that waited at once.
    Use peak() const;
    // The longest a frame had waited when it was checked with inTime.
    double longestWait() const;

private:
    void notePeak();

    const Use limits_;
    double wait_;
    mutable std::mutex mutex_;
    Use now_;
    Use peak_;
    std::multiset<double> waiting_; // capture times of the frames taken and not yet given back
    double longestWait_ = 0;
};

} // namespace zorv
