/*
 * Checks ShaderRenderer and the shaderkernels functions it draws with. It covers octave count from
 * detail, pixel coordinates, noise and fbm ranges, byte conversion, size capping, the still cache
 * and its byte limit, the enabled switch, frames over time, colour bounds per kind, and agreement
 * between the vector paths and renderPlain. render returns still images cached by the clamped
 * background and size. frame draws a given time and can be told which instruction set to use. The
 * static renderPlain is the reference drawing. Images hold a width and an RGBA byte vector, four
 * bytes per pixel.
 */
#include "core/background/ShaderRenderer.h"

#include "core/background/ShaderKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

using Kind = ShaderBackground::Kind;
using Simd = ShaderRenderer::Simd;

// Names an instruction set for trace messages; the final return covers values outside the
// enumerators.
const char* simdName(Simd simd)
{
    switch (simd) {
    case Simd::Baseline:
        return "baseline";
    case Simd::Avx2:
        return "avx2";
    case Simd::Avx512:
        return "avx512";
    }
    return "?";
}

// Only the thread count is set; the cache limit and enabled flag keep their defaults.
ShaderRenderer::Options smallRenderer(int threads = 2)
{
    ShaderRenderer::Options options;
    options.threads = threads;
    return options;
}

TEST(ShaderKernels, OctavesFollowDetail)
{
    struct Row {
        float detail;
        int octaves;
    };
    // The rows fit 2 plus detail times four, rounded half up and capped at 6. For example, 0.35
    // gives 1.4, so three octaves, and 0.375 gives exactly 1.5, so four.
    const std::vector<Row> rows
        = { { 0, 2 }, { 0.1f, 2 }, { 0.35f, 3 }, { 0.375f, 4 }, { 0.5f, 4 }, { 0.9f, 6 }, { 1, 6 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.detail);
        EXPECT_EQ(shaderkernels::octaves(row.detail), row.octaves);
    }
}

TEST(ShaderKernels, CoordinatesSpanTheShorterSideDownward)
{
    // The values fit (2·(pixel + 0.5) − size) / shorter side. For the 200×100 image, pixel 0 gives
    // (1 − 200)/100 = −1.99. The shorter side spans just inside −1...1 at pixel centres, and y
    // grows downward.
    const ShaderParams wide = ShaderParams::make(ShaderBackground(), 200, 100, 0);
    const auto topLeft = shaderkernels::coords(wide, 0, 0);
    EXPECT_FLOAT_EQ(topLeft.x, -1.99f);
    EXPECT_FLOAT_EQ(topLeft.y, -0.99f);
    const auto bottomRight = shaderkernels::coords(wide, 199, 99);
    EXPECT_FLOAT_EQ(bottomRight.x, 1.99f);
    EXPECT_FLOAT_EQ(bottomRight.y, 0.99f);
    const ShaderParams tall = ShaderParams::make(ShaderBackground(), 10, 40, 0);
    EXPECT_FLOAT_EQ(shaderkernels::coords(tall, 9, 0).x, 0.9f);
    EXPECT_FLOAT_EQ(shaderkernels::coords(tall, 9, 0).y, -3.9f);
}

TEST(ShaderKernels, NoiseMeetsItsHashAtGridPointsAndFbmStaysInRange)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-500, 500);
    for (int k = 0; k < 200; ++k) {
        // Floored coordinates are integer grid corners, where noise must equal the hash of that
        // corner.
        const shaderkernels::Vec2 corner { std::floor(coordinate(random)), std::floor(coordinate(random)) };
        EXPECT_FLOAT_EQ(shaderkernels::noise(corner), shaderkernels::hash(corner));
        const shaderkernels::Vec2 p { coordinate(random), coordinate(random) };
        const float h = shaderkernels::hash(p);
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 1.0f);
        // fbm must stay in 0...1 for each octave count that detail can produce, 2 through 6.
        for (int octaves = 2; octaves <= 6; ++octaves) {
            const float f = shaderkernels::fbm(p, octaves);
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        }
    }
}

