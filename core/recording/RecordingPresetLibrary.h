#pragma once

#include "core/json/Json.h"
#include "core/recording/RecordingPreset.h"
#include "core/util/Expected.h"
#include "core/util/PresetList.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The user's saved recording styles, kept as JSON in the "recordingPresets" setting.
struct RecordingPresetLibrary : PresetList<RecordingPreset, RecordingStyle, &RecordingPreset::style> {
    bool operator==(const RecordingPresetLibrary&) const = default;

    struct Loaded;

    // Stored presets equal to a built-in one are dropped; when no library could be read, a
    // legacy default style that is neither plain nor built in becomes "My default" at the
    // front. Never fails and never writes.
    static Loaded loadReporting(
        const std::optional<std::string_view>& data, const std::optional<RecordingStyle>& legacyDefault);
    static RecordingPresetLibrary load(
        const std::optional<std::string_view>& data, const std::optional<RecordingStyle>& legacyDefault);

    // Compact, keys in writing order; nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    static Expected<RecordingPresetLibrary, std::string> decode(std::string_view bytes);

    json::OrderedJson toJson() const;
    // "presets" required and every element must read; throws json::DecodeError.
    static RecordingPresetLibrary fromJson(const json::Json& value);
};

struct RecordingPresetLibrary::Loaded {
    RecordingPresetLibrary library;
    Stored stored = Stored::none;
};

} // namespace zorv
