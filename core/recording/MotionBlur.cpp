/*
 * Spreads count sample times evenly across a shutter window, centred on the frame time. The window
 * is the frame duration scaled by the intensity.
 */
#include "core/recording/MotionBlur.h"

#include <algorithm>

namespace zorv::MotionBlur {

std::vector<double> offsets(double intensity, double frameDuration, int count)
{
    // NaN passes both tests unchanged, then makes shutter NaN, which the check below turns into
    // the single offset 0.
    const double clamped = intensity < 0 ? 0 : (intensity > 1 ? 1 : intensity);
    const double shutter = frameDuration * clamped;
    if (!(shutter > 0) || count < 2)
        return { 0.0 };
    std::vector<double> out(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j)
        out[static_cast<std::size_t>(j)] = shutter * (static_cast<double>(j) / (count - 1) - 0.5);
    return out;
}

} // namespace zorv::MotionBlur
