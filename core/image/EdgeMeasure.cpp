#include "core/image/EdgeMeasure.h"

#include <algorithm>
#include <cstdlib>

namespace zorv {

namespace {

// The largest channel difference of two samples.
long long difference(const EdgeMeasure::Sample& a, const EdgeMeasure::Sample& b)
{
    // Wide enough for any int channels a caller might hand over.
    const auto channel = [](int x, int y) { return std::llabs(static_cast<long long>(x) - y); };
    return std::max({ channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b) });
}

} // namespace

std::optional<EdgeMeasure::Extent> EdgeMeasure::extent(
    int count, int index, int tolerance, const std::function<Sample(int)>& color)
{
    if (index < 0 || index >= count)
        return std::nullopt;
    // The lower sample is read first, in both directions.
    const auto sameRun = [&](int lower, int upper) {
        const Sample a = color(lower);
        const Sample b = color(upper);
        return difference(a, b) <= tolerance;
    };

    int start = index;
    while (start > 0 && sameRun(start - 1, start))
        --start;
    int end = index;
    while (end < count - 1 && sameRun(end, end + 1))
        ++end;
    return Extent { start, end };
}

} // namespace zorv
