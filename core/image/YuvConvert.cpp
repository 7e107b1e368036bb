/*
 * Converts BGRX pixels into 4:2:0 YUV with BT.709 limited-range weights in fixed point. Output
 * goes to a luma plane plus either separate U and V planes or one interleaved UV plane, as
 * `Planes` selects. `convert` walks two source rows at a time. With SSE2 compiled in and vectors
 * requested, it handles sixteen columns per step through `convertSpan`. `fromBgrxBlock` finishes
 * the remaining columns, or all of them for `fromBgrxPlain`, one 2 × 2 block at a time. Each
 * block's chroma comes from the sum of its four pixels.
 */
#include "core/image/YuvConvert.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::YuvConvert {

namespace {

// BT.709 in 15-bit fixed point, scaled to the limited range (219 luma steps, 224 chroma steps).
// The green weights are what is left over, so that greys come out exact: white is 235, 128, 128.
constexpr int fixedPoint(double v)
{
    // Scales by 2^15 and rounds halves away from zero.
    return static_cast<int>(v * 32768 + (v < 0 ? -0.5 : 0.5));
}
constexpr double kLuma = 219.0 / 255.0;
constexpr double kChroma = 224.0 / 255.0;
constexpr int kYR = fixedPoint(0.2126 * kLuma);
constexpr int kYB = fixedPoint(0.0722 * kLuma);
// Green takes whatever the full luma scale leaves after red and blue, so the three weights sum
// exactly to fixedPoint(kLuma).
constexpr int kYG = fixedPoint(kLuma) - kYR - kYB;
constexpr int kUR = fixedPoint(-0.2126 / 1.8556 * kChroma);
constexpr int kUB = fixedPoint(0.5 * kChroma);
// The U weights sum to zero (and likewise the V weights below), so equal r, g and b add nothing to
// the chroma offset.
constexpr int kUG = -kUR - kUB;
constexpr int kVR = fixedPoint(0.5 * kChroma);
constexpr int kVB = fixedPoint(-0.0722 / 1.5748 * kChroma);
constexpr int kVG = -kVR - kVB;

// The offset of 16 plus half a unit, so the shift by 15 rounds to nearest. Black gives exactly 16.
constexpr int kLumaOffset = (16 << 15) + (1 << 14);
// Chroma is worked out from sums of four pixels: two more bits.
constexpr int kChromaOffset = (128 << 17) + (1 << 16);

std::uint8_t lumaOf(int b, int g, int r)
{
    return static_cast<std::uint8_t>(std::clamp((kYR * r + kYG * g + kYB * b + kLumaOffset) >> 15, 0, 255));
}

std::uint8_t chromaOf(int b4, int g4, int r4, int kr, int kg, int kb)
{
    // Shifting by 17 divides by 2^15 and by 4, giving the mean over the block's four pixels.
    return static_cast<std::uint8_t>(std::clamp((kr * r4 + kg * g4 + kb * b4 + kChromaOffset) >> 17, 0, 255));
}

#if defined(__SSE2__)

// Eight pixels as three vectors of eight 16-bit channel values.
struct Channels {
    __m128i b;
    __m128i g;
    __m128i r;
};

// Loads eight pixels (32 bytes) unaligned. Each 32-bit lane holds one pixel with blue in its low
// byte, so shifts of 0, 8 and 16 with a 0xFF mask isolate blue, green and red. The values fit the
// 16-bit saturating pack.
Channels channelsOf(const std::uint8_t* pixels)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
    const __m128i mask = _mm_set1_epi32(0xFF);
    const auto channel = [&](int shift) {
        const __m128i count = _mm_cvtsi32_si128(shift);
        return _mm_packs_epi32(
            _mm_and_si128(_mm_srl_epi32(low, count), mask), _mm_and_si128(_mm_srl_epi32(high, count), mask));
    };
    return { channel(0), channel(8), channel(16) };
}

