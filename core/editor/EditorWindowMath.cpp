/*
 * Pure helpers for the editor window. They work out the starting zoom and content size that fit an
 * image on screen, and map slider positions to line widths and crop presets. They also place new
 * windows in a cascade and supply hint and name strings per tool and per annotation kind.
 */
#include "core/editor/EditorWindowMath.h"

#include "core/shortcut/KeyText.h"

#include <algorithm>
#include <cmath>

namespace zorv {

EditorWindowMath::WindowFit EditorWindowMath::windowFit(
    double imageWidth, double imageHeight, double visibleWidth, double visibleHeight, bool larger)
{
    // Larger windows may use 95% of the visible area, others 85%.
    const double f = larger ? 0.95 : 0.85;
    // A degenerate image counts as one point, so the window still opens at a sane size.
    const double w = imageWidth > 0 && std::isfinite(imageWidth) ? imageWidth : 1;
    const double h = imageHeight > 0 && std::isfinite(imageHeight) ? imageHeight : 1;
    const double fitW = (f * visibleWidth - kChromeWidth) / w;
    const double fitH = (f * visibleHeight - kChromeHeight) / h;
    // When the width doesn't fit, the smaller of the two fits decides; otherwise the height fit
    // alone decides, capped at 1, so an image never opens enlarged. With fitW 0.5 and fitH 0.7 the
    // zoom is 0.5; with fitW 1.3 and fitH 0.8 it is 0.8; with fitW 1.3 and fitH 2 it is 1.
    double zoom = fitW < 1 ? std::min(fitW, fitH) : std::min(fitH, 1.0);
    // A screen smaller than the chrome leaves no room for the image; the minimum size then holds.
    if (!(zoom > kMinZoom) || !std::isfinite(zoom))
        zoom = kMinZoom;
    // The window never shrinks below the minimum content size, even for tiny images.
    return { zoom, std::max(w * zoom + kChromeWidth, kMinContentWidth),
        std::max(h * zoom + kChromeHeight, kMinContentHeight) };
}

int EditorWindowMath::widthIndex(double points)
{
    int best = 0;
    // Picks the nearest preset by absolute difference; the strict less-than keeps the lower index
    // on a tie.
    for (int i = 1; i < static_cast<int>(kLineWidths.size()); ++i)
        if (std::abs(kLineWidths[i] - points) < std::abs(kLineWidths[best] - points))
            best = i;
    return best;
}

std::optional<double> EditorWindowMath::lineWidth(int position)
{
    if (position < 0 || position >= static_cast<int>(kLineWidths.size()))
        return std::nullopt;
    return kLineWidths[static_cast<std::size_t>(position)];
}

EditorWindowMath::CropShape EditorWindowMath::cropShape(int position, double pixelWidth, double pixelHeight)
{
    switch (position) {
    case 0:
        // Position 0 carries no fixed ratio, position 1 follows the image's own shape, and the
        // rest are fixed presets.
        return { true, std::nullopt };
    case 1:
        // The height is floored at 1, so a zero height can't divide by zero.
        return { true, pixelWidth / std::max(pixelHeight, 1.0) };
    case 2:
        return { true, 1.0 };
    case 3:
        return { true, 4.0 / 3.0 };
    case 4:
        return { true, 3.0 / 2.0 };
    case 5:
        return { true, 16.0 / 9.0 };
    case 6:
        return { true, 9.0 / 16.0 };
    // Unknown positions return a default-constructed shape.
    default:
        return {};
    }
}

EditorWindowMath::Spot EditorWindowMath::cascaded(Spot centred, int width, int height, const std::vector<Spot>& taken,
    int visibleX, int visibleY, int visibleWidth, int visibleHeight)
{
    const auto isTaken = [&taken](Spot spot) { return std::find(taken.begin(), taken.end(), spot) != taken.end(); };
    Spot spot = centred;
    // Bounded: each step moves on, and there are only so many open windows to step past.
    for (std::size_t tries = 0; tries <= taken.size() && isTaken(spot); ++tries) {
        spot = { spot.x + kCascadeStep, spot.y + kCascadeStep };
        if (spot.x + width > visibleX + visibleWidth || spot.y + height > visibleY + visibleHeight)
            spot = { visibleX, visibleY };
    }
    return spot;
}

std::string EditorWindowMath::hint(Tool tool)
{
    switch (tool) {
    case Tool::select:
        return "Click a shape to select it, or drag a box around several. Shift-click adds or removes one. "
            + KeyText::combination({ .ctrl = true }, "A") + " selects all.";
    case Tool::text:
        return "Click where the text goes, then type.";
    case Tool::counter:
        return "Click to place the next number.";
    case Tool::markerIssue:
    case Tool::markerQuestion:
    case Tool::markerLike:
    case Tool::markerIdea:
        return "Click to drop a marker, or drag from the spot to where its note goes.";
    case Tool::pixelate:
    case Tool::blur:
        return "Drag over anything private. It stays hidden in Present too.";
    case Tool::spotlight:
        return "Drag over what matters; everything else dims.";
    case Tool::callout:
        return "Drag from the thing to where the bubble goes, then type. Alt- or Ctrl-click for no tail.";
    case Tool::arrow:
    case Tool::line:
    case Tool::rectangle:
    case Tool::ellipse:
    case Tool::crop:
        break;
    }
    // Tools without a hint return an empty string.
    return {};
}

std::string_view EditorWindowMath::name(AnnotationKind kind)
{
    switch (kind) {
    case AnnotationKind::arrow:
        return "Arrow";
    case AnnotationKind::line:
        return "Line";
    case AnnotationKind::rectangle:
        return "Rectangle";
    case AnnotationKind::ellipse:
        return "Oval";
    case AnnotationKind::text:
        return "Text";
    case AnnotationKind::counter:
        return "Numbered badge";
    case AnnotationKind::pixelate:
        return "Pixelate";
    case AnnotationKind::marker:
        return "Marker";
    case AnnotationKind::measure:
        return "Measurement";
    case AnnotationKind::blur:
        return "Blur";
    case AnnotationKind::spotlight:
        return "Spotlight";
    case AnnotationKind::callout:
        return "Callout";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace zorv
