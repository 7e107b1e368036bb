#pragma once

#include "core/util/RawValue.h"

#include <optional>
#include <string_view>

namespace zorv {

// What one mark is; the raw values are the stored "kind" texts.
enum class AnnotationKind {
    arrow,
    line,
    rectangle,
    ellipse,
    text,
    counter,
    pixelate,
    marker,
    measure,
    blur,
    spotlight,
    callout
};

inline constexpr AnnotationKind kAllAnnotationKinds[] = {
    AnnotationKind::arrow,
    AnnotationKind::line,
    AnnotationKind::rectangle,
    AnnotationKind::ellipse,
    AnnotationKind::text,
    AnnotationKind::counter,
    AnnotationKind::pixelate,
    AnnotationKind::marker,
    AnnotationKind::measure,
    AnnotationKind::blur,
    AnnotationKind::spotlight,
    AnnotationKind::callout,
};

std::string_view rawValue(AnnotationKind kind);
template <> std::optional<AnnotationKind> fromRaw<AnnotationKind>(std::string_view raw);

// Pixelate and blur: the only marks Present mode keeps.
bool isRedaction(AnnotationKind kind);

} // namespace zorv
