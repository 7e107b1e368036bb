#pragma once

#include <optional>
#include <string_view>

namespace zorv {

// Enumerations stored as text have one pair of functions: `rawValue(e)` (an overload per
// enumeration, next to it) and `fromRaw<E>(text)`, nothing when the text names no case.
template <class E> std::optional<E> fromRaw(std::string_view raw);

} // namespace zorv
