/*
 * Maps each AnnotationKind to its stored "kind" text and back, and picks out the redaction kinds.
 * fromRaw compares the text against rawValue for every entry of kAllAnnotationKinds, so a new
 * enumerator needs a case in the switch and an entry in that array, or it will be written but
 * never read back.
 */
#include "core/annotation/AnnotationKind.h"

namespace zorv {

std::string_view rawValue(AnnotationKind kind)
{
    switch (kind) {
    case AnnotationKind::arrow:
        return "arrow";
    case AnnotationKind::line:
        return "line";
    case AnnotationKind::rectangle:
        return "rectangle";
    case AnnotationKind::ellipse:
        return "ellipse";
    case AnnotationKind::text:
        return "text";
    case AnnotationKind::counter:
        return "counter";
    case AnnotationKind::pixelate:
        return "pixelate";
    case AnnotationKind::marker:
        return "marker";
    case AnnotationKind::measure:
        return "measure";
    case AnnotationKind::blur:
        return "blur";
    case AnnotationKind::spotlight:
        return "spotlight";
    case AnnotationKind::callout:
        return "callout";
    }
    // Only a value outside the enumerators, such as one cast from an integer, reaches this line;
    // it is written as an arrow.
    return "arrow";
}

template <> std::optional<AnnotationKind> fromRaw<AnnotationKind>(std::string_view raw)
{
    for (AnnotationKind kind : kAllAnnotationKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

bool isRedaction(AnnotationKind kind)
{
    return kind == AnnotationKind::pixelate || kind == AnnotationKind::blur;
}

} // namespace zorv
