#include "core/image/FrameAverage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv::FrameAverage {

void accumulatePlain(std::uint16_t* sums, const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        sums[i] = static_cast<std::uint16_t>(sums[i] + bytes[i]);
}

void averagePlain(std::uint8_t* out, const std::uint16_t* sums, std::size_t count, unsigned pictures)
{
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
        _mm_storeu_si128(s, _mm_add_epi16(_mm_loadu_si128(s), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(s + 1, _mm_add_epi16(_mm_loadu_si128(s + 1), _mm_unpackhi_epi8(b, zero)));
    }
#endif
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
        int shift = 0;
        while ((1u << shift) < pictures)
            ++shift;
        const __m128i half = _mm_set1_epi16(static_cast<short>(pictures / 2));
        const __m128i bits = _mm_cvtsi32_si128(shift);
        for (; i + 16 <= count; i += 16) {
            const auto* s = reinterpret_cast<const __m128i*>(sums + i);
            const __m128i lo = _mm_srl_epi16(_mm_add_epi16(_mm_loadu_si128(s), half), bits);
            const __m128i hi = _mm_srl_epi16(_mm_add_epi16(_mm_loadu_si128(s + 1), half), bits);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
        }
    }
#endif
    averagePlain(out + i, sums + i, count - i, pictures);
}

} // namespace zorv::FrameAverage
