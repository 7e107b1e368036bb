#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv {

// Whether an HEVC encoder is installed for libheif.
bool heicEncodingAvailable();

// Encodes an 8-bit straight-alpha RGBA image (`height` rows of `width` pixels, `stride` bytes
// apart) as HEIC at `quality` from 0 to 1 (clamped). Transparency is kept as the image's alpha
// plane when any pixel is not opaque. Empty when no encoder is installed, the HEIC module can't be
// used (heifEngineFailure() says why) or encoding fails.
// Thread-safe.
std::vector<std::uint8_t> encodeHeic(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double quality);

} // namespace zorv
