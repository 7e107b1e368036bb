/*
 * Builds a cursor path sampled 60 times a second from a track, optionally smoothed with a Gaussian
 * kernel, and answers positions by interpolating between samples. The constructor resamples the
 * raw track, blurs x and y separately, then blends samples near each click back toward the raw
 * position so that clicks land where they happened.
 */
#include "core/recording/SmoothedPath.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

// Number of positions for a track spanning `span` seconds: ceil(span × 60) + 1, at least 1,
// bounded by maxSpan. A NaN span counts as none.
std::size_t positionCount(double span)
{
    if (!(span > 0))
        return 1;
    const double capped = std::min(span, SmoothedPath::maxSpan);
    return static_cast<std::size_t>(std::ceil(capped * SmoothedPath::rate)) + 1;
}

// Weighted moving average whose weights are normalised by their sum; indices past either end are
// clamped, so the edge samples repeat rather than pulling the path toward zero.
void blur(
    const std::vector<double>& raw, std::vector<double>& out, const std::vector<double>& weights, std::size_t radius)
{
    const std::size_t n = raw.size();
    const auto last = static_cast<std::ptrdiff_t>(n) - 1;
    double total = 0;
    for (double w : weights)
        total += w;
    out.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        double sum = 0;
        const auto base = static_cast<std::ptrdiff_t>(k) - static_cast<std::ptrdiff_t>(radius);
        for (std::size_t j = 0; j < weights.size(); ++j) {
            const std::ptrdiff_t index = std::clamp(base + static_cast<std::ptrdiff_t>(j), std::ptrdiff_t { 0 }, last);
            sum += weights[j] * raw[static_cast<std::size_t>(index)];
        }
        out[k] = sum / total;
    }
}

} // namespace

SmoothedPath::SmoothedPath(const CursorTrack& track, double sigma, bool pinsClicks)
{
    if (track.samples.empty())
        return;
    start = track.samples.front().t;
    // The first sample's time anchors the path; index k stands for start + k/60 s.
    const std::size_t n = positionCount(track.samples.back().t - start);

    std::vector<double> rawX(n);
    std::vector<double> rawY(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto p = track.position(start + static_cast<double>(k) / rate);
        rawX[k] = p->x;
        rawY[k] = p->y;
    }

    // A sigma that is too small, or fewer than three samples, keeps the raw resampled path.
    if (!(sigma > 0.001) || n < 3) {
        xs = std::move(rawX);
        ys = std::move(rawY);
        return;
    }

    const double s = std::min(sigma, maxSigma);
    // The kernel reaches three standard deviations each way: a sigma of 0.1 s gives radius 18 and
    // 37 weights.
    const auto radius = static_cast<std::size_t>(std::ceil(s * 3 * rate));
    std::vector<double> weights(2 * radius + 1);
    for (std::size_t j = 0; j < weights.size(); ++j) {
        const double d = static_cast<double>(j) - static_cast<double>(radius);
        const double z = d / (s * rate);
        weights[j] = std::exp(-0.5 * z * z);
    }
    blur(rawX, xs, weights, radius);
    blur(rawY, ys, weights, radius);

    if (!pinsClicks)
        return;
    const double lastIndex = static_cast<double>(n - 1);
    for (const CursorTrack::Click& click : track.clicks) {
        // Work in doubles until the window is known to lie inside the path.
        const double i = std::round((click.t - start) * rate);
        if (!std::isfinite(i))
            continue;
        const double lower = std::max(i - 15, 0.0);
        // A click long before the start yields the single index 0, where its weight is close to
        // zero; a click past the end gives lower above upper and is skipped.
        const double upper = i + 15 < 0 ? 0 : std::min(i + 15, lastIndex);
        if (lower > upper)
            continue;
        for (auto k = static_cast<std::size_t>(lower); k <= static_cast<std::size_t>(upper); ++k) {
            const double z = (start + static_cast<double>(k) / rate - click.t) / 0.08;
            // Gaussian with a 0.08 s deviation: the weight is 1 at the click itself, so that
            // sample becomes exactly raw; about 0.46 at 0.1 s; under 0.01 at the window's
            // 15-sample (0.25 s) edge.
            const double weight = std::exp(-0.5 * z * z);
            xs[k] += weight * (rawX[k] - xs[k]);
            ys[k] += weight * (rawY[k] - ys[k]);
        }
    }
}

std::optional<CursorTrack::Position> SmoothedPath::position(double t) const
{
    if (xs.empty())
        return std::nullopt;
    const double f = (t - start) * rate;
    // Times before the start, and NaN, give the first position.
    if (!(f > 0))
        return CursorTrack::Position { xs.front(), ys.front() };
    const double lastIndex = static_cast<double>(xs.size() - 1);
    if (f >= lastIndex)
        return CursorTrack::Position { xs.back(), ys.back() };
    const auto k = static_cast<std::size_t>(f);
    const double w = f - static_cast<double>(k);
    // f = 1.5 (0.025 s after the start) lands halfway between samples 1 and 2.
    return CursorTrack::Position { xs[k] + (xs[k + 1] - xs[k]) * w, ys[k] + (ys[k + 1] - ys[k]) * w };
}

} // namespace zorv
