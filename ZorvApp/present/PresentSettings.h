#pragma once

#include "core/geometry/Color.h"
#include "core/presentation/Presentation.h"
#include "core/presentation/PresentationPresetLibrary.h"

#include <vector>

namespace zorv {

// The stored Present-mode looks, read through the settings store. Thread-safe.
struct PresentSettings {
    // The last look: the stored one, else the former default of the older keys, else the
    // first catalog look. A look that can't be written as JSON removes the key.
    static Presentation lastPresentation();
    static void setLastPresentation(const Presentation& presentation);

    // The user's presets, with the older single default look migrated on read. Saving over
    // stored data that doesn't decode first keeps that data under
    // "presentationPresets.unreadable-<time>", so a damaged list is never silently lost.
    static PresentationPresetLibrary presentationPresets();
    static void setPresentationPresets(const PresentationPresetLibrary& library);

    // Stored as "#RRGGBB" texts; entries that don't parse are skipped.
    static std::vector<RGBA> recentBackgroundColors();
    static void setRecentBackgroundColors(const std::vector<RGBA>& colors);
};

} // namespace zorv
