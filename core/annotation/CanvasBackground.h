#pragma once

#include "core/util/RawValue.h"

#include <optional>
#include <string_view>

namespace zorv {

// What fills the canvas where it extends beyond the image.
enum class CanvasBackground { autoEdge, white, black, transparent };

inline constexpr CanvasBackground kAllCanvasBackgrounds[]
    = { CanvasBackground::autoEdge, CanvasBackground::white, CanvasBackground::black, CanvasBackground::transparent };

// autoEdge is stored as "auto" (a C++ keyword cannot name the case).
std::string_view rawValue(CanvasBackground background);
template <> std::optional<CanvasBackground> fromRaw<CanvasBackground>(std::string_view raw);
std::string_view label(CanvasBackground background);

} // namespace zorv
