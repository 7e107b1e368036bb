#pragma once

#include <cstddef>
#include <cstdint>

namespace zorv {

class ThreadPool;

// Soft edges for single-channel coverage planes (one byte per pixel): the shadows under Present
// cards. A Gaussian is approximated by three box passes along rows, then three along columns,
// with sums rounded after each pass. Beyond the plane is nothing (zero), which is what a
// shadow's mask holds there. Colour images are blurred by Redaction (straight RGBA) and
// BackgroundImages (edges extended); all three use Redaction's box widths.
struct AlphaBlur {
    // Blurs `height` rows of `width` bytes, `stride` bytes apart, in place. A sigma below 0.5 (or
    // not a number) leaves the plane as it is. With a pool, rows and column bands are shared
    // among its threads; the result is the same either way.
    static void gaussian(
        std::uint8_t* plane, int width, int height, std::ptrdiff_t stride, double sigma, ThreadPool* pool = nullptr);

    // How many plane pixels one pixel of a reduced plane stands for, so that a blur of sigma
    // keeps about `sigmaPixels` reduced pixels per sigma: 1 for small blurs.
    static int reduction(double sigma, double sigmaPixels = 3);
};

} // namespace zorv
