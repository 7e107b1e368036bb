#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv {

// Averaging pictures byte by byte: the motion blur of an exported recording sums its sub-frames
// into 16-bit counters and divides once. At most 257 pictures fit the counters.
namespace FrameAverage {

// sums[i] += bytes[i] for `count` bytes.
void accumulate(std::uint16_t* sums, const std::uint8_t* bytes, std::size_t count);
// out[i] = round(sums[i] / pictures), halves up; `pictures` from 1 to 257.
void average(std::uint8_t* out, const std::uint16_t* sums, std::size_t count, unsigned pictures);

// The same one byte at a time: the reference the vector forms must match.
void accumulatePlain(std::uint16_t* sums, const std::uint8_t* bytes, std::size_t count);
void averagePlain(std::uint8_t* out, const std::uint16_t* sums, std::size_t count, unsigned pictures);

} // namespace FrameAverage

} // namespace zorv
