#include "core/image/AlphaBlur.h"

#include "core/image/Redaction.h"
#include "core/util/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace zorv {

namespace {

// Rows handed to one thread at a time: enough work to be worth the hand-over.
constexpr int kRowsPerTask = 32;
constexpr int kColumnsPerTask = 256;
// Beyond this a blur spreads any plane into an even haze; it also keeps box windows small
// enough for the exact multiply-shift division below.
constexpr double kMaxSigma = 10000;

void forEachRange(int count, int chunk, ThreadPool* pool, const std::function<void(int, int)>& body)
{
    const int tasks = (count + chunk - 1) / chunk;
    const auto run = [&](int task) { body(task * chunk, std::min(count, (task + 1) * chunk)); };
    if (pool && tasks > 1) {
        pool->parallelFor(tasks, run);
        return;
    }
    for (int task = 0; task < tasks; ++task)
        run(task);
}

// Rounded division of a window's sum by its width through a multiplication: a division per
// pixel would cost more than the rest of the pass. Exact for every sum of a window of bytes
// while windows stay below 65536 pixels, which the sigma bound keeps them.
struct Divider {
    explicit Divider(int window)
        : half(static_cast<std::uint64_t>(window / 2))
        , factor(((std::uint64_t { 1 } << 40) + static_cast<std::uint64_t>(window) - 1)
              / static_cast<std::uint64_t>(window))
    {
    }
    std::uint8_t operator()(std::uint32_t sum) const
    {
        return static_cast<std::uint8_t>(((sum + half) * factor) >> 40);
    }
    std::uint64_t half;
    std::uint64_t factor;
};

// One box pass along a row, zero beyond both ends, from `in` into `out` (distinct buffers).
void boxRow(const std::uint8_t* in, std::uint8_t* out, int length, int radius)
{
    const Divider divide(2 * radius + 1);
    std::uint32_t sum = 0;
    for (int i = 0; i <= std::min(radius, length - 1); ++i)
        sum += in[i];
    for (int i = 0; i < length; ++i) {
        out[i] = divide(sum);
        if (i + radius + 1 < length)
            sum += in[i + radius + 1];
        if (i - radius >= 0)
            sum -= in[i - radius];
    }
}

// One box pass down the columns x0 … x1 - 1, zero beyond the top and bottom; the running sums of
// a band of columns walk down the rows together, so every read is along a row.
void boxColumns(
    const std::uint8_t* in, std::uint8_t* out, int height, std::ptrdiff_t stride, int x0, int x1, int radius)
{
    const Divider divide(2 * radius + 1);
    const int columns = x1 - x0;
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(columns), 0);
    for (int y = 0; y <= std::min(radius, height - 1); ++y) {
        const std::uint8_t* row = in + y * stride + x0;
        for (int c = 0; c < columns; ++c)
            sums[static_cast<std::size_t>(c)] += row[c];
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* target = out + y * stride + x0;
        for (int c = 0; c < columns; ++c)
            target[c] = divide(sums[static_cast<std::size_t>(c)]);
        if (y + radius + 1 < height) {
            const std::uint8_t* added = in + (y + radius + 1) * stride + x0;
            for (int c = 0; c < columns; ++c)
                sums[static_cast<std::size_t>(c)] += added[c];
        }
        if (y - radius >= 0) {
            const std::uint8_t* removed = in + (y - radius) * stride + x0;
            for (int c = 0; c < columns; ++c)
                sums[static_cast<std::size_t>(c)] -= removed[c];
        }
    }
}

} // namespace

void AlphaBlur::gaussian(
    std::uint8_t* plane, int width, int height, std::ptrdiff_t stride, double sigma, ThreadPool* pool)
{
    if (!(sigma >= 0.5) || width < 1 || height < 1 || !plane)
        return;
    const Redaction::BoxWidths boxes = Redaction::boxesForGaussian(std::min(sigma, kMaxSigma));
    std::vector<std::uint8_t> scratch(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    std::uint8_t* other = scratch.data();

    // Rows: three passes per row, alternating between the plane and its scratch row.
    forEachRange(height, kRowsPerTask, pool, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = plane + y * stride;
            std::uint8_t* spare = other + y * stride;
            bool inPlane = true;
            for (const int box : boxes.widths) {
                const int radius = (box - 1) / 2;
                if (radius <= 0)
                    continue;
                boxRow(inPlane ? row : spare, inPlane ? spare : row, width, radius);
                inPlane = !inPlane;
            }
            if (!inPlane)
                std::copy(spare, spare + width, row);
        }
    });

    // Columns: three passes per band of columns.
    forEachRange(width, kColumnsPerTask, pool, [&](int x0, int x1) {
        bool inPlane = true;
        for (const int box : boxes.widths) {
            const int radius = (box - 1) / 2;
            if (radius <= 0)
                continue;
            boxColumns(inPlane ? plane : other, inPlane ? other : plane, height, stride, x0, x1, radius);
            inPlane = !inPlane;
        }
        if (!inPlane) {
            for (int y = 0; y < height; ++y)
                std::copy(other + y * stride + x0, other + y * stride + x1, plane + y * stride + x0);
        }
    });
}

int AlphaBlur::reduction(double sigma, double sigmaPixels)
{
    if (!(sigma > 0) || !(sigmaPixels > 0))
        return 1;
    return std::max(1, static_cast<int>(std::floor(std::min(sigma / sigmaPixels, 1024.0))));
}

} // namespace zorv
