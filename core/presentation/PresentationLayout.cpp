#include "core/presentation/PresentationLayout.h"

#include <algorithm>
#include <cmath>

namespace zorv {

namespace {

double limitedPadding(double padding)
{
    if (!(padding > 0))
        return 0;
    return std::min(padding, PresentationLayout::kMaxPadding);
}

// The fixed size with its longer side brought within the bound, keeping its shape.
std::pair<double, double> limitedExactSize(std::int64_t exactWidth, std::int64_t exactHeight)
{
    const auto width = static_cast<double>(exactWidth);
    const auto height = static_cast<double>(exactHeight);
    const double longer = std::max(width, height);
    if (longer <= PresentationLayout::kMaxExactSide)
        return { width, height };
    const double factor = PresentationLayout::kMaxExactSide / longer;
    return { std::max(1.0, std::round(width * factor)), std::max(1.0, std::round(height * factor)) };
}

} // namespace

PresentationLayout PresentationLayout::compute(
    double pixelWidth, double pixelHeight, double scale, const Presentation& presentation)
{
    double w = pixelWidth;
    double h = pixelHeight;
    double s = scale;
    const double margin = 2 * s * limitedPadding(presentation.padding);
    const double bar = s * barHeight(presentation.frame);
    const auto& aspect = presentation.aspect;

    double windowHeight = h + bar;
    double cw = w + margin;
    double ch = windowHeight + margin;

    // The canvas only grows: the side too short for the ratio is lengthened.
    if (aspect && aspect->width > 0 && aspect->height > 0) {
        const double ratio = std::clamp(aspect->width / aspect->height, 1 / kMaxAspectRatio, kMaxAspectRatio);
        if (cw / ch < ratio)
            cw = ch * ratio;
        else
            ch = cw / ratio;
    }

    double canvasWidth = std::round(cw);
    double canvasHeight = std::round(ch);
    // Halves round away from zero, so an odd slack leaves its extra pixel left or on top.
    double x = std::round((cw - w) * 0.5);
    double windowY = std::round((ch - windowHeight) * 0.5);
    double imageY = windowY + bar;

    // A fixed output size scales the whole layout to fit, whether or not the ratio applied.
    if (aspect && aspect->exactWidth && aspect->exactHeight && *aspect->exactWidth >= 1 && *aspect->exactHeight >= 1) {
        const auto [exactWidth, exactHeight] = limitedExactSize(*aspect->exactWidth, *aspect->exactHeight);
        const double k = std::min(exactHeight / ch, exactWidth / cw);
        const double dx = (exactWidth - cw * k) * 0.5;
        const double dy = (exactHeight - ch * k) * 0.5;
        x = x * k + dx;
        windowY = windowY * k + dy;
        imageY = imageY * k + dy;
        w *= k;
        h *= k;
        windowHeight *= k;
        s *= k;
        canvasWidth = exactWidth;
        canvasHeight = exactHeight;
    }

    return { canvasWidth, canvasHeight, { x, windowY, w, windowHeight }, { x, imageY, w, h }, s };
}

} // namespace zorv
