/*
 * Checks the redaction filters, a box-approximated Gaussian blur and block pixelation, against
 * slow direct versions written here. The inputs are random images with fully transparent and fully
 * opaque pixels mixed in. The blur reference premultiplies colour by alpha, runs every box pass
 * along rows and then every pass along columns with edge pixels repeated, and divides alpha back
 * out. Pixelate's block result is painted back to full size with expand and compared with a
 * per-pixel reference. Further tests check the box widths, closeness to a true Gaussian edge,
 * block placement, the blur pixel budget, and that splitting work over threads changes nothing.
 */
#include "core/image/Redaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zorv {
namespace {
namespace ZORV_UNITY_ID {

// With opaque set, every fourth byte, the alpha, is 255; otherwise all bytes are random. Then
// every seventh pixel, 28 bytes apart from the first alpha byte, is forced to alpha 0 or 255.
RgbaImage randomImage(int width, int height, std::mt19937& random, bool opaque)
{
    RgbaImage image = RgbaImage::blank(width, height);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>((opaque && i % 4 == 3) ? 255 : byte(random));
    // Fully transparent and fully opaque pixels are the cases the alpha weighting must get right.
    for (std::size_t i = 3; i < image.pixels.size(); i += 28)
        image.pixels[i] = opaque ? 255 : 0;
    return image;
}

// The plain form of the blur: every output pixel sums its whole window, edges repeated.
RgbaImage referenceBlur(const RgbaImage& image, double sigma)
{
    // Uses the same box widths as the real blur, so the two paths differ only in how the sums are
    // taken.
    const Redaction::BoxWidths boxes = Redaction::boxesForGaussian(sigma);
    const int w = image.width;
    const int h = image.height;
    std::vector<int> v(image.pixels.size());
    // Premultiplies colour by alpha with rounding: colour 200 at alpha 128 gives (25600 + 127)/255
    // = 100. Opaque pixels keep their colour unchanged.
    for (std::size_t i = 0; i < v.size(); i += 4) {
        const int a = image.pixels[i + 3];
        for (int c = 0; c < 3; ++c)
            v[i + c] = a == 255 ? image.pixels[i + c] : (image.pixels[i + c] * a + 127) / 255;
        v[i + 3] = a;
    }
    // One box pass of odd width over all four channels, replacing v, with the mean rounded to
    // nearest. Width 5 has radius 2, sums five samples and gives (sum + 2)/5. Samples past an edge
    // repeat the edge pixel through clamp.
    const auto pass = [&](bool alongRows, int width) {
        const int r = (width - 1) / 2;
        std::vector<int> out(v.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int i = -r; i <= r; ++i) {
                        const int sx = alongRows ? std::clamp(x + i, 0, w - 1) : x;
                        const int sy = alongRows ? y : std::clamp(y + i, 0, h - 1);
                        sum += v[(static_cast<std::size_t>(sy) * w + sx) * 4 + c];
                    }
                    out[(static_cast<std::size_t>(y) * w + x) * 4 + c] = (sum + width / 2) / width;
                }
        v = out;
    };
    // All row passes run before any column pass. Because each pass rounds to integers, this order
    // is part of the exact result the real blur is compared with.
    for (int width : boxes.widths)
        pass(true, width);
    for (int width : boxes.widths)
        pass(false, width);
    RgbaImage out = RgbaImage::blank(w, h);
    // Divides alpha back out with rounding, capped at 255. A pixel blurred to alpha 0 gets zero
    // colour, as there is no colour left to recover.
    for (std::size_t i = 0; i < v.size(); i += 4) {
        const int a = v[i + 3];
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = static_cast<std::uint8_t>(a == 255 ? v[i + c]
                    : a == 0                                       ? 0
                                                                   : std::min(255, (v[i + c] * 255 + a / 2) / a));
        out.pixels[i + 3] = static_cast<std::uint8_t>(a);
    }
    return out;
}

// The plain form of pixelation: each pixel of the region painted with its block's mean.
RgbaImage referencePixelate(const RgbaImage& image, double block)
{
    // Places the grid so that a block is centred on the image: with width 100 and block 24, a cell
    // edge lies at 50 − 12 = 38.
    const double startX = image.width / 2.0 - block / 2;
    const double startY = image.height / 2.0 - block / 2;
    // A pixel's cell is taken at its centre, x + 0.5, so even with a fractional block size each
    // pixel falls in exactly one cell.
    const auto cell = [block](double centre, double start) { return std::floor((centre - start) / block); };
    RgbaImage out = RgbaImage::blank(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double cx = cell(x + 0.5, startX);
            const double cy = cell(y + 0.5, startY);
            double r = 0, g = 0, b = 0, a = 0, n = 0;
            // Scans the whole image for pixels in the same cell. The cost grows with the square of
            // the pixel count, so the images compared with this stay small.
            for (int sy = 0; sy < image.height; ++sy)
                for (int sx = 0; sx < image.width; ++sx) {
                    if (cell(sx + 0.5, startX) != cx || cell(sy + 0.5, startY) != cy)
                        continue;
                    const std::uint8_t* p = image.row(sy) + sx * 4;
                    // Colour is weighted by alpha, so transparent pixels add no colour; alpha is
                    // the plain mean over the cell's pixel count n.
                    r += p[3] * p[0];
                    g += p[3] * p[1];
                    b += p[3] * p[2];
                    a += p[3];
                    n += 1;
                }
            std::uint8_t* q = out.row(y) + x * 4;
            // A cell whose alpha sums to zero is left as blank() made it.
            if (a > 0) {
                q[0] = static_cast<std::uint8_t>(std::floor(r / a + 0.5));
                q[1] = static_cast<std::uint8_t>(std::floor(g / a + 0.5));
                q[2] = static_cast<std::uint8_t>(std::floor(b / a + 0.5));
                q[3] = static_cast<std::uint8_t>(std::floor(a / n + 0.5));
            }
        }
    return out;
}

// The block result painted back at full size, each block pixel over the pixels of its square.
RgbaImage expand(const Redaction::Blocks& blocks, int width, int height)
{
    RgbaImage out = RgbaImage::blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Maps each pixel centre to its block through the grid's origin. The test checks that
            // the origin lies in (−block, 0], which keeps the first index at 0.
            const int bx = static_cast<int>(std::floor((x + 0.5 - blocks.originX) / blocks.block));
            const int by = static_cast<int>(std::floor((y + 0.5 - blocks.originY) / blocks.block));
            std::copy_n(blocks.pixels.row(by) + bx * 4, 4, out.row(y) + x * 4);
        }
    return out;
}

