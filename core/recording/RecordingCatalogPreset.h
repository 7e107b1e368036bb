#pragma once

#include "core/presentation/PresetCategory.h"
#include "core/recording/RecordingPreset.h"

namespace zorv {

// One built-in recording style of the preset gallery with its filter group; never stored.
struct RecordingCatalogPreset {
    PresetCategory category = PresetCategory::essentials;
    RecordingPreset preset;

    bool operator==(const RecordingCatalogPreset&) const = default;
};

} // namespace zorv