TEST(ShaderKernels, ChannelBytes)
{
    struct Row {
        const char* name;
        float channel;
        int byte;
    };
    // NaN and negatives give 0, and anything from 1 up, including infinity, gives 255. 0.5 gives
    // 127.5 and rounds to 128. 0.998 gives 254.49 and becomes 254, consistent with scaling by 255
    // and rounding to nearest.
    const std::vector<Row> rows = {
        { "negative", -0.5f, 0 },
        { "nan", std::numeric_limits<float>::quiet_NaN(), 0 },
        { "zero", 0, 0 },
        { "half_rounds_up", 0.5f, 128 },
        { "just_below_top", 0.998f, 254 },
        { "one", 1, 255 },
        { "above_one", 7, 255 },
        { "infinite", std::numeric_limits<float>::infinity(), 255 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shaderkernels::toByte(row.channel), row.byte);
    }
}

TEST(ShaderRenderer, SizesAreCappedAndEmptySizesRefused)
{
    struct Row {
        const char* name;
        int width;
        int height;
        int expectedWidth; // 0: nothing
        int expectedHeight;
    };
    // The rows fit scaling both sides by one factor so the longer side is at most 6144. 10000×5000
    // scales by 0.6144 to 6144×3072, and 3000×12288 halves to 1500×6144. The 20000×1 strip would
    // fall below one row and keeps 1.
    const std::vector<Row> rows = {
        { "over_the_cap", 10000, 5000, 6144, 3072 },
        { "one_pixel", 1, 1, 1, 1 },
        { "at_the_cap", 6144, 100, 6144, 100 },
        { "thin_line_keeps_a_row", 20000, 1, 6144, 1 },
        { "tall", 3000, 12288, 1500, 6144 },
        { "zero_wide", 0, 10, 0, 0 },
        { "negative_height", 10, -1, 0, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto size = ShaderRenderer::cappedSize(row.width, row.height);
        if (row.expectedWidth == 0) {
            EXPECT_FALSE(size);
            continue;
        }
        ASSERT_TRUE(size);
        EXPECT_EQ(size->first, row.expectedWidth);
        EXPECT_EQ(size->second, row.expectedHeight);
    }

    ShaderRenderer renderer(smallRenderer());
    // An empty or negative size yields no image from render and nothing from frame, not an empty
    // buffer.
    EXPECT_EQ(renderer.render(ShaderBackground(), 0, 10), nullptr);
    EXPECT_FALSE(renderer.frame(ShaderBackground(), 10, 0, 1));
    const auto one = renderer.render(ShaderBackground(Kind::halftone), 1, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->width, 1);
    // One pixel is four bytes.
    EXPECT_EQ(one->pixels.size(), 4u);
}

TEST(ShaderRenderer, StillsAreCachedByEveryClampedFieldAndSize)
{
    ShaderRenderer renderer(smallRenderer());
    // Motion 0 makes this a still; the copy below differs only in motion.
    const ShaderBackground still(Kind::flow, std::nullopt, 0.3, 0.35, 0.2, 0);
    ShaderBackground moving = still;
    moving.motion = 0.8;

    const auto first = renderer.render(still, 64, 40);
    ASSERT_TRUE(first);
    EXPECT_EQ(renderer.render(still, 64, 40), first); // the same image, not a new one
    // One more row is a different key, so a different image.
    EXPECT_NE(renderer.render(still, 64, 41), first);

    // Motion is part of the key but not of the kernels' input.
    const auto other = renderer.render(moving, 64, 40);
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->pixels, first->pixels);
    EXPECT_NE(ShaderRenderer::cacheKey(still, 64, 40), ShaderRenderer::cacheKey(moving, 64, 40));

    // Values that clamp alike share a key; stored colours past the third don't matter.
    ShaderBackground over = still;
    over.scale = 7;
    ShaderBackground atOne = still;
    atOne.scale = 1;
    EXPECT_EQ(ShaderRenderer::cacheKey(over, 8, 8), ShaderRenderer::cacheKey(atOne, 8, 8));
    ShaderBackground extra = still;
    extra.colors = defaultColors(Kind::flow);
    extra.colors.push_back(RGBA { 1, 0, 0, 1 });
    // The key uses resolved colours. The full default list plus a fourth colour resolves like no
    // stored list at all.
    EXPECT_EQ(ShaderRenderer::cacheKey(extra, 8, 8), ShaderRenderer::cacheKey(still, 8, 8));
    ShaderBackground recoloured = still;
    recoloured.colors = { RGBA { 0.5, 0.5, 0.5, 1 } };
    // A single stored colour replaces the first default, so the key changes.
    EXPECT_NE(ShaderRenderer::cacheKey(recoloured, 8, 8), ShaderRenderer::cacheKey(still, 8, 8));
}