TEST(Redaction, BoxWidthsMatchTheGaussianVariance)
{
    for (double sigma : { 0.8, 1.0, 2.5, 5.0, 16.0, 23.7, 60.0 }) {
        SCOPED_TRACE(sigma);
        const Redaction::BoxWidths boxes = Redaction::boxesForGaussian(sigma);
        double variance = 0;
        for (int w : boxes.widths) {
            EXPECT_EQ(w % 2, 1);
            // A box of odd width w has variance (w² − 1)/12, and repeated boxes add their
            // variances. For example, three boxes of width 3 would give 3·8/12 = 2, so σ ≈ 1.41.
            variance += (w * w - 1) / 12.0;
        }
        // Odd widths can only step the variance so finely.
        EXPECT_NEAR(std::sqrt(variance), sigma, 0.35);
    }
}

TEST(Redaction, BlurMatchesThePlainPathOnRandomAndDegenerateImages)
{
    struct Row {
        std::string name;
        int width, height;
        double sigma;
        bool opaque;
    };
    // Degenerate rows cover a single pixel, a single row or column, and a box wider than the
    // image, where clamping repeats edge pixels many times.
    const std::vector<Row> rows {
        { "opaque_square", 23, 19, 2.0, true },
        { "translucent", 31, 12, 3.3, false },
        { "one_pixel", 1, 1, 4.0, false },
        { "single_row", 40, 1, 2.0, true },
        { "single_column", 1, 33, 2.0, false },
        { "box_wider_than_image", 5, 4, 9.0, true },
        { "tiny_sigma", 9, 9, 0.6, false },
    };
    std::mt19937 random(17);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RgbaImage image = randomImage(row.width, row.height, random, row.opaque);
        // Exact equality: the blur must reproduce the reference's integer rounding, not just come
        // close.
        EXPECT_EQ(Redaction::gaussianBlur(image, row.sigma), referenceBlur(image, row.sigma));
    }
}

