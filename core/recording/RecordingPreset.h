#pragma once

#include "core/json/Json.h"
#include "core/recording/RecordingStyle.h"

#include <string>
#include <vector>

namespace zorv {

struct BackgroundLibrary;
struct RecordingCatalogPreset;

// A named recording style: a built-in one or one the user saved.
struct RecordingPreset {
    std::string name;
    RecordingStyle style;

    bool operator==(const RecordingPreset&) const = default;

    // The eleven built-in styles in six categories (RecordingCatalogPreset.h); built once,
    // shared, immutable.
    static const std::vector<RecordingCatalogPreset>& catalog();
    // The essentials of the catalog: Widescreen, Vertical, Square.
    static const std::vector<RecordingPreset>& builtIn();

    // The same style; the name is ignored.
    bool matches(const RecordingStyle& other) const { return style == other; }
    // "16:9 · Dusk · Zoom on clicks": format, backdrop or "No background", "Fill", "Zoom on
    // clicks", "Moving" for an animated shader backdrop.
    std::string summary(const BackgroundLibrary& library) const;

    json::OrderedJson toJson() const;
    // "name" and "style" required; the style itself reads tolerantly. Throws json::DecodeError.
    static RecordingPreset fromJson(const json::Json& value);
};

} // namespace zorv
