#pragma once

#include "core/annotation/StylePreset.h"
#include "core/geometry/Color.h"

#include <vector>

namespace zorv {

// The editor's settings, read through the settings store, each with its reading rule.
// Thread-safe.
struct EditorSettings {
    // An index outside the palette reads as 0.
    static int colorIndex(int paletteSize);
    // The palette colour chosen by "colorIndex", opaque.
    static RGBA startColor();

    // "colorFormat": how a copied colour is written; hex when unset or unknown.
    static ColorFormat colorFormat();

    // "editorSidebarHidden".
    static bool sidebarHidden();
    static void setSidebarHidden(bool hidden);

    // The editor's saved annotation styles; damaged or absent JSON reads as no styles. Writing
    // over a damaged list first keeps it under "stylePresets.unreadable-<UTC time>" with a log
    // line. A list that can't be written as JSON removes the key, so the next read takes that
    // path.
    static std::vector<StylePreset> stylePresets();
    static void setStylePresets(const std::vector<StylePreset>& presets);
};

} // namespace zorv