TEST(Redaction, BlurIsCloseToATrueGaussianAndKeepsFlatColour)
{
    // A vertical edge from black to white; the true blur of a step is the normal distribution.
    const int width = 200;
    const double sigma = 10;
    RgbaImage edge = RgbaImage::blank(width, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = edge.row(y) + x * 4;
            p[0] = p[1] = p[2] = x < width / 2 ? 0 : 255;
            p[3] = 255;
        }
    const RgbaImage blurred = Redaction::gaussianBlur(edge, sigma);
    // Checks four sigmas either side of the edge at x = 100, against the normal distribution's
    // share at each pixel centre. At x = 99 the centre lies 0.05σ left of the edge, giving about
    // 0.48·255 ≈ 122.
    for (int x = 60; x < 140; ++x) {
        const double expected = 255 * 0.5 * std::erfc(-((x + 0.5) - width / 2.0) / (sigma * std::sqrt(2.0)));
        EXPECT_NEAR(blurred.row(1)[x * 4], expected, 4.0) << "x " << x;
    }

    RgbaImage flat = RgbaImage::blank(20, 20);
    for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
        flat.pixels[i] = 200;
        flat.pixels[i + 1] = 10;
        flat.pixels[i + 2] = 99;
        flat.pixels[i + 3] = 255;
    }
    // A flat image is expected back unchanged even at σ 30, with boxes wider than the 20×20 image,
    // since repeated edge pixels only ever average equal values.
    EXPECT_EQ(Redaction::gaussianBlur(flat, 30), flat);
    // An empty image gives an empty result.
    EXPECT_TRUE(Redaction::gaussianBlur(RgbaImage {}, 5).isEmpty());
}

TEST(Redaction, PixelateMatchesThePlainPath)
{
    struct Row {
        std::string name;
        int width, height;
        double block;
        bool opaque;
    };
    // Sizes leave partial blocks at the edges, and rows add a fractional block size and blocks
    // larger than the whole region.
    const std::vector<Row> rows {
        { "three_blocks_exactly", 72, 72, 24, true },
        { "partial_blocks_round_the_centre", 100, 61, 24, false },
        { "fractional_block", 50, 37, 16.7, true },
        { "block_larger_than_region", 10, 10, 24, false },
        { "single_pixel", 1, 1, 24, true },
        { "thin_strip", 90, 2, 30, false },
    };
    std::mt19937 random(4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RgbaImage image = randomImage(row.width, row.height, random, row.opaque);
        const Redaction::Blocks blocks
            = Redaction::pixelate(image.pixels.data(), image.rowBytes(), image.width, image.height, row.block);
        // The first block starts at or before the region's left edge, and by less than one block.
        EXPECT_LE(blocks.originX, 0);
        EXPECT_GT(blocks.originX, -row.block);
        EXPECT_EQ(expand(blocks, image.width, image.height), referencePixelate(image, row.block));
    }
}

