/*
 * Checks AlphaBlur::gaussian on one-byte-per-pixel planes against plainBoxes, a slow reference
 * that applies the same box widths from Redaction::boxesForGaussian, both single-threaded and with
 * a four-thread pool. The cases cover padded rows, blurs wider than the plane and uniform fills. A
 * half-plane edge is compared with the normal distribution's curve, and a table pins the values
 * AlphaBlur::reduction returns.
 */
#include "core/image/AlphaBlur.h"
#include "core/image/Redaction.h"
#include "core/util/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// A single-channel plane whose rows start stride bytes apart; stride can exceed width, leaving
// padding bytes at each row's end.
struct Plane {
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y * stride + x)]; }
    std::uint8_t at(int x, int y) const { return bytes[static_cast<std::size_t>(y * stride + x)]; }
};

Plane plane(int width, int height, int padding = 0)
{
    // stride is width + padding.
    Plane p { width, height, width + padding, {} };
    p.bytes.assign(static_cast<std::size_t>(p.stride * height), 0);
    return p;
}

// The plain path: every output pixel summed afresh from its window, zero outside.
Plane plainBoxes(Plane p, double sigma)
{
    // Pixels outside the window's clipped range add nothing, but the divisor is still the full
    // window, so edges darken. Adding half the window rounds: window 5 with sum 7 gives (7 + 2) /
    // 5 = 1.
    const auto pass = [&](bool alongRows, int radius) {
        Plane out = p;
        const int window = 2 * radius + 1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                std::uint32_t sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int sx = alongRows ? x + d : x;
                    const int sy = alongRows ? y : y + d;
                    if (sx >= 0 && sx < p.width && sy >= 0 && sy < p.height)
                        sum += p.at(sx, sy);
                }
                out.at(x, y) = static_cast<std::uint8_t>((sum + window / 2) / window);
            }
        // Each pass reads the previous pass's result.
        p = out;
    };
    // All horizontal passes run first, then all vertical ones. A box of width 1 is skipped because
    // it changes nothing.
    for (const bool alongRows : { true, false })
        for (const int box : Redaction::boxesForGaussian(sigma).widths)
            if (box > 1)
                pass(alongRows, (box - 1) / 2);
    return p;
}

TEST(AlphaBlur, MatchesThePlainPathWithAndWithoutThreads)
{
    struct Case {
        std::string name;
        int width;
        int height;
        int padding;
        double sigma;
        int fill; // 0: random, 1: all zero, 2: all 255, 3: one pixel
    };
    const std::vector<Case> cases = {
        { "random_small", 37, 23, 0, 2.2, 0 },
        { "random_padded_rows", 300, 70, 5, 5.5, 0 },
        { "wider_than_a_band", 700, 40, 3, 3, 0 },
        { "blur_wider_than_plane", 9, 6, 0, 12, 0 },
        { "very_wide_windows", 40, 3, 0, 400, 2 },
        { "all_zero", 40, 40, 0, 4, 1 },
        { "all_opaque", 40, 40, 0, 4, 2 },
        { "one_pixel", 31, 31, 0, 3, 3 },
        { "single_row", 80, 1, 0, 3, 0 },
        { "single_column", 1, 80, 0, 3, 0 },
        { "one_by_one", 1, 1, 0, 3, 2 },
    };
    std::mt19937 random(7);
    ThreadPool pool(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Plane source = plane(c.width, c.height, c.padding);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                source.at(x, y) = c.fill == 0 ? static_cast<std::uint8_t>(random() % 256) : c.fill == 2 ? 255 : 0;
        if (c.fill == 3)
            source.at(c.width / 2, c.height / 2) = 255;
        // Bytes past each row's end belong to someone else.
        for (int y = 0; y < c.height; ++y)
            for (int x = c.width; x < source.stride; ++x)
                source.at(x, y) = 77;

        const Plane expected = plainBoxes(source, c.sigma);
        Plane single = source;
        AlphaBlur::gaussian(single.bytes.data(), c.width, c.height, single.stride, c.sigma);
        Plane threaded = source;
        AlphaBlur::gaussian(threaded.bytes.data(), c.width, c.height, threaded.stride, c.sigma, &pool);
        EXPECT_EQ(single.bytes, expected.bytes);
        EXPECT_EQ(threaded.bytes, expected.bytes);
    }
}

TEST(AlphaBlur, SoftensAnEdgeLikeAGaussian)
{
    // A half-plane edge: far inside stays full, far outside stays empty, and the ramp between
    // follows the normal distribution's curve.
    const double sigma = 6;
    Plane p = plane(200, 120);
    for (int y = 0; y < p.height; ++y)
        for (int x = 100; x < 200; ++x)
            p.at(x, y) = 255;
    const Plane before = p;
    AlphaBlur::gaussian(p.bytes.data(), p.width, p.height, p.stride, sigma);
    for (int x = 60; x < 140; ++x) {
        // The pixel centre x + 0.5 is measured from the edge at 100: at x = 100 this gives about
        // 255 × 0.5 × erfc(−0.059) ≈ 136.
        const double expected = 255 * 0.5 * std::erfc(-(x + 0.5 - 100) / (sigma * std::sqrt(2.0)));
        EXPECT_NEAR(p.at(x, 60), expected, 6) << "at " << x;
    }
    EXPECT_EQ(p.at(150, 60), 255);
    EXPECT_EQ(p.at(40, 60), 0);
    // Beyond the plane counts as empty, so the far edges soften too.
    EXPECT_LT(p.at(199, 60), 200);
    EXPECT_LT(p.at(150, 0), 200);

    Plane untouched = before;
    // A sigma this small must leave every byte as it was.
    AlphaBlur::gaussian(untouched.bytes.data(), untouched.width, untouched.height, untouched.stride, 0.4);
    EXPECT_EQ(untouched.bytes, before.bytes);
}

TEST(AlphaBlur, ReductionKeepsAFewPixelsPerSigma)
{
    // Below 6 the reduction is 1. It grows with sigma (6 → 2, 48 → 16), is capped at 1024, and NaN
    // gives 1.
    EXPECT_EQ(AlphaBlur::reduction(0), 1);
    EXPECT_EQ(AlphaBlur::reduction(2), 1);
    EXPECT_EQ(AlphaBlur::reduction(5.9), 1);
    EXPECT_EQ(AlphaBlur::reduction(6), 2);
    EXPECT_EQ(AlphaBlur::reduction(48), 16);
    EXPECT_EQ(AlphaBlur::reduction(1e12), 1024);
    EXPECT_EQ(AlphaBlur::reduction(std::nan("")), 1);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
