/*
 * Maps each PresetCategory to its stored raw text and to its display label, and parses raw text
 * back by testing every category in kAllPresetCategories against rawValue.
 */
#include "core/presentation/PresetCategory.h"

namespace zorv {

std::string_view rawValue(PresetCategory category)
{
    switch (category) {
    case PresetCategory::essentials:
        return "essentials";
    case PresetCategory::minimal:
        return "minimal";
    case PresetCategory::dark:
        return "dark";
    case PresetCategory::vivid:
        return "vivid";
    case PresetCategory::soft:
        return "soft";
    case PresetCategory::editorial:
        return "editorial";
    }
    // Reached only for a value outside the six enumerators, such as one cast from an integer,
    // which falls back to the essentials text.
    return "essentials";
}

template <> std::optional<PresetCategory> fromRaw<PresetCategory>(std::string_view raw)
{
    // A linear scan over the categories in which the first exact match wins, so an unknown text or
    // one in another case gives none.
    for (PresetCategory category : kAllPresetCategories)
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

std::string_view label(PresetCategory category)
{
    switch (category) {
    case PresetCategory::essentials:
        return "Essentials";
    case PresetCategory::minimal:
        return "Minimal";
    case PresetCategory::dark:
        return "Dark";
    case PresetCategory::vivid:
        return "Vivid";
    case PresetCategory::soft:
        return "Soft";
    case PresetCategory::editorial:
        return "Editorial";
    }
    return "Essentials";
}

} // namespace zorv
