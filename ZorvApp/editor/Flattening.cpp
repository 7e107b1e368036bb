/*
 * Renders a capture's edits into one image with no window: it picks the marks to draw, draws them
 * on a canvas that may grow past the image, then, in Present mode, hands the clean result to the
 * injected render for the look, falling back to the clean image when that gives nothing.
 */
#include "ZorvApp/editor/Flattening.h"

#include "ZorvApp/editor/AnnotationRenderer.h"
#include "ZorvApp/editor/CanvasFill.h"
#include "core/annotation/AnnotationDocument.h"

#include <algorithm>

namespace zorv {

std::optional<Capture> applyPresentation(
    const PresentationRender& present, const Capture& clean, const Presentation& presentation)
{
    // With no render callback there is no look to apply.
    if (!present)
        return std::nullopt;
    std::optional<Capture> presented = present(clean, presentation);
    // The render's result gets the clean capture's history id.
    if (presented)
        presented->historyID = clean.historyID;
    return presented;
}

Capture flatten(const Capture& capture, const EditorState& state, const PresentationRender& present)
{
    std::vector<Annotation> marks;
    // With a presentation, only the redaction marks are drawn here; all other marks are dropped.
    if (state.presentation)
        std::copy_if(state.annotations.begin(), state.annotations.end(), std::back_inserter(marks),
            [](const Annotation& mark) { return isRedaction(mark.kind); });
    else
        marks = state.annotations;

    Capture clean { capture.image, capture.scale, capture.historyID };
    // With no marks and no canvas, the image is returned without going through the renderer.
    if (!marks.empty() || state.canvas) {
        const AnnotationDocument document(marks, state.canvas);
        // The growth margin is in image pixels: 24 points at scale 2 lets marks grow the canvas by
        // 48 pixels.
        const Rect canvas = document.effectiveCanvas(
            capture.image.width(), capture.image.height(), kCanvasGrowthPoints * capture.scale);
        const std::optional<RGBA> fill = CanvasFill::color(state.background,
            state.background == CanvasBackground::autoEdge ? CanvasFill::edgeColor(capture.image)
                                                           : RGBA { 1, 1, 1, 1 });
        AnnotationRenderer renderer;
        // If the renderer gives nothing, the clean capture keeps the undrawn image.
        if (std::optional<QImage> drawn = renderer.flatten(capture.image, marks, canvas, fill))
            clean.image = std::move(*drawn);
    }

    if (state.presentation)
        if (std::optional<Capture> presented = applyPresentation(present, clean, *state.presentation))
            return *presented;
    return clean;
}

} // namespace zorv
