#pragma once

#include "core/json/Json.h"
#include "core/presentation/PresentationPreset.h"
#include "core/util/Expected.h"
#include "core/util/PresetList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// The user's saved looks, kept as JSON in the "presentationPresets" setting.
struct PresentationPresetLibrary : PresetList<PresentationPreset, Presentation, &PresentationPreset::presentation> {
    // Older format only: the former default look. Never set by load(); the next save drops it.
    std::optional<std::int64_t> defaultIndex;

    bool operator==(const PresentationPresetLibrary&) const = default;

    struct Loaded;

    // Presets that repeat a built-in look are dropped; when no library is stored, a legacy
    // default look that is not built in becomes "My default". Never fails.
    static Loaded loadReporting(
        const std::optional<std::string_view>& data, const std::optional<Presentation>& legacyDefault);
    static PresentationPresetLibrary load(
        const std::optional<std::string_view>& data, const std::optional<Presentation>& legacyDefault);
    // The old default look: the stored library's defaultIndex (0 when absent), or the legacy
    // look when no library decodes.
    static std::optional<Presentation> formerDefault(
        const std::optional<std::string_view>& data, const std::optional<Presentation>& legacyDefault);

    // Compact, keys in writing order; nothing when a number is not finite.
    std::optional<std::string> encoded() const;
    static Expected<PresentationPresetLibrary, std::string> decode(std::string_view bytes);

    json::OrderedJson toJson() const;
    // "presets" required and every element must read; throws json::DecodeError.
    static PresentationPresetLibrary fromJson(const json::Json& value);
};

struct PresentationPresetLibrary::Loaded {
    PresentationPresetLibrary library;
    Stored stored = Stored::none;
};

} // namespace zorv
