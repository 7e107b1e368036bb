#pragma once

#include "core/image/RgbaImage.h"

#include <cstdint>
#include <vector>

namespace zorv {

// A narrow grey copy of a captured frame: luminance 0 (black) to 255 (white), row-major, top row
// first, one row per pixel row of the frame, so row numbers and offsets found on it are rows of
// the full frame.
struct GrayFrame {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const GrayFrame&) const = default;

    // The fingerprint is never wider than this: matching stays cheap on wide frames.
    static constexpr int kMaxFingerprintWidth = 96;

    // The frame narrowed to at most kMaxFingerprintWidth columns (each the mean of the pixels it
    // covers) at its full height. An empty frame gives an empty one.
    static GrayFrame fingerprint(const RgbaImage& image);

    // Whether the pixels hold exactly width x height values of a frame at least one pixel wide;
    // the matching refuses anything else rather than read past the end.
    bool isWellFormed() const
    {
        return width >= 1 && height >= 0 && pixels.size() % static_cast<std::uint64_t>(width) == 0
            && pixels.size() / static_cast<std::uint64_t>(width) == static_cast<std::uint64_t>(height);
    }
    const std::uint8_t* row(std::int64_t r) const { return pixels.data() + r * width; }
};

} // namespace zorv