TEST(Redaction, PixelateCentresABlockOnTheRegion)
{
    RgbaImage image = RgbaImage::blank(100, 48);
    const Redaction::Blocks blocks = Redaction::pixelate(image.pixels.data(), image.rowBytes(), 100, 48, 24);
    // 50 - 12 = 38 is a block edge; stepping back by whole blocks reaches -10.
    EXPECT_DOUBLE_EQ(blocks.originX, -10);
    // Height 48: 24 − 12 = 12 is a block edge, and one block back gives −12. Blocks from −10 in
    // steps of 24 reach 110 after five, covering all 100 columns. From −12, three blocks reach 60,
    // covering all 48 rows.
    EXPECT_DOUBLE_EQ(blocks.originY, -12);
    EXPECT_EQ(blocks.pixels.width, 5);
    EXPECT_EQ(blocks.pixels.height, 3);
    // A null source, or a row stride of 8 bytes, shorter than 100 pixels of 4 bytes, gives no
    // blocks.
    EXPECT_TRUE(Redaction::pixelate(nullptr, 0, 10, 10, 24).pixels.isEmpty());
    EXPECT_TRUE(Redaction::pixelate(image.pixels.data(), 8, 100, 48, 24).pixels.isEmpty());
}

TEST(Redaction, BlurRegionStaysWithinItsPixelBudget)
{
    struct Row {
        std::string name;
        int width, height;
        double sigma, maxPixels;
        int factor;
    };
    const std::vector<Row> rows {
        { "small_sigma_full_size", 300, 200, 7, 1e9, 1 },
        { "sigma_sixty", 3840, 2160, 60, Redaction::maxBlurPixels, 7 },
        { "budget_forces_reduction", 1000, 1000, 16, 10'000, 10 },
        { "reduction_never_exceeds_the_region", 3, 400, 60, 1e9, 3 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For 1000×1000 with a budget of 10 000 pixels the factor is 10: 1000/10 = 100 gives 100²
        // = 10 000, while factor 9 would leave 112² = 12 544. A region 3 pixels wide caps the
        // factor at 3.
        EXPECT_EQ(Redaction::blurFactor(row.width, row.height, row.sigma, row.maxPixels), row.factor);
    }

    std::mt19937 random(9);
    const RgbaImage image = randomImage(400, 300, random, true);
    const Redaction::Blurred blurred
        = Redaction::blurRegion(image.pixels.data(), image.rowBytes(), 400, 300, 16, 5'000);
    EXPECT_LE(static_cast<double>(blurred.pixels.width) * blurred.pixels.height, 5'000);
    // The blurred width is the region width divided by the factor, rounded up: with factor f, 400
    // columns give ⌈400/f⌉.
    EXPECT_EQ(blurred.pixels.width, (400 + blurred.factor - 1) / blurred.factor);
}

TEST(Redaction, BandsOnSeveralThreadsGiveTheSameResultAsOne)
{
    std::mt19937 random(23);
    for (bool opaque : { true, false }) {
        SCOPED_TRACE(opaque ? "opaque" : "translucent");
        // Odd sizes and blocks such as 37.5 and 325 make the bands split at uneven rows, where any
        // seam between threads would show.
        const RgbaImage image = randomImage(1531, 977, random, opaque);
        for (double block : { 24.0, 37.5, 325.0 }) {
            SCOPED_TRACE(block);
            const Redaction::Blocks one
                = Redaction::pixelate(image.pixels.data(), image.rowBytes(), image.width, image.height, block, 1);
            for (unsigned threads : { 2u, 3u, 8u }) {
                const Redaction::Blocks many = Redaction::pixelate(
                    image.pixels.data(), image.rowBytes(), image.width, image.height, block, threads);
                EXPECT_EQ(many.pixels, one.pixels) << threads << " threads";
            }
        }
        const Redaction::Blurred one = Redaction::blurRegion(
            image.pixels.data(), image.rowBytes(), image.width, image.height, 40, Redaction::maxBlurPixels, 1);
        const Redaction::Blurred many = Redaction::blurRegion(
            image.pixels.data(), image.rowBytes(), image.width, image.height, 40, Redaction::maxBlurPixels, 5);
        EXPECT_EQ(many.pixels, one.pixels);
        // At σ 40 with the default budget this region is blurred at factor 5, whatever the thread
        // count.
        EXPECT_EQ(many.factor, 5);
    }
}

} // namespace ZORV_UNITY_ID
} // namespace
} // namespace zorv
