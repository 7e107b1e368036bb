#pragma once

#include "core/util/RawValue.h"

#include <optional>
#include <string_view>

namespace zorv {

// The filter groups of the built-in looks, shared with the recording presets.
enum class PresetCategory { essentials, minimal, dark, vivid, soft, editorial };

inline constexpr PresetCategory kAllPresetCategories[] = { PresetCategory::essentials, PresetCategory::minimal,
    PresetCategory::dark, PresetCategory::vivid, PresetCategory::soft, PresetCategory::editorial };

std::string_view rawValue(PresetCategory category);
// Exactly the six raw texts, case-sensitive.
template <> std::optional<PresetCategory> fromRaw<PresetCategory>(std::string_view raw);
std::string_view label(PresetCategory category);

} // namespace zorv
