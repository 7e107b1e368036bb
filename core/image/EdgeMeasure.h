#pragma once

#include <functional>
#include <optional>

namespace zorv {

// Along one row or column of pixels, the run of similar colours around a pixel: the measure
// tool snaps to its ends.
struct EdgeMeasure {
    // Channel values as the caller reads them, 0 to 255.
    struct Sample {
        int r = 0;
        int g = 0;
        int b = 0;
        bool operator==(const Sample&) const = default;
    };

    // Inclusive sample indices.
    struct Extent {
        int start = 0;
        int end = 0;
        bool operator==(const Extent&) const = default;
    };

    // Grows from `index` while neighbouring samples differ by at most `tolerance` in every
    // channel, first downwards, then upwards. Neighbours are compared with each other, never
    // with the start, so a gentle gradient is one run. Nothing when `index` is outside
    // [0, count). `color` may be asked for the same index more than once.
    static std::optional<Extent> extent(int count, int index, int tolerance, const std::function<Sample(int)>& color);
};

} // namespace zorv