// The weighted sums of four 16-bit (b, g, r) lanes, shifted and packed to bytes in the low four.
__m128i weighted(__m128i b, __m128i g, __m128i r, __m128i rg, __m128i b0, __m128i offset, int shift, bool high)
{
    const __m128i zero = _mm_setzero_si128();
    // Interleaves red and green so that one madd gives r·kr + g·kg per 32-bit lane; blue is paired
    // with zero against `blueWeight` in the same way.
    const __m128i redGreen = high ? _mm_unpackhi_epi16(r, g) : _mm_unpacklo_epi16(r, g);
    const __m128i blue = high ? _mm_unpackhi_epi16(b, zero) : _mm_unpacklo_epi16(b, zero);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(redGreen, rg), _mm_madd_epi16(blue, b0)), offset);
    return _mm_sra_epi32(sum, _mm_cvtsi32_si128(shift));
}

__m128i pair(int red, int green)
{
    // _mm_set_epi16 lists lanes from the highest down, so red sits in the low half of each 32-bit
    // pair, matching the red-then-green unpack order.
    return _mm_set_epi16(static_cast<short>(green), static_cast<short>(red), static_cast<short>(green),
        static_cast<short>(red), static_cast<short>(green), static_cast<short>(red), static_cast<short>(green),
        static_cast<short>(red));
}

__m128i blueWeight(int blue)
{
    return _mm_set_epi16(0, static_cast<short>(blue), 0, static_cast<short>(blue), 0, static_cast<short>(blue), 0,
        static_cast<short>(blue));
}

void storeLuma(std::uint8_t* to, const Channels& c)
{
    const __m128i rg = pair(kYR, kYG);
    const __m128i b0 = blueWeight(kYB);
    const __m128i offset = _mm_set1_epi32(kLumaOffset);
    const __m128i low = weighted(c.b, c.g, c.r, rg, b0, offset, 15, false);
    const __m128i high = weighted(c.b, c.g, c.r, rg, b0, offset, 15, true);
    // Packs to 16 bits with signed saturation, then to bytes with unsigned saturation (clamping to
    // 0..255), and stores the low eight bytes; the repeated `low` only fills the upper half, which
    // is not stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(_mm_packs_epi32(low, high), low));
}

// Sixteen columns of two rows: sixteen luma bytes a row and eight chroma pairs.
void convertSpan(const std::uint8_t* row0, const std::uint8_t* row1, std::uint8_t* luma0, std::uint8_t* luma1,
    std::uint8_t* u, std::uint8_t* v, bool interleaved)
{
    const __m128i ones = _mm_set1_epi16(1);
    __m128i sums[2][3];
    for (int half = 0; half < 2; ++half) {
        const Channels top = channelsOf(row0 + half * 32);
        const Channels bottom = channelsOf(row1 + half * 32);
        storeLuma(luma0 + half * 8, top);
        if (luma1)
            storeLuma(luma1 + half * 8, bottom);
        // Four-pixel sums of the 2 × 2 blocks, at most 1020: four 32-bit lanes each.
        sums[half][0] = _mm_madd_epi16(_mm_add_epi16(top.b, bottom.b), ones);
        sums[half][1] = _mm_madd_epi16(_mm_add_epi16(top.g, bottom.g), ones);
        sums[half][2] = _mm_madd_epi16(_mm_add_epi16(top.r, bottom.r), ones);
    }
    // Packs the eight block sums of both halves into one vector of 16-bit lanes for the chroma
    // weights.
    const __m128i b = _mm_packs_epi32(sums[0][0], sums[1][0]);
    const __m128i g = _mm_packs_epi32(sums[0][1], sums[1][1]);
    const __m128i r = _mm_packs_epi32(sums[0][2], sums[1][2]);
    const __m128i offset = _mm_set1_epi32(kChromaOffset);
    const auto chroma = [&](int kr, int kg, int kb) {
        const __m128i rg = pair(kr, kg);
        const __m128i b0 = blueWeight(kb);
        const __m128i low = weighted(b, g, r, rg, b0, offset, 17, false);
        const __m128i high = weighted(b, g, r, rg, b0, offset, 17, true);
        return _mm_packus_epi16(_mm_packs_epi32(low, high), low);
    };
    const __m128i us = chroma(kUR, kUG, kUB);
    const __m128i vs = chroma(kVR, kVG, kVB);
    if (interleaved) {
        // unpacklo of U and V gives sixteen bytes u0 v0 u1 v1 … for the eight blocks.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u), _mm_unpacklo_epi8(us, vs));
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u), us);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v), vs);
    }
}

