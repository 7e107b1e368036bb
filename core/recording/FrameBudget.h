#pragma once

#include <cstddef>
#include <mutex>

namespace zorv {

// How much of a recording may wait between its capture and its file: at most `frames` pictures
// holding at most `bytes` between them. A frame that finds no room is dropped by the caller, so
// memory stays bounded however far the encoder falls behind. Thread-safe.
class FrameBudget {
public:
    struct Use {
        int frames = 0;
        std::size_t bytes = 0;

        bool operator==(const Use&) const = default;
    };

    explicit FrameBudget(Use limits);

    // A second of frames, and no more than 160 MiB: over a second of full-HD pictures once they
    // are converted for the encoder.
    static Use forRecording(int fps);

    // Room for a frame of `bytes`, or false when it would pass either limit. A frame larger than
    // the byte limit on its own still gets in when nothing else waits, so huge screens record.
    bool take(std::size_t bytes);
    // A frame taken with `from` bytes now holds `to` (converted to the encoder's picture).
    void change(std::size_t from, std::size_t to);
    // A frame of `bytes` left: written, or dropped after it was taken.
    void give(std::size_t bytes);

    Use limits() const { return limits_; }
    Use now() const;
    // The most that waited at once.
    Use peak() const;

private:
    void notePeak();

    const Use limits_;
    mutable std::mutex mutex_;
    Use now_;
    Use peak_;
};

} // namespace zorv
