#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv {

// Screen pixels (full-range sRGB, B G R and a padding byte) to the limited-range BT.709 4:2:0
// pictures video encoders take, at the same size. Each chroma sample is the rounded average of
// its 2 × 2 block; a last odd row or column stands in for its missing neighbour.
namespace YuvConvert {

// Where the converted picture goes. Three planes; or, when `interleaved`, luma and one plane of
// U, V pairs (NV12) at `u`, with `v` unused.
struct Planes {
    std::uint8_t* y = nullptr;
    std::size_t yStride = 0;
    std::uint8_t* u = nullptr;
    std::size_t uStride = 0;
    std::uint8_t* v = nullptr;
    std::size_t vStride = 0;
    bool interleaved = false;
};

// `height` rows of `width` pixels, `stride` bytes apart. No checks: the caller sizes everything.
void fromBgrx(const std::uint8_t* bgrx, std::size_t stride, int width, int height, const Planes& out);

// One 2 x 2 block: column x (even) of `row0` and of `row1`, the row below (row0 again on a last
// odd row, `luma1` then null), into `luma0` and `luma1` at column x and its chroma sample at
// column x / 2 of chroma row `chromaRow` of `out`. A last odd column is its own neighbour.
void fromBgrxBlock(const std::uint8_t* row0, const std::uint8_t* row1, int x, int width, std::uint8_t* luma0,
    std::uint8_t* luma1, const Planes& out, std::size_t chromaRow);

// The same a pixel at a time: the reference the vector form must match exactly.
void fromBgrxPlain(const std::uint8_t* bgrx, std::size_t stride, int width, int height, const Planes& out);

} // namespace YuvConvert

} // namespace zorv
