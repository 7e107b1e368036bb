/*
 * Produces the replacement pixels for redacted regions: pixelation by block averages, and blur by
 * box passes that approximate a Gaussian. Both weight colour by alpha. `averageBlocks` sums
 * alpha-weighted colour per grid cell, one row of blocks at a time, optionally across threads.
 * `gaussianBlur` premultiplies, runs three row passes and three column passes with the widths from
 * `boxesForGaussian`, then unpremultiplies. `blurRegion` picks a reduction factor with
 * `blurFactor`, shrinks the region with `reduce`, which is `averageBlocks` on a corner-aligned
 * grid, and blurs the smaller image through `blurReduced`.
 */
#include "core/image/Redaction.h"
#include "core/util/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace zorv {

namespace {

std::uint8_t roundedQuotient(std::uint64_t sum, std::uint64_t count)
{
    // Adding count / 2 rounds halves up; the result is capped at 255. Callers pass a nonzero
    // count.
    return static_cast<std::uint8_t>(std::min<std::uint64_t>((sum + count / 2) / count, 255));
}

// Premultiplied copy: the blur averages colour weighted by coverage.
std::vector<std::uint8_t> premultiplied(const RgbaImage& image)
{
    std::vector<std::uint8_t> out(image.pixels.begin(), image.pixels.end());
    // The i + 3 bound ignores a trailing partial pixel.
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        const unsigned a = out[i + 3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            out[i + c] = static_cast<std::uint8_t>((out[i + c] * a + 127) / 255);
    }
    return out;
}

void unpremultiply(std::vector<std::uint8_t>& pixels)
{
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        const unsigned a = pixels[i + 3];
        if (a == 255)
            continue;
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255u, (pixels[i + c] * 255 + a / 2) / a));
    }
}

// One box pass along each row: out[x] = rounded mean of in[x - r … x + r], edges repeated.
void boxRows(const std::uint8_t* in, std::uint8_t* out, int width, int height, int radius)
{
    const unsigned count = static_cast<unsigned>(2 * radius + 1);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = in + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * rowBytes;
        // Clamping the column makes pixels beyond either edge repeat the edge pixel.
        const auto at = [&](int x, int c) -> unsigned { return src[std::clamp(x, 0, width - 1) * 4 + c]; };
        unsigned sum[4] = { 0, 0, 0, 0 };
        // The first window, for x = 0, spans −radius to radius, so the left edge pixel fills its
        // left half.
        for (int c = 0; c < 4; ++c)
            for (int i = -radius; i <= radius; ++i)
                sum[c] += at(i, c);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) {
                dst[x * 4 + c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
                // After writing x, the window slides by one: it adds the pixel at x + radius + 1
                // and drops the one at x − radius.
                sum[c] += at(x + radius + 1, c);
                sum[c] -= at(x - radius, c);
            }
        }
    }
}

// One box pass along each column, a whole row of running sums at a time so memory is read in
// order.
void boxColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height, int radius)
{
    const unsigned count = static_cast<unsigned>(2 * radius + 1);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // Clamped row lookup, so rows beyond the top and bottom repeat the edge rows.
    const auto row = [&](int y) { return in + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * rowBytes; };
    // One running sum per byte of a row, so all four channels of every column advance together.
    std::vector<unsigned> sum(rowBytes, 0);
    for (int i = -radius; i <= radius; ++i) {
        const std::uint8_t* src = row(i);
        for (std::size_t k = 0; k < rowBytes; ++k)
            sum[k] += src[k];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* enter = row(y + radius + 1);
        const std::uint8_t* leave = row(y - radius);
        for (std::size_t k = 0; k < rowBytes; ++k) {
            dst[k] = static_cast<std::uint8_t>((sum[k] + count / 2) / count);
            sum[k] += enter[k];
            sum[k] -= leave[k];
        }
    }
}

} // namespace

