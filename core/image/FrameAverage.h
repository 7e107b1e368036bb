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

// The average of `pictures` samplings of one image without drawing any of them: pixel x of `out`
// is the rounded average, channel by channel, of rows[p][columns[p][x]] over the pictures p, for
// `count` 32-bit pixels. Motion blur's sub-frames of a moving view, sampled nearest, averaged in
// one pass. `pictures` from 1 to 257.
void averageGathered(std::uint32_t* out, const std::uint32_t* const* rows, const std::uint32_t* const* columns,
    std::size_t count, unsigned pictures);
void averageGatheredPlain(std::uint32_t* out, const std::uint32_t* const* rows, const std::uint32_t* const* columns,
    std::size_t count, unsigned pictures);

} // namespace FrameAverage

} // namespace zorv
