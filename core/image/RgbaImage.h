#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv {

// An 8-bit straight-alpha RGBA bitmap with rows packed tightly (width * 4 bytes each), row 0 at
// the top. The form in which captured pixels leave the platform layer.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool operator==(const RgbaImage&) const = default;

    // A zero-filled (transparent) image; an empty one for sizes below 1.
    static RgbaImage blank(int width, int height);
    // An image of the size over `buffer`'s memory, for writing every pixel of: what was in it is
    // left as it was (zero where it had to grow). Reusing memory spares the page faults of fresh
    // memory, which cost more than the writing itself for a screen-sized picture.
    static RgbaImage reusing(RgbaImage buffer, int width, int height);

    bool isEmpty() const { return width < 1 || height < 1; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * 4; }
    std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * rowBytes(); }
    const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * rowBytes(); }
};

// A rectangle of whole pixels, origin at the top-left.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PixelRect&) const = default;
    bool isEmpty() const { return width < 1 || height < 1; }
};

struct PixelSize {
    int width = 0;
    int height = 0;

    bool operator==(const PixelSize&) const = default;
};

} // namespace zorv
