#include "core/image/AlphaBounds.h"

#include <algorithm>
#include <bit>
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

// Two pixels at a time: the alpha bytes of a little-endian 64-bit word sit in bits 24-31 and
// 56-63. Moved down to the bottom of each 32-bit lane and raised by 255 - threshold, an alpha
// above the threshold carries into bit 8 of its lane; lanes are too far apart to carry into
// each other.
constexpr std::uint64_t kAlphaBytes = 0xFF000000FF000000ull;
constexpr std::uint64_t kCarryBits = 0x0000010000000100ull;

struct AlphaTest {
    std::uint8_t threshold;
    std::uint64_t raise;

    explicit AlphaTest(std::uint8_t t)
        : threshold(t)
        , raise((255u - t) * 0x0000000100000001ull)
    {
    }

    bool pixel(const std::uint8_t* p) const { return p[3] > threshold; }

    bool anyOfTwo(const std::uint8_t* p) const
    {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        return ((((word & kAlphaBytes) >> 24) + raise) & kCarryBits) != 0;
    }

    bool anyOfEight(const std::uint8_t* p) const
    {
        return anyOfTwo(p) | anyOfTwo(p + 8) | anyOfTwo(p + 16) | anyOfTwo(p + 24);
    }
};

constexpr bool kWordTest = std::endian::native == std::endian::little;

// First visible column in [from, to) of a row, or -1.
int firstVisible(const std::uint8_t* row, int from, int to, const AlphaTest& test)
{
    int x = from;
    if constexpr (kWordTest) {
        while (x + 8 <= to && !test.anyOfEight(row + static_cast<std::ptrdiff_t>(x) * 4))
            x += 8;
    }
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
    if constexpr (kWordTest) {
        while (end - 8 >= from && !test.anyOfEight(row + static_cast<std::ptrdiff_t>(end - 8) * 4))
            end -= 8;
    }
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