TEST(ShaderRenderer, CacheStaysWithinItsLimit)
{
    ShaderRenderer::Options options = smallRenderer();
    // Room for exactly two 32×32 images of 4096 bytes. a and b together take 8064 bytes, so adding
    // c, another 3968, exceeds the limit and evicts a.
    options.cacheBytes = 2 * 32 * 32 * 4;
    ShaderRenderer renderer(options);
    const ShaderBackground background(Kind::halftone);
    const auto a = renderer.render(background, 32, 32);
    const auto b = renderer.render(background, 32, 31);
    const auto c = renderer.render(background, 31, 32);
    EXPECT_LE(renderer.cachedBytes(), options.cacheBytes);
    // c is still cached and comes back as the same pointer, while a must be drawn anew.
    EXPECT_EQ(renderer.render(background, 31, 32), c);
    EXPECT_NE(renderer.render(background, 32, 32), a); // the oldest went first
    // An image larger than the whole cache is still returned, just not kept.
    EXPECT_TRUE(renderer.render(background, 100, 100));
    EXPECT_LE(renderer.cachedBytes(), options.cacheBytes);
}

TEST(ShaderRenderer, SwitchedOffItDrawsNothing)
{
    ShaderRenderer::Options options = smallRenderer();
    options.enabled = false;
    ShaderRenderer renderer(options);
    EXPECT_FALSE(renderer.isEnabled());
    EXPECT_EQ(renderer.render(ShaderBackground(), 16, 16), nullptr);
    EXPECT_FALSE(renderer.frame(ShaderBackground(), 16, 16, 2));
    renderer.setEnabled(true);
    EXPECT_TRUE(renderer.render(ShaderBackground(), 16, 16));
    renderer.setEnabled(false);
    EXPECT_EQ(renderer.render(ShaderBackground(), 16, 16), nullptr); // not even from the cache
}

TEST(ShaderRenderer, FramesFollowTimeAndStartAtTheStill)
{
    ShaderRenderer renderer(smallRenderer());
    for (const Kind kind : ShaderBackground::allKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const ShaderBackground background(kind);
        const auto still = renderer.render(background, 48, 30);
        // The frame at time 0 must match the still byte for byte for every kind, and 20 seconds
        // later the pixels must differ.
        const auto start = renderer.frame(background, 48, 30, 0);
        const auto later = renderer.frame(background, 48, 30, 20);
        ASSERT_TRUE(still && start && later);
        EXPECT_EQ(start->pixels, still->pixels);
        EXPECT_NE(later->pixels, still->pixels);
    }
}

