/*
 * Plans a GIF from a video's duration, size and frame rate. It rounds the frame interval to whole
 * hundredths, lists the sample time of each frame and scales both sides by one factor that fits
 * maxWidth. Any input it can't honour yields nothing rather than a partial plan.
 */
#include "core/recording/GIFPlan.h"

#include <algorithm>
#include <cmath>

namespace zorv {

std::optional<GIFPlan> GIFPlan::make(double duration, int sourceWidth, int sourceHeight, double fps, int maxWidth)
{
    if (!(duration > 0) || sourceWidth <= 0 || sourceHeight <= 0 || !(fps > 0))
        return std::nullopt;
    // For example, fps 30 gives 100/30 = 3.33, rounded to 3 hundredths. Fps 100 rounds to 1 and is
    // raised to 2.
    const double hundredths = std::max(std::round(100 / fps), 2.0);
    if (hundredths > maxDelayHundredths)
        return std::nullopt;
    GIFPlan plan;
    plan.frameDelay = hundredths / 100;
    // Counted in doubles and checked before anything is allocated.
    const double count = std::max(std::ceil(duration / plan.frameDelay), 1.0);
    if (!(count <= static_cast<double>(maxFrames)))
        return std::nullopt;
    const auto frames = static_cast<std::size_t>(count);
    plan.frameTimes.resize(frames);
    for (std::size_t j = 0; j < frames; ++j)
        plan.frameTimes[j] = hundredths * static_cast<double>(j) / 100;
    // A maxWidth wider than the source gives factor 1. A 1920×1080 source with maxWidth 640 gives
    // 640×360.
    const double factor = std::min(static_cast<double>(maxWidth) / sourceWidth, 1.0);
    // factor <= 1, so both sides stay within the source's int sizes.
    plan.width = std::max(static_cast<int>(std::round(factor * sourceWidth)), 1);
    plan.height = std::max(static_cast<int>(std::round(factor * sourceHeight)), 1);
    return plan;
}

} // namespace zorv