namespace {

// The alpha-weighted mean of each block of a grid of `block`-pixel squares starting at
// (originX, originY). Only one row of blocks is summed at a time, so the memory needed is the
// result plus one row of sums.
RgbaImage averageBlocks(const std::uint8_t* rgba, std::size_t stride, int width, int height, double block,
    double originX, double originY, unsigned threads)
{
    // A pixel belongs to the block containing its centre, i + 0.5, measured from `start`. The
    // indices never decrease, so the last one plus one is the block count. Example: block 10 and
    // start −3 put pixel 7 (centre 10.5 from start) in block 1.
    const auto cells = [block](int side, double start, std::vector<int>& index) {
        index.resize(static_cast<std::size_t>(side));
        for (int i = 0; i < side; ++i)
            index[static_cast<std::size_t>(i)] = static_cast<int>(std::floor((i + 0.5 - start) / block));
        return index.back() + 1;
    };
    std::vector<int> column;
    std::vector<int> rowCell;
    const int columns = cells(width, originX, column);
    const int rows = cells(height, originY, rowCell);

    struct Sum {
        std::uint64_t r = 0, g = 0, b = 0, a = 0, n = 0;
    };
    // Starts zeroed, so a block whose pixels are all transparent stays transparent black.
    RgbaImage out = RgbaImage::blank(columns, rows);
    // Rows of blocks [firstCell, endCell): their source rows are one band of the region.
    const auto band = [&](int firstCell, int endCell) {
        std::vector<Sum> line(static_cast<std::size_t>(columns));
        const auto flush = [&](int cellRow) {
            std::uint8_t* dst = out.row(cellRow);
            for (std::size_t i = 0; i < line.size(); ++i) {
                Sum& s = line[i];
                // Colour is divided by the alpha sum, giving straight colour; alpha is divided by
                // the pixel count, so transparent pixels lower the mean alpha. Example: two opaque
                // red pixels and two transparent ones give red 255 and alpha (510 + 2) / 4 = 128.
                if (s.a > 0 && s.n > 0) {
                    dst[i * 4 + 0] = roundedQuotient(s.r, s.a);
                    dst[i * 4 + 1] = roundedQuotient(s.g, s.a);
                    dst[i * 4 + 2] = roundedQuotient(s.b, s.a);
                    dst[i * 4 + 3] = roundedQuotient(s.a, s.n);
                }
                // Resets the sums so the same line can be reused for the next block row.
                s = Sum {};
            }
        };
        // `rowCell` is non-decreasing, so lower_bound finds the first source row of `firstCell`;
        // `y1` is the first row of `endCell`, or the end.
        const auto y0 = std::lower_bound(rowCell.begin(), rowCell.end(), firstCell) - rowCell.begin();
        const auto y1 = std::lower_bound(rowCell.begin(), rowCell.end(), endCell) - rowCell.begin();
        for (auto y = y0; y < y1; ++y) {
            const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                Sum& s = line[static_cast<std::size_t>(column[static_cast<std::size_t>(x)])];
                const std::uint64_t a = src[x * 4 + 3];
                s.r += a * src[x * 4 + 0];
                s.g += a * src[x * 4 + 1];
                s.b += a * src[x * 4 + 2];
                s.a += a;
                s.n += 1;
            }
            const int cell = rowCell[static_cast<std::size_t>(y)];
            // Writes a block row once its last source row is added: either the next row belongs to
            // another block row or the band ends here.
            if (y + 1 == y1 || rowCell[static_cast<std::size_t>(y) + 1] != cell)
                flush(cell);
        }
    };
    // Bands of whole block rows write disjoint rows of the result, so they run side by side.
    const double pixels = static_cast<double>(width) * height;
    // Zero threads means one per hardware thread. The count is then capped at 8, at the number of
    // block rows, and at one per 262144 pixels plus one. Example: 1920 × 1080 gives 2073600 /
    // 262144 = 7, so 8 threads.
    unsigned count = threads ? threads : static_cast<unsigned>(ThreadPool::hardwareThreads());
    count = std::min<unsigned>({ count, 8u, static_cast<unsigned>(rows), static_cast<unsigned>(pixels / 262144) + 1 });
    if (count <= 1) {
        band(0, rows);
        return out;
    }
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < count; ++i)
        workers.emplace_back(band, static_cast<int>(rows * i / count), static_cast<int>(rows * (i + 1) / count));
    band(0, static_cast<int>(rows / count));
    for (std::thread& worker : workers)
        worker.join();
    return out;
}

} // namespace

