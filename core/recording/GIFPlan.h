#pragma once

#include <optional>
#include <vector>

namespace zorv {

// Which video moments become frames of an animated GIF, how long each shows and how large the
// GIF is. Delays are whole hundredths of a second, the unit GIF stores.
struct GIFPlan {
    // A day of frames at the fastest delay; a longer plan (a corrupt duration) is refused
    // rather than allocated.
    static constexpr std::size_t maxFrames = 24 * 60 * 60 * 50;
    // The longest delay a GIF can store, in hundredths of a second.
    static constexpr double maxDelayHundredths = 65535;

    std::vector<double> frameTimes;
    double frameDelay = 0.02;
    int width = 1;
    int height = 1;

    bool operator==(const GIFPlan&) const = default;

    // Nothing unless duration, source sides and fps are positive (and the plan is storable).
    // The GIF is never enlarged beyond the source.
    static std::optional<GIFPlan> make(double duration, int sourceWidth, int sourceHeight, double fps, int maxWidth);
};

} // namespace zorv
