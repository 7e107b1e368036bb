#pragma once

#include "core/recording/CursorTrack.h"

#include <optional>
#include <vector>

namespace zorv {

// A pointer track resampled at 60 positions per second, optionally Gaussian-blurred and pulled
// back onto the real pointer around each click.
struct SmoothedPath {
    static constexpr double rate = 60;
    // Longest stretch resampled: a track spanning more (a corrupt file's absurd times) ends
    // here instead of asking for unbounded memory. Twelve hours of positions.
    static constexpr double maxSpan = 12 * 60 * 60;
    // Widest blur applied, in seconds of standard deviation; far beyond any useful smoothing.
    static constexpr double maxSigma = 60;

    double start = 0;
    std::vector<double> xs;
    std::vector<double> ys;

    bool operator==(const SmoothedPath&) const = default;

    SmoothedPath() = default;
    // `sigma` in seconds; up to 0.001 means no blur. Pinning only applies after a blur.
    SmoothedPath(const CursorTrack& track, double sigma, bool pinsClicks);

    // Straight-line blend of neighbouring positions; nothing for an empty path.
    std::optional<CursorTrack::Position> position(double t) const;
};

} // namespace zorv
