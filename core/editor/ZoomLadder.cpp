/*
 * Pure zoom arithmetic with no state between calls: a fit factor clamped to 5–100 %, stepping
 * along the fixed ladder, pinch scaling clamped to 10–800 %, and where the canvas sits in its
 * scrolling document and how to scroll to a point.
 */
#include "core/editor/ZoomLadder.h"

#include <algorithm>
#include <cmath>

namespace zorv {

double ZoomLadder::fit(double W, double H, double w, double h)
{
    // The negated comparisons also treat a NaN size as empty.
    if (!(w > 0) || !(h > 0))
        return 1;
    // For example, a 1032 × 632 area and a 2000 × 1000 viewport give min(1000 / 2000, 600 / 1000)
    // = 0.5.
    const double s = std::min((W - kMargin) / w, (H - kMargin) / h);
    if (!std::isfinite(s))
        return kFitMin;
    return std::min(std::max(s, kFitMin), kFitMax);
}

double ZoomLadder::stepIn(double scale)
{
    // The tolerance counts a near miss as on the step, so 0.4995 steps in to 0.67 rather than to
    // 0.5.
    for (double step : kSteps)
        if (step > scale + kTolerance)
            return step;
    return kMax;
}

double ZoomLadder::stepOut(double scale)
{
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < scale - kTolerance)
            return *it;
    return kMin;
}

double ZoomLadder::pinch(double scale, double magnification)
{
    const double next = scale * (1 + magnification);
    // A NaN result leaves the factor unchanged; infinities are clamped to the range like any other
    // value.
    if (std::isnan(next))
        return scale;
    return std::clamp(next, kMin, kMax);
}

ZoomLadder::Layout ZoomLadder::layout(double scale, double W, double H, double w, double h)
{
    Layout out;
    out.canvasWidth = std::round(scale * w);
    out.canvasHeight = std::round(scale * h);
    // The document is never smaller than the visible area, so a small canvas floats centred in it,
    // while a larger one gets half the margin on each side.
    out.documentWidth = std::max(W, out.canvasWidth + kMargin);
    out.documentHeight = std::max(H, out.canvasHeight + kMargin);
    out.canvasX = std::round((out.documentWidth - out.canvasWidth) / 2);
    out.canvasY = std::round((out.documentHeight - out.canvasHeight) / 2);
    return out;
}

std::array<double, 2> ZoomLadder::centredScroll(
    double cx, double cy, double documentWidth, double documentHeight, double W, double H)
{
    return { std::max(0.0, cx * documentWidth - W / 2), std::max(0.0, cy * documentHeight - H / 2) };
}

} // namespace zorv
