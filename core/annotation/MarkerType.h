/*
 * Declares the four critique marker types and their conversions to stored text, label, emoji and
 * badge colour. kAllMarkerTypes lists every case so that fromRaw can search them.
 */
#pragma once

#include "core/geometry/Color.h"
#include "core/util/RawValue.h"

#include <optional>
#include <string_view>

namespace zorv {

// The four critique markers.
enum class MarkerType { issue, question, like, idea };

inline constexpr MarkerType kAllMarkerTypes[]
    = { MarkerType::issue, MarkerType::question, MarkerType::like, MarkerType::idea };

std::string_view rawValue(MarkerType type);
template <> std::optional<MarkerType> fromRaw<MarkerType>(std::string_view raw);
std::string_view label(MarkerType type);
std::string_view emoji(MarkerType type);
// The badge colour, always opaque.
RGBA color(MarkerType type);

} // namespace zorv
