#include "core/capture/ScrollStitcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorv {

namespace {

bool sameShape(const GrayFrame& a, const GrayFrame& b)
{
    return a.isWellFormed() && b.isWellFormed() && a.width == b.width && a.height == b.height;
}

// Sum of |a - b| over one pair of rows, without vector instructions: the reference's own.
std::uint64_t plainDifferenceSum(const std::uint8_t* a, const std::uint8_t* b, std::int64_t count)
{
    std::uint64_t sum = 0;
    for (std::int64_t i = 0; i < count; ++i)
        sum += static_cast<std::uint64_t>(std::abs(int(a[i]) - int(b[i])));
    return sum;
}

// Where the moving band lies and how it is searched.
struct Search {
    std::int64_t top = 0;
    std::int64_t band = 0;
    std::int64_t maxShift = 0;
    std::int64_t stride = 1;

    // Rows compared for shift s: w = 0, stride, 2 x stride … while w < band - s.
    std::int64_t rowsFor(std::int64_t s) const { return (band - s + stride - 1) / stride; }
};

std::optional<Search> searchFor(
    const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop, std::int64_t staticBottom)
{
    if (!sameShape(prev, next) || staticTop < 0 || staticBottom < 0 || staticTop > prev.height
        || staticBottom > prev.height)
        return std::nullopt;
    Search s;
    s.top = staticTop;
    s.band = prev.height - staticTop - staticBottom;
    if (s.band < 32)
        return std::nullopt;
    const std::int64_t margin = s.band < 160 ? 16 : s.band / 10;
    s.maxShift = s.band - margin; // at least the margin's rows always overlap
    s.stride = s.band < 240 ? 1 : s.band / 240;
    return s;
}

// A shift's cost kept exact: the mean row difference is sum / (width x rows). Comparing the
// fractions in integers makes "equal to the best" mean equal, not equal after rounding.
struct Cost {
    std::int64_t sum = 0;
    std::int64_t rows = 1;
};

bool cheaper(const Cost& a, const Cost& b)
{
    return a.sum * b.rows < b.sum * a.rows;
}
bool sameCost(const Cost& a, const Cost& b)
{
    return a.sum * b.rows == b.sum * a.rows;
}

// The hint chooses among shifts costing at most 1/kHintSlackDivisor of a grey level more than the
// best. Text on a plain ground shifted by whole lines costs well under one grey level more than
// the true shift (only a few glyph pixels differ), so a wider slack would let the hint win over
// a shorter true scroll.
constexpr std::int64_t kHintSlackDivisor = 16;

struct Costed {
    std::int64_t shift = 0;
    Cost cost;
};

// The choice among the costed shifts. Shifts left out must cost more than anything that could be
// chosen (the fast search only leaves out such shifts).
std::optional<std::int64_t> choose(
    const std::vector<Costed>& costed, std::int64_t width, std::optional<std::int64_t> hint, double maxMeanDifference)
{
    if (costed.empty())
        return std::nullopt;
    Cost best = costed.front().cost;
    for (const Costed& c : costed)
        if (cheaper(c.cost, best))
            best = c.cost;
    const double bestMean
        = static_cast<double>(best.sum) / (static_cast<double>(width) * static_cast<double>(best.rows));
    if (bestMean > maxMeanDifference)
        return std::nullopt;

    std::optional<std::int64_t> chosen;
    for (const Costed& c : costed) {
        if (!hint) {
            if (sameCost(c.cost, best) && (!chosen || c.shift < *chosen))
                chosen = c.shift;
            continue;
        }
        // cost <= best + 1/D, multiplied out: D sum_c / (w n_c) <= D sum_b / (w n_b) + 1
        const bool candidate = kHintSlackDivisor * c.cost.sum * best.rows
            <= kHintSlackDivisor * best.sum * c.cost.rows + width * best.rows * c.cost.rows;
        if (!candidate)
            continue;
        const std::int64_t distance = std::llabs(c.shift - *hint);
        if (!chosen || distance < std::llabs(*chosen - *hint)
            || (distance == std::llabs(*chosen - *hint) && c.shift < *chosen))
            chosen = c.shift;
    }
    return chosen;
}

std::uint64_t rowHash(const std::uint8_t* row, std::int64_t width)
{
    std::uint64_t h = 1469598103934665603ull; // FNV-1a
    for (std::int64_t i = 0; i < width; ++i)
        h = (h ^ row[i]) * 1099511628211ull;
    return h;
}

// Shifts worth costing first because one distinctive row of `next` reappears in `prev` there: an
// early cheap shift lets the search give up on every other one after a few rows.
std::vector<std::int64_t> likelyShifts(const GrayFrame& prev, const GrayFrame& next, const Search& search)
{
    // (hash, row) for every row of the older band but its first, sorted by hash.
    std::vector<std::pair<std::uint64_t, std::int64_t>> rows;
    rows.reserve(static_cast<std::size_t>(search.band));
    for (std::int64_t p = 1; p < search.band; ++p)
        rows.emplace_back(rowHash(prev.row(search.top + p), prev.width), p);
    std::sort(rows.begin(), rows.end());

    using Iterator = std::vector<std::pair<std::uint64_t, std::int64_t>>::const_iterator;
    Iterator from {}, to {};
    std::int64_t keyRow = 0;
    constexpr std::int64_t kKeysTried = 64;
    for (std::int64_t k = 0, w = 0; k < kKeysTried && w < search.band - 1; ++k, w += search.stride) {
        const std::uint64_t hash = rowHash(next.row(search.top + w), next.width);
        const auto first = std::lower_bound(rows.cbegin(), rows.cend(), std::make_pair(hash, std::int64_t(0)));
        auto last = first;
        while (last != rows.cend() && last->first == hash)
            ++last;
        if (first == last)
            continue;
        if (from == to || last - first < to - from) {
            from = first;
            to = last;
            keyRow = w;
        }
        if (to - from == 1)
            break;
    }
    std::vector<std::int64_t> shifts;
    constexpr std::size_t kMaxLikely = 256;
    for (auto it = from; it != to && shifts.size() < kMaxLikely; ++it) {
        const std::int64_t s = it->second - keyRow;
        if (s >= 1 && s <= search.maxShift && keyRow < search.band - s)
            shifts.push_back(s);
    }
    return shifts;
}

} // namespace

