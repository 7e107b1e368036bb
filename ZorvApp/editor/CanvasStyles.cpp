// Restyling the selection and what the inspector reads back.
#include "ZorvApp/editor/CanvasView.h"

#include <cmath>

namespace zorv {

namespace {

// Marks whose look comes from what they cover or from their type, not from a colour.
bool keepsOwnLook(AnnotationKind kind)
{
    // Kinds listed here are skipped by colour and style changes, and the inspector offers nothing
    // for them.
    switch (kind) {
    case AnnotationKind::pixelate:
    case AnnotationKind::marker:
    case AnnotationKind::measure:
    case AnnotationKind::blur:
    case AnnotationKind::spotlight:
        return true;
    default:
        return false;
    }
}

// Only these kinds carry a lineWidth that the stroke setting controls and that the inspector
// shows.
bool isStroked(AnnotationKind kind)
{
    switch (kind) {
    case AnnotationKind::arrow:
    case AnnotationKind::line:
    case AnnotationKind::rectangle:
    case AnnotationKind::ellipse:
        return true;
    default:
        return false;
    }
}

} // namespace

// Marks come back in document order, not in selection order; selected ids that are not in the
// document are left out.
std::vector<Annotation> CanvasView::selectedMarks() const
{
    std::vector<Annotation> marks;
    for (const Annotation& mark : document_->items())
        if (selected_.count(mark.id))
            marks.push_back(mark);
    return marks;
}

// When nothing differs, no replace is made and no change callbacks fire.
void CanvasView::replaceChanged(const std::vector<Annotation>& before, const std::vector<Annotation>& after)
{
    if (before == after)
        return;
    document_->replace(after);
    changed();
    update();
}

// The colour is kept for new marks even when nothing is selected; unlike applyStyle, its alpha is
// stored as given.
void CanvasView::applyColor(const RGBA& color)
{
    color_ = color;
    const std::vector<Annotation> before = selectedMarks();
    std::vector<Annotation> after = before;
    for (Annotation& mark : after)
        if (!keepsOwnLook(mark.kind))
            mark.color = color;
    replaceChanged(before, after);
}

// Non-finite or non-positive widths are ignored entirely. The setting is kept in points, while
// marks store image pixels: 3 points at scale 2 become a lineWidth of 6.
void CanvasView::applyStrokePoints(double points)
{
    if (!std::isfinite(points) || points <= 0)
        return;
    strokePoints_ = points;
    const std::vector<Annotation> before = selectedMarks();
    std::vector<Annotation> after = before;
    for (Annotation& mark : after)
        if (isStroked(mark.kind))
            mark.lineWidth = points * base_.scale;
    replaceChanged(before, after);
}

// The remembered colour is made opaque, but marks get the colour as passed. An unusable width
// leaves widths alone while the colour is still applied.
void CanvasView::applyStyle(const RGBA& color, double strokePoints)
{
    color_ = RGBA { color.r, color.g, color.b, 1 };
    const bool widthUsable = std::isfinite(strokePoints) && strokePoints > 0;
    if (widthUsable)
        strokePoints_ = strokePoints;
    const std::vector<Annotation> before = selectedMarks();
    std::vector<Annotation> after = before;
    for (Annotation& mark : after) {
        if (keepsOwnLook(mark.kind))
            continue;
        if (isStroked(mark.kind)) {
            mark.color = color;
            if (widthUsable)
                mark.lineWidth = strokePoints * base_.scale;
        } else if (mark.kind == AnnotationKind::text || mark.kind == AnnotationKind::counter
            || mark.kind == AnnotationKind::callout) {
            mark.color = color;
        }
    }
    replaceChanged(before, after);
}

// With a selection, the marks decide: nullopt when every selected mark keeps its own look, and
// width is offered when any selected mark is stroked. Without a selection, the current tool
// decides.
std::optional<CanvasView::OptionsContext> CanvasView::optionsContext() const
{
    if (!selected_.empty()) {
        OptionsContext context;
        bool any = false;
        for (const Annotation& mark : selectedMarks()) {
            if (keepsOwnLook(mark.kind))
                continue;
            any = true;
            context.color = true;
            context.width = context.width || isStroked(mark.kind);
        }
        return any ? std::optional(context) : std::nullopt;
    }
    switch (tool_) {
    case Tool::arrow:
    case Tool::line:
    case Tool::rectangle:
    case Tool::ellipse:
        return OptionsContext { true, true };
    case Tool::text:
    case Tool::counter:
    case Tool::callout:
        return OptionsContext { true, false };
    default:
        return std::nullopt;
    }
}

// A single selected id is not enough; it must also be found in the document, or the result is
// nullopt.
std::optional<AnnotationKind> CanvasView::selectedKind() const
{
    if (selected_.size() != 1)
        return std::nullopt;
    const std::vector<Annotation> marks = selectedMarks();
    return marks.size() == 1 ? std::optional(marks.front().kind) : std::nullopt;
}

// Gives the first colourable selected mark in document order, otherwise the remembered colour made
// opaque.
RGBA CanvasView::activeColor() const
{
    for (const Annotation& mark : selectedMarks())
        if (isStroked(mark.kind) || mark.kind == AnnotationKind::text || mark.kind == AnnotationKind::counter
            || mark.kind == AnnotationKind::callout)
            return mark.color;
    return RGBA { color_.r, color_.g, color_.b, 1 };
}

// Converts back from image pixels to points: a lineWidth of 6 at scale 2 reads as 3.
double CanvasView::activeStrokePoints() const
{
    for (const Annotation& mark : selectedMarks())
        if (isStroked(mark.kind))
            return mark.lineWidth / base_.scale;
    return strokePoints_;
}

} // namespace zorv
