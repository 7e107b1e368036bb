#pragma once

namespace zorv {

// How many frames of a recording reached its file, and how many were dropped on the way (no room
// while the encoder was behind, or too late for it): on a busy computer a video can keep only a
// few of the frames it was shown.
struct FrameTally {
    long long written = 0;
    long long dropped = 0;

    bool operator==(const FrameTally&) const = default;

    // More than this share dropped, and the video no longer shows what happened.
    static constexpr double kMuchLost = 0.25;

    // The share of the captured frames that was dropped, 0 … 1; 0 when nothing was captured.
    double droppedShare() const;
    // Whether more than kMuchLost of the frames were dropped: the user is told.
    bool lostMuch() const;
    // The dropped share in whole percent, rounded down, so that a video that kept a frame never
    // reads as 100 % lost.
    int droppedPercent() const;
};

} // namespace zorv
