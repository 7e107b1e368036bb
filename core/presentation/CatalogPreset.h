#pragma once

#include "core/presentation/PresentationPreset.h"
#include "core/presentation/PresetCategory.h"

namespace zorv {

// One built-in look of the preset gallery with its filter group; never stored.
struct CatalogPreset {
    PresetCategory category = PresetCategory::essentials;
    PresentationPreset preset;

    bool operator==(const CatalogPreset&) const = default;
};

} // namespace zorv