TEST(ShaderRenderer, PatternsStayWithinTheirColours)
{
    // Flow and halftone only blend their three colours; chrome blends them and adds highlights;
    // aurora adds light to its sky colour.
    ShaderRenderer renderer(smallRenderer());
    // Each colour has distinct channels, so the per-channel bounds below actually constrain the
    // output.
    const std::vector<RGBA> colors
        = { RGBA { 0.2, 0.1, 0.6, 1 }, RGBA { 0.9, 0.3, 0.2, 1 }, RGBA { 0.4, 0.8, 0.3, 1 } };
    for (const Kind kind : ShaderBackground::allKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const auto image = renderer.render(ShaderBackground(kind, colors, 0.5, 0.7, 0.3, 0.3), 80, 60);
        ASSERT_TRUE(image);
        std::vector<int> seen;
        for (std::size_t k = 0; k < image->pixels.size(); k += 4) {
            EXPECT_EQ(image->pixels[k + 3], 255);
            for (int c = 0; c < 3; ++c) {
                const double values[] = { colors[0].r, colors[1].r, colors[2].r, colors[0].g, colors[1].g, colors[2].g,
                    colors[0].b, colors[1].b, colors[2].b };
                const double low = std::min({ values[3 * c], values[3 * c + 1], values[3 * c + 2] });
                const double high = std::max({ values[3 * c], values[3 * c + 1], values[3 * c + 2] });
                const int byte = image->pixels[k + static_cast<std::size_t>(c)];
                // For aurora only the first colour's channel is a lower bound, since light is
                // added to it. The other kinds may not go below the lowest of the three.
                const double floorOf = kind == Kind::aurora ? values[3 * c] : low;
                // Flooring and ceiling the scaled bounds leave room for the byte rounding in
                // toByte.
                ASSERT_GE(byte, std::floor(floorOf * 255)) << k;
                if (kind == Kind::flow || kind == Kind::halftone) {
                    // The upper bound applies only to flow and halftone, because chrome highlights
                    // and aurora light may exceed the colours.
                    ASSERT_LE(byte, std::ceil(high * 255)) << k;
                }
            }
            // Packs the three channels into one int so distinct colours can be counted after sort
            // and unique.
            seen.push_back(image->pixels[k] << 16 | image->pixels[k + 1] << 8 | image->pixels[k + 2]);
        }
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_GT(seen.size(), 20u); // a pattern, not a flat fill
    }
}

TEST(ShaderRenderer, HalftoneDrawsDotsOnItsGround)
{
    // Large cells: most pixels are either the ground or well inside a dot.
    const std::vector<RGBA> colors = { RGBA { 1, 1, 1, 1 }, RGBA { 0, 0, 0, 1 }, RGBA { 0, 0, 0, 1 } };
    // renderPlain is static and needs no renderer. White ground and black ink let the red byte
    // alone tell ground from dot.
    const auto image = ShaderRenderer::renderPlain(ShaderBackground(Kind::halftone, colors, 0, 0.3, 0, 0), 200, 200, 0);
    ASSERT_TRUE(image);
    int ground = 0;
    int ink = 0;
    for (std::size_t k = 0; k < image->pixels.size(); k += 4) {
        ground += image->pixels[k] == 255;
        ink += image->pixels[k] == 0;
    }
    const int total = 200 * 200;
    // Each of ground and ink must cover over a tenth of the image, and together over three
    // quarters, leaving under a quarter for in-between values.
    EXPECT_GT(ground, total / 10);
    EXPECT_GT(ink, total / 10);
    EXPECT_GT(ground + ink, total * 3 / 4);
}

