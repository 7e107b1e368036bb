#pragma once

#include "core/geometry/Color.h"

namespace zorv {

// The settings the editor reads, each with its reading rule.
struct EditorSettings {
    // The palette colour chosen by "colorIndex"; an index outside the palette gives the first.
    static RGBA startColor();
    // "editorSidebarHidden".
    static bool sidebarHidden();
    static void setSidebarHidden(bool hidden);
};

} // namespace zorv
