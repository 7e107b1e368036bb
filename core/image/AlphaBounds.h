#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zorv {

// The bounding box of the visible pixels of an RGBA8 image; the window capture cuts its
// transparent margin away with it.
struct AlphaBounds {
    // Inclusive pixel indices.
    struct Bounds {
        int minX = 0;
        int minY = 0;
        int maxX = 0;
        int maxY = 0;
        bool operator==(const Bounds&) const = default;
    };

    // `rgba` holds rows of width * 4 bytes (red, green, blue, alpha), row 0 first; bytes past
    // width * height * 4 are never read. A pixel is visible when its alpha is above `threshold`.
    // Nothing for an empty size, a buffer too short for it, or an image with no visible pixel.
    // One pass that skips what can't change the answer; no allocation.
    static std::optional<Bounds> of(std::span<const std::uint8_t> rgba, int width, int height, std::uint8_t threshold);
};

// Whether `rgba` holds at least width * height RGBA8 pixels, with sizes that are at least 1;
// safe for any int values.
bool holdsPixels(std::span<const std::uint8_t> rgba, int width, int height);

} // namespace zorv
