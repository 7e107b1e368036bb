/*
 * Byte-wise averaging for motion blur: accumulate adds one picture into 16-bit sums, average
 * divides those sums by the picture count with rounding, and averageGathered averages sampled
 * pixels straight from source rows without a sum buffer. accumulate adds to whatever the sums
 * already hold, so average sees every picture accumulated before it. Each vector function handles
 * whole groups of bytes or pixels with SSE2, when it is compiled in, and hands the rest to its
 * plain counterpart, whose result it matches.
 */
#include "core/image/FrameAverage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::FrameAverage {

void accumulatePlain(std::uint16_t* sums, const std::uint8_t* bytes, std::size_t count)
{
    // The cast wraps modulo 65536, as the 16-bit vector addition does; 257 pictures of 255 add up
    // to 65535, the largest sum that fits.
    for (std::size_t i = 0; i < count; ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + bytes[i]);
}

void averagePlain(std::uint8_t* out, const std::uint16_t* sums, std::size_t count, unsigned pictures)
{
    // Zero pictures leaves `out` untouched rather than dividing by zero.
    if (pictures == 0)
        return;
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((sums[i] + pictures / 2) / pictures);
}

void accumulate(std::uint16_t* sums, const std::uint8_t* bytes, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        auto* s = reinterpret_cast<__m128i*>(sums + i);
        // Unpacking against zero widens the low and high eight bytes to 16-bit lanes, which are
        // added to sums[i..i+7] and sums[i+8..i+15].
        _mm_storeu_si128(s, _mm_add_epi16(_mm_loadu_si128(s), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(s + 1, _mm_add_epi16(_mm_loadu_si128(s + 1), _mm_unpackhi_epi8(b, zero)));
    }
#endif
    // The tail of fewer than 16 bytes, or everything without SSE2.
    accumulatePlain(sums + i, bytes + i, count - i);
}

void average(std::uint8_t* out, const std::uint16_t* sums, std::size_t count, unsigned pictures)
{
    if (pictures == 0)
        return;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Powers of two, the blur's own counts, divide by shifting.
    if ((pictures & (pictures - 1)) == 0 && pictures <= 256) {
        // The exponent of the count: 8 pictures give shift 3.
        int shift = 0;
        while ((1u << shift) < pictures)
            ++shift;
        // With at most 256 pictures of 255, a sum plus half is at most 65280 + 128, so the 16-bit
        // lanes can't overflow before the shift.
        const __m128i half = _mm_set1_epi16(static_cast<short>(pictures / 2));
        const __m128i bits = _mm_cvtsi32_si128(shift);
        for (; i + 16 <= count; i += 16) {
            const auto* s = reinterpret_cast<const __m128i*>(sums + i);
            const __m128i lo = _mm_srl_epi16(_mm_add_epi16(_mm_loadu_si128(s), half), bits);
            const __m128i hi = _mm_srl_epi16(_mm_add_epi16(_mm_loadu_si128(s + 1), half), bits);
            // Every mean is at most 255, so the saturating pack only narrows.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    // Covers the tail, and all of it when the count isn't a power of two.
    averagePlain(out + i, sums + i, count - i, pictures);
}

void averageGatheredPlain(std::uint32_t* out, const std::uint32_t* const* rows, const std::uint32_t* const* columns,
    std::size_t count, unsigned pictures)
{
    if (pictures == 0)
        return;
    for (std::size_t x = 0; x < count; ++x) {
        std::uint32_t pixel = 0;
        for (unsigned shift = 0; shift < 32; shift += 8) {
            unsigned sum = 0;
            for (unsigned p = 0; p < pictures; ++p)
                sum += (rows[p][columns[p][x]] >> shift) & 0xff;
            // Channels are taken at bit offsets 0, 8, 16 and 24 and each rounded mean goes back to
            // the same place, so the channel order inside a pixel doesn't matter.
            pixel |= ((sum + pictures / 2) / pictures) << shift;
        }
        out[x] = pixel;
    }
}

void averageGathered(std::uint32_t* out, const std::uint32_t* const* rows, const std::uint32_t* const* columns,
    std::size_t count, unsigned pictures)
{
    std::size_t x = 0;
#if defined(__SSE2__)
    // Two pixels at a time, their channels summed in 16-bit lanes; powers of two divide by
    // shifting, as average() does.
    if (pictures >= 1 && pictures <= 256 && (pictures & (pictures - 1)) == 0) {
        int shift = 0;
        while ((1u << shift) < pictures)
            ++shift;
        const __m128i zero = _mm_setzero_si128();
        const __m128i half = _mm_set1_epi16(static_cast<short>(pictures / 2));
        const __m128i bits = _mm_cvtsi32_si128(shift);
        // Four at a time first: two independent sums keep more loads in flight.
        for (; x + 4 <= count; x += 4) {
            __m128i low = zero;
            __m128i high = zero;
            for (unsigned p = 0; p < pictures; ++p) {
                const std::uint32_t* row = rows[p];
                const std::uint32_t* column = columns[p] + x;
                // Each pixel sits in the low lane; interleaving 32-bit pairs puts a then b in the
                // low eight bytes, and widening turns them into eight 16-bit lanes, four channels
                // of a followed by four of b.
                const __m128i a = _mm_cvtsi32_si128(static_cast<int>(row[column[0]]));
                const __m128i b = _mm_cvtsi32_si128(static_cast<int>(row[column[1]]));
                const __m128i c = _mm_cvtsi32_si128(static_cast<int>(row[column[2]]));
                const __m128i d = _mm_cvtsi32_si128(static_cast<int>(row[column[3]]));
                low = _mm_add_epi16(low, _mm_unpacklo_epi8(_mm_unpacklo_epi32(a, b), zero));
                high = _mm_add_epi16(high, _mm_unpacklo_epi8(_mm_unpacklo_epi32(c, d), zero));
            }
            const __m128i meanLow = _mm_srl_epi16(_mm_add_epi16(low, half), bits);
            const __m128i meanHigh = _mm_srl_epi16(_mm_add_epi16(high, half), bits);
            // Packing the a/b lanes before the c/d lanes gives the four pixels' bytes in their
            // original order.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(meanLow, meanHigh));
        }
        for (; x + 2 <= count; x += 2) {
            __m128i sum = zero;
            for (unsigned p = 0; p < pictures; ++p) {
                const std::uint32_t* row = rows[p];
                const std::uint32_t* column = columns[p] + x;
                const __m128i a = _mm_cvtsi32_si128(static_cast<int>(row[column[0]]));
                const __m128i b = _mm_cvtsi32_si128(static_cast<int>(row[column[1]]));
                sum = _mm_add_epi16(sum, _mm_unpacklo_epi8(_mm_unpacklo_epi32(a, b), zero));
            }
            const __m128i mean = _mm_srl_epi16(_mm_add_epi16(sum, half), bits);
            // Only the low eight bytes hold the two pixels, so only those are stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(mean, zero));
        }
    }
#endif
    // Nothing is left; this also spares building the pointer table.
    if (x >= count)
        return;
    // The plain form indexes columns from 0, so each picture's column pointer is advanced past the
    // x pixels already done; rows need no shift since they are indexed by column value. The table
    // holds the 257 pictures the counters allow.
    const std::uint32_t* rest[257];
    for (unsigned p = 0; p < pictures && p < 257; ++p)
        rest[p] = columns[p] + x;
    averageGatheredPlain(out + x, rows, rest, count - x, pictures);
}

} // namespace zorv::FrameAverage