// Random backgrounds, including controls and colours outside 0...1, thin and odd sizes and
// late times, drawn by the vector path with every instruction set and by the plain path.
TEST(ShaderRenderer, VectorPathMatchesPlainPathOnRandomInputs)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_real_distribution<double> wide(-0.5, 1.5);
    // Long thin strips reach far from the centre, where the noise is sampled at coordinates too
    // large for a float to hold a fraction.
    const std::vector<std::pair<int, int>> sizes
        = { { 1, 1 }, { 1, 37 }, { 53, 1 }, { 17, 5 }, { 64, 48 }, { 33, 70 }, { 96, 20 }, { 3000, 1 }, { 2, 2500 } };
    ShaderRenderer renderer(smallRenderer(3));
    int compared = 0;
    for (int round = 0; round < 48; ++round) {
        const Kind kind = ShaderBackground::allKinds[static_cast<std::size_t>(round % 4)];
        std::vector<RGBA> colors;
        // Zero to three stored colours exercise filling from defaults. Every seventh round uses
        // channels outside 0...1.
        const int colorCount = static_cast<int>(random() % 4);
        for (int c = 0; c < colorCount; ++c)
            colors.push_back(round % 7 == 0 ? RGBA { wide(random), wide(random), wide(random), 1 }
                                            : RGBA { unit(random), unit(random), unit(random), 1 });
        // After kind and colours come scale, detail, variation (exactly 1 every fifth round) and
        // motion. Scale and detail may fall outside 0...1.
        const ShaderBackground background(
            kind, colors, wide(random), wide(random), round % 5 == 0 ? 1 : unit(random), unit(random));
        // Four kinds and nine sizes: every pairing comes up within 36 rounds.
        const auto [width, height] = sizes[static_cast<std::size_t>(round) % sizes.size()];
        // Every third round draws at time 0, and the others at up to 200 seconds.
        const double time = round % 3 == 0 ? 0 : unit(random) * 200;
        const auto plain = ShaderRenderer::renderPlain(background, width, height, time);
        ASSERT_TRUE(plain);
        // Instruction sets the CPU lacks are skipped, and compared counts only the comparisons
        // actually made.
        for (const Simd simd : { Simd::Baseline, Simd::Avx2, Simd::Avx512 }) {
            if (!ShaderRenderer::supports(simd))
                continue;
            SCOPED_TRACE(std::string(rawValue(kind)) + " " + simdName(simd) + " round " + std::to_string(round) + " "
                + std::to_string(width) + "x" + std::to_string(height));
            const auto fast = renderer.frame(background, width, height, time, simd);
            ASSERT_TRUE(fast);
            ASSERT_EQ(fast->pixels.size(), plain->pixels.size());
            if (kind == Kind::flow || kind == Kind::halftone) {
                // Only exact arithmetic: the same bytes.
                EXPECT_EQ(fast->pixels, plain->pixels);
            } else {
                // exp, sin and pow are our own approximations there: a byte may round the other way.
                std::size_t differing = 0;
                for (std::size_t k = 0; k < plain->pixels.size(); ++k) {
                    const int difference = std::abs(fast->pixels[k] - plain->pixels[k]);
                    ASSERT_LE(difference, 1) << "byte " << k;
                    differing += difference != 0;
                }
                // At most about one percent of bytes may differ, with one byte of slack so tiny
                // images still pass.
                EXPECT_LE(differing * 100, plain->pixels.size() + 100);
            }
            ++compared;
        }
    }
    // Each of the 48 rounds must compare at least once, which requires Baseline to be supported.
    EXPECT_GE(compared, 48);
}

TEST(ShaderRenderer, ThreadCountDoesNotChangeThePicture)
{
    ShaderRenderer one(smallRenderer(1));
    ShaderRenderer many(smallRenderer(5));
    EXPECT_EQ(one.threads(), 1);
    EXPECT_EQ(many.threads(), 5);
    for (const Kind kind : ShaderBackground::allKinds) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const ShaderBackground background(kind, std::nullopt, 0.6, 0.8, 0.4, 1);
        // The bytes must not depend on how many threads share the work; the odd 123×77 size makes
        // the work divide unevenly.
        EXPECT_EQ(one.frame(background, 123, 77, 3.5)->pixels, many.frame(background, 123, 77, 3.5)->pixels);
    }
    // A shared pool serves a renderer that doesn't own it.
    ThreadPool pool(3);
    // The renderer uses the given pool with default options, and threads reports the pool's size.
    ShaderRenderer borrowing(pool, {});
    EXPECT_EQ(borrowing.threads(), 3);
    EXPECT_EQ(borrowing.frame(ShaderBackground(), 40, 30, 1)->pixels, one.frame(ShaderBackground(), 40, 30, 1)->pixels);
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
