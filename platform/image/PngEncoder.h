#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zorv {

// How each row is predicted from its neighbours before compression.
enum class PngFilter {
    none,
    sub,
    up,
    paeth,
    // The one of the four above whose output has the smallest sum of magnitudes, row by row.
    adaptive,
};

struct PngOptions {
    // zlib level, 0 (stored) to 9 (smallest).
    int level = 2;
    PngFilter filter = PngFilter::sub;
    // Worker threads for compression; 0 for the machine's cores. The bytes written don't
    // depend on it: the image is cut into the same strips whatever the count.
    int threads = 0;
    // Written as the pHYs chunk (72 × scale for a capture); nothing leaves the chunk out.
    std::optional<double> dotsPerInch;
    // Whether to look at the alpha bytes: an image whose every alpha is 255 is written as RGB.
    // False writes RGBA as given.
    bool dropOpaqueAlpha = true;
};

// Encodes an 8-bit straight-alpha RGBA image (`height` rows of `width` pixels, `stride` bytes
// apart) as PNG. Strips of rows are compressed in parallel into one zlib stream, the way
// parallel gzip tools do, which any PNG reader reads as a single stream. Empty for sizes below
// 1, sizes beyond what PNG holds, or a stride shorter than a row. Thread-safe.
std::vector<std::uint8_t> encodePng(const std::uint8_t* rgba, std::size_t stride, int width, int height,
                                    const PngOptions& options = {});

} // namespace zorv
