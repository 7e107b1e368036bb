#pragma once

#include <vector>

namespace zorv {

// Time offsets at which one output frame is sampled and averaged.
namespace MotionBlur {

// `intensity` 0…1 (clamped), `frameDuration` seconds, `count` sub-frames → offsets centred on
// the frame time; [0] when there is no blur.
std::vector<double> offsets(double intensity, double frameDuration, int count);

} // namespace MotionBlur

} // namespace zorv