namespace ScrollStitcher {

std::uint64_t absoluteDifferenceSum(const std::uint8_t* a, const std::uint8_t* b, std::size_t count)
{
    std::uint64_t sum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (; i + 32 <= count; i += 32) {
        const __m128i d0 = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        const __m128i d1 = _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 16)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 16)));
        acc = _mm_add_epi64(acc, _mm_add_epi64(d0, d1));
    }
    for (; i + 16 <= count; i += 16)
        acc = _mm_add_epi64(acc,
            _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc))
        + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
    for (; i < count; ++i)
        sum += static_cast<std::uint64_t>(std::abs(int(a[i]) - int(b[i])));
    return sum;
}

double meanDifference(const GrayFrame& a, const GrayFrame& b)
{
    if (!sameShape(a, b) || a.height < 1)
        return 255.0;
    std::uint64_t total = 0;
    std::int64_t rows = 0;
    for (std::int64_t r = 0; r < a.height; r += 2, ++rows)
        total += absoluteDifferenceSum(a.row(r), b.row(r), static_cast<std::size_t>(a.width));
    return static_cast<double>(total) / (static_cast<double>(a.width) * static_cast<double>(rows));
}

bool isUnchanged(const GrayFrame& a, const GrayFrame& b)
{
    return meanDifference(a, b) < 0.5;
}

bool isScrolled(const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop, std::int64_t staticBottom)
{
    const std::optional<Search> search = searchFor(prev, next, staticTop, staticBottom);
    if (!search)
        return false;
    std::uint64_t sum = 0;
    for (std::int64_t w = 0; w < search->band; w += search->stride)
        sum += absoluteDifferenceSum(
            prev.row(search->top + w), next.row(search->top + w), static_cast<std::size_t>(prev.width));
    if (sum == 0)
        return false;
    const double inPlace
        = static_cast<double>(sum) / (static_cast<double>(prev.width) * static_cast<double>(search->rowsFor(0)));
    return scrollOffset(prev, next, staticTop, staticBottom, std::nullopt, inPlace / 4).has_value();
}

StaticRows staticRows(const GrayFrame& prev, const GrayFrame& next, double tolerance)
{
    if (!sameShape(prev, next) || prev.height < 3)
        return {};
    const std::int64_t limit = prev.height / 3;
    const auto same = [&](std::int64_t r) {
        const auto sum = absoluteDifferenceSum(prev.row(r), next.row(r), static_cast<std::size_t>(prev.width));
        return static_cast<double>(sum) / static_cast<double>(prev.width) <= tolerance;
    };
    StaticRows rows;
    while (rows.top < limit && same(rows.top))
        ++rows.top;
    while (rows.bottom < limit && same(prev.height - 1 - rows.bottom))
        ++rows.bottom;
    return rows;
}

