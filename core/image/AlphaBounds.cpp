#include "core/image/AlphaBounds.h"

#include <algorithm>
#include <cstring>

namespace zorv {

bool holdsPixels(std::span<const std::uint8_t> rgba, int width, int height)
{
    if (width < 1 || height < 1)
        return false;
    // Both factors are below 2^31, so the product fits in 64 bits.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    return pixels <= rgba.size() / 4;
}

namespace {

// Sixteen bytes (four pixels) compared at once with the compiler's portable vector types: SSE2
// on x86-64, NEON on ARM. Only the alpha lanes of the result are looked at.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
constexpr int kChunkPixels = 32; // eight vectors per step

struct AlphaTest {
    std::uint8_t threshold;
    Bytes16 limit;
    Bytes16 alphaLanes;

    explicit AlphaTest(std::uint8_t t)
        : threshold(t)
    {
        for (int i = 0; i < 16; ++i) {
            limit[i] = t;
            alphaLanes[i] = i % 4 == 3 ? 0xFF : 0;
        }
    }

    bool pixel(const std::uint8_t* p) const { return p[3] > threshold; }

    static Bytes16 load(const std::uint8_t* p)
    {
        Bytes16 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Whether any of the kChunkPixels pixels at `p` is visible.
    bool anyOfChunk(const std::uint8_t* p) const
    {
        // The bytewise maximum first (one instruction per vector), then a single comparison.
        Bytes16 most = load(p);
        for (int i = 1; i < kChunkPixels / 4; ++i) {
            const Bytes16 v = load(p + 16 * i);
            most = v > most ? v : most;
        }
        const auto above = most > limit;
        const Bytes16 hits = reinterpret_cast<const Bytes16&>(above) & alphaLanes;
        std::uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        return (halves[0] | halves[1]) != 0;
    }
};

// First visible column in [from, to) of a row, or -1.
int firstVisible(const std::uint8_t* row, int from, int to, const AlphaTest& test)
{
    int x = from;
    while (to - x >= kChunkPixels && !test.anyOfChunk(row + static_cast<std::ptrdiff_t>(x) * 4))
        x += kChunkPixels;
    for (; x < to; ++x) {
        if (test.pixel(row + static_cast<std::ptrdiff_t>(x) * 4))
            return x;
    }
    return -1;
}

// Last visible column in [from, to) of a row, or -1.
int lastVisible(const std::uint8_t* row, int from, int to, const AlphaTest& test)
{
    int end = to; // columns [from, end) are still unread
    while (end - kChunkPixels >= from && !test.anyOfChunk(row + static_cast<std::ptrdiff_t>(end - kChunkPixels) * 4))
        end -= kChunkPixels;
    for (int x = end - 1; x >= from; --x) {
        if (test.pixel(row + static_cast<std::ptrdiff_t>(x) * 4))
            return x;
    }
    return -1;
}

} // namespace

std::optional<AlphaBounds::Bounds> AlphaBounds::of(
    std::span<const std::uint8_t> rgba, int width, int height, std::uint8_t threshold)
{
    if (!holdsPixels(rgba, width, height) || threshold == 255)
        return std::nullopt;

    const AlphaTest test(threshold);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    int minX = width, maxX = -1, minY = -1, maxY = -1;

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * stride;
        // Only columns outside [minX, maxX] can widen the box; inside it one visible pixel is
        // enough to extend it downwards. So each row reads its margins and, at most, the middle
        // up to its first visible pixel.
        bool visible = false;
        const int left = firstVisible(row, 0, minX, test);
        if (left >= 0) {
            minX = left;
            visible = true;
        }
        if (maxX >= 0 || visible) {
            const int from = std::max(maxX + 1, minX);
            const int right = lastVisible(row, from, width, test);
            if (right >= 0) {
                maxX = right;
                visible = true;
            }
        }
        if (!visible && maxX >= 0)
            visible = firstVisible(row, minX, maxX + 1, test) >= 0;
        if (visible) {
            if (minY < 0)
                minY = y;
            maxY = y;
        }
    }
    if (maxX < 0)
        return std::nullopt;
    return Bounds { minX, minY, maxX, maxY };
}

} // namespace zorv