#endif

void convert(const std::uint8_t* bgrx, std::size_t stride, int width, int height, const Planes& out, bool vectors)
{
    for (int y = 0; y < height; y += 2) {
        const std::uint8_t* row0 = bgrx + static_cast<std::size_t>(y) * stride;
        // For an odd final row, row0 serves as its own pair and no second luma row is written.
        const bool pairRow = y + 1 < height;
        const std::uint8_t* row1 = pairRow ? row0 + stride : row0;
        std::uint8_t* luma0 = out.y + static_cast<std::size_t>(y) * out.yStride;
        std::uint8_t* luma1 = pairRow ? luma0 + out.yStride : nullptr;
        const auto chromaRow = static_cast<std::size_t>(y / 2);
        int x = 0;
#if defined(__SSE2__)
        if (vectors)
            for (; x + 16 <= width; x += 16) {
                const auto column = static_cast<std::size_t>(x / 2);
                std::uint8_t* u = out.u + chromaRow * out.uStride + column * (out.interleaved ? 2 : 1);
                std::uint8_t* v = out.interleaved ? nullptr : out.v + chromaRow * out.vStride + column;
                const std::size_t at = static_cast<std::size_t>(x) * 4;
                convertSpan(row0 + at, row1 + at, luma0 + x, luma1 ? luma1 + x : nullptr, u, v, out.interleaved);
            }
#else
        (void)vectors;
#endif
        // Steps one block of two columns at a time; with an odd width the last block has one real
        // column.
        for (; x < width; x += 2)
            fromBgrxBlock(row0, row1, x, width, luma0, luma1, out, chromaRow);
    }
}

} // namespace

void fromBgrxBlock(const std::uint8_t* row0, const std::uint8_t* row1, int x, int width, std::uint8_t* luma0,
    std::uint8_t* luma1, const Planes& out, std::size_t chromaRow)
{
    // With an odd width, the last block reuses its single column, so that pixel counts twice in
    // the chroma sum.
    const int x1 = std::min(x + 1, width - 1);
    int b = 0;
    int g = 0;
    int r = 0;
    const auto take = [&](const std::uint8_t* row, int column, std::uint8_t* luma, bool write) {
        const std::uint8_t* p = row + static_cast<std::size_t>(column) * 4;
        b += p[0];
        g += p[1];
        r += p[2];
        if (write)
            luma[column] = lumaOf(p[0], p[1], p[2]);
    };
    take(row0, x, luma0, true);
    // Luma for the second column is written only when it is a distinct column.
    take(row0, x1, luma0, x1 != x);
    // `convert` passes row0 again as row1 for an odd final row, so the sum still has four pixels
    // while no second luma row is written.
    take(row1, x, luma1, luma1 != nullptr);
    take(row1, x1, luma1, luma1 != nullptr && x1 != x);
    const std::uint8_t u = chromaOf(b, g, r, kUR, kUG, kUB);
    const std::uint8_t v = chromaOf(b, g, r, kVR, kVG, kVB);
    const auto column = static_cast<std::size_t>(x / 2);
    if (out.interleaved) {
        std::uint8_t* uv = out.u + chromaRow * out.uStride + column * 2;
        uv[0] = u;
        uv[1] = v;
    } else {
        out.u[chromaRow * out.uStride + column] = u;
        out.v[chromaRow * out.vStride + column] = v;
    }
}

void fromBgrx(const std::uint8_t* bgrx, std::size_t stride, int width, int height, const Planes& out)
{
    // Takes the SSE2 path when it is compiled in.
    convert(bgrx, stride, width, height, out, true);
}

void fromBgrxPlain(const std::uint8_t* bgrx, std::size_t stride, int width, int height, const Planes& out)
{
    // Uses only the scalar block conversion, even when SSE2 is compiled in.
    convert(bgrx, stride, width, height, out, false);
}

} // namespace zorv::YuvConvert