std::optional<std::int64_t> scrollOffsetPlain(const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop,
    std::int64_t staticBottom, std::optional<std::int64_t> hint, double maxMeanDifference)
{
    const std::optional<Search> search = searchFor(prev, next, staticTop, staticBottom);
    if (!search)
        return std::nullopt;
    std::vector<Costed> costed;
    for (std::int64_t s = 1; s <= search->maxShift; ++s) {
        Cost cost { 0, search->rowsFor(s) };
        for (std::int64_t w = 0; w < search->band - s; w += search->stride)
            cost.sum += static_cast<std::int64_t>(
                plainDifferenceSum(prev.row(search->top + s + w), next.row(search->top + w), prev.width));
        costed.push_back({ s, cost });
    }
    return choose(costed, prev.width, hint, maxMeanDifference);
}

std::optional<std::int64_t> scrollOffset(const GrayFrame& prev, const GrayFrame& next, std::int64_t staticTop,
    std::int64_t staticBottom, std::optional<std::int64_t> hint, double maxMeanDifference)
{
    const std::optional<Search> search = searchFor(prev, next, staticTop, staticBottom);
    if (!search)
        return std::nullopt;
    if (maxMeanDifference < 0) // every cost is at least 0
        return std::nullopt;
    const std::int64_t width = prev.width;
    const std::int64_t slack = hint ? 1 : 0;
    // A mismatch bound in whole difference units, a little generous so that rounding in the final
    // comparison can never disagree with the shortcut.
    const bool boundedByMismatch = std::isfinite(maxMeanDifference) && maxMeanDifference < 1e6;

    std::vector<char> seen(static_cast<std::size_t>(search->maxShift) + 1, 0);
    std::vector<Costed> costed;
    std::optional<Cost> best;
    // Costs shift s unless it is already known to cost more than anything that could be chosen.
    const auto cost = [&](std::int64_t s) {
        if (seen[static_cast<std::size_t>(s)])
            return;
        seen[static_cast<std::size_t>(s)] = 1;
        const std::int64_t rows = search->rowsFor(s);

        // Past this sum the shift can be neither the best nor within reach of it.
        std::int64_t limit = std::numeric_limits<std::int64_t>::max();
        if (best)
            limit = (kHintSlackDivisor * best->sum * rows + slack * width * best->rows * rows)
                / (kHintSlackDivisor * best->rows);
        if (boundedByMismatch) {
            const double mismatch = (maxMeanDifference + double(slack) / double(kHintSlackDivisor)) * double(width)
                * double(rows) * (1 + 1e-9);
            limit = std::min(limit, static_cast<std::int64_t>(mismatch) + 1);
        }

        std::int64_t sum = 0;
        const std::uint8_t* older = prev.row(search->top + s);
        const std::uint8_t* newer = next.row(search->top);
        const std::int64_t step = search->stride * width;
        for (std::int64_t w = 0; w < search->band - s; w += search->stride, older += step, newer += step) {
            sum += static_cast<std::int64_t>(absoluteDifferenceSum(older, newer, static_cast<std::size_t>(width)));
            if (sum > limit)
                return;
        }
        const Cost found { sum, rows };
        costed.push_back({ s, found });
        if (!best || cheaper(found, *best))
            best = found;
    };

    // The hint first: lined up within the slack where it was expected, it is the answer whatever
    // the best, since it lies within the slack of the best and no shift is nearer to the hint.
    if (hint && *hint >= 1 && *hint <= search->maxShift) {
        cost(*hint);
        if (!costed.empty()) {
            const Cost& at = costed.back().cost;
            if (kHintSlackDivisor * at.sum <= width * at.rows
                && static_cast<double>(at.sum) / (static_cast<double>(width) * static_cast<double>(at.rows))
                    <= maxMeanDifference)
                return *hint;
        }
    }
    // Then shifts where a distinctive row reappears, nearest the hint first; then all the others
    // upwards. The cheapest found so far lets most shifts be given up after a few rows.
    std::vector<std::int64_t> likely = likelyShifts(prev, next, *search);
    if (hint)
        std::sort(likely.begin(), likely.end(), [&](std::int64_t a, std::int64_t b) {
            const auto da = std::llabs(a - *hint), db = std::llabs(b - *hint);
            return da != db ? da < db : a < b;
        });
    for (const std::int64_t s : likely)
        cost(s);
    for (std::int64_t s = 1; s <= search->maxShift; ++s)
        cost(s);
    return choose(costed, width, hint, maxMeanDifference);
}

} // namespace ScrollStitcher
} // namespace zorv