Redaction::Blocks Redaction::pixelate(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, double block, unsigned threads)
{
    Blocks out;
    if (!rgba || width < 1 || height < 1 || stride < static_cast<std::size_t>(width) * 4 || !std::isfinite(block))
        return out;
    // Blocks smaller than one pixel are raised to one.
    block = std::max(block, 1.0);
    // The block centred on the middle fixes the grid; earlier blocks reach past the corner.
    const auto origin = [block](int side) {
        const double first = side / 2.0 - block / 2;
        return first - std::ceil(first / block) * block;
    };
    out.block = block;
    out.originX = origin(width);
    out.originY = origin(height);
    out.pixels = averageBlocks(rgba, stride, width, height, block, out.originX, out.originY, threads);
    return out;
}

Redaction::BoxWidths Redaction::boxesForGaussian(double sigma)
{
    BoxWidths out;
    // The negated test also turns zero, negative values and NaN into three boxes of width 1.
    if (!(sigma > 0))
        return out;
    constexpr int n = 3;
    // The widths w and w + 2 whose mix gives the variance 12 sigma^2 of n boxes.
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    lower = std::max(lower, 1);
    const double mIdeal = (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int m = std::clamp(static_cast<int>(std::lround(mIdeal)), 0, n);
    for (int i = 0; i < n; ++i)
        out.widths[i] = i < m ? lower : lower + 2;
    return out;
}

RgbaImage Redaction::gaussianBlur(const RgbaImage& image, double sigma)
{
    // Rejects images whose pixel buffer is shorter than height × rowBytes.
    if (image.isEmpty() || image.pixels.size() < image.rowBytes() * static_cast<std::size_t>(image.height))
        return {};
    // The negated test also passes NaN through, so NaN and infinite sigmas return the image
    // unchanged.
    if (!(sigma >= 0.5) || !std::isfinite(sigma))
        return image;
    const BoxWidths boxes = boxesForGaussian(sigma);
    std::vector<std::uint8_t> a = premultiplied(image);
    std::vector<std::uint8_t> b(a.size());
    // Box width w has radius (w − 1) / 2. Swapping after each pass keeps the latest result in `a`,
    // with `b` as scratch.
    for (int width : boxes.widths) {
        boxRows(a.data(), b.data(), image.width, image.height, (width - 1) / 2);
        a.swap(b);
    }
    for (int width : boxes.widths) {
        boxColumns(a.data(), b.data(), image.width, image.height, (width - 1) / 2);
        a.swap(b);
    }
    unpremultiply(a);
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(a);
    return out;
}

int Redaction::blurFactor(int width, int height, double sigma, double maxPixels)
{
    if (width < 1 || height < 1)
        return 1;
    // Keeps about eight reduced pixels per sigma: sigma 40 gives factor 5.
    int factor = std::isfinite(sigma) ? std::max(1, static_cast<int>(sigma / 8)) : 1;
    const double pixels = static_cast<double>(width) * height;
    if (maxPixels >= 1 && pixels > maxPixels)
        factor = std::max(factor, static_cast<int>(std::ceil(std::sqrt(pixels / maxPixels))));
    // Never larger than either side, so the reduced image keeps at least one pixel per axis.
    return std::min({ factor, width, height });
}

Redaction::Blurred Redaction::blurRegion(const std::uint8_t* rgba, std::size_t stride, int width, int height,
    double sigma, double maxPixels, unsigned threads)
{
    Blurred out;
    if (!rgba || width < 1 || height < 1 || stride < static_cast<std::size_t>(width) * 4)
        return out;
    out.factor = blurFactor(width, height, sigma, maxPixels);
    out.pixels = blurReduced(reduce(rgba, stride, width, height, out.factor, threads), out.factor, sigma);
    return out;
}

RgbaImage Redaction::reduce(
    const std::uint8_t* rgba, std::size_t stride, int width, int height, int factor, unsigned threads)
{
    if (!rgba || width < 1 || height < 1 || stride < static_cast<std::size_t>(width) * 4 || factor < 1)
        return {};
    // Origin 0 and block = factor align the blocks to the region's corner.
    return averageBlocks(rgba, stride, width, height, factor, 0, 0, threads);
}

RgbaImage Redaction::blurReduced(const RgbaImage& reduced, int factor, double sigma)
{
    const double f = std::max(factor, 1);
    // Averaging over f pixels already spreads them by (f^2 - 1) / 12; the blur adds the rest.
    const double variance = sigma * sigma - (f * f - 1) / 12;
    return gaussianBlur(reduced, std::sqrt(std::max(variance, 0.0)) / f);
}

} // namespace zorv
