/*
 * Loads, encodes and decodes the user's saved recording styles. loadReporting lets PresetList's
 * readStored parse the stored text and report what it found, with isBuiltIn as the test for
 * presets equal to a catalog entry. It then may put an old default style at the front. encoded and
 * decode go through recording_json with this type's toJson and fromJson.
 */
#include "core/recording/RecordingPresetLibrary.h"

#include "core/recording/RecordingCatalogPreset.h"
#include "core/recording/RecordingJson.h"

#include <algorithm>

namespace zorv {

namespace {

// Compares the whole preset, name included.
bool isBuiltIn(const RecordingPreset& preset)
{
    const auto& catalog = RecordingPreset::catalog();
    return std::any_of(catalog.begin(), catalog.end(),
        [&preset](const RecordingCatalogPreset& entry) { return entry.preset == preset; });
}

// Compares only the style, so a renamed built-in style still matches.
bool isBuiltInStyle(const RecordingStyle& style)
{
    const auto& catalog = RecordingPreset::catalog();
    return std::any_of(catalog.begin(), catalog.end(),
        [&style](const RecordingCatalogPreset& entry) { return entry.preset.style == style; });
}

} // namespace

RecordingPresetLibrary::Loaded RecordingPresetLibrary::loadReporting(
    const std::optional<std::string_view>& data, const std::optional<RecordingStyle>& legacyDefault)
{
    Loaded loaded;
    loaded.stored = readStored(data, loaded.library, isBuiltIn);
    // "My default" is added only when no library was read, and only for a style that is not plain
    // and not equal to any catalog style.
    if (loaded.stored != Stored::library && legacyDefault && !(*legacyDefault == RecordingStyle::plain())
        && !isBuiltInStyle(*legacyDefault))
        loaded.library.presets.insert(loaded.library.presets.begin(), RecordingPreset { "My default", *legacyDefault });
    return loaded;
}

RecordingPresetLibrary RecordingPresetLibrary::load(
    const std::optional<std::string_view>& data, const std::optional<RecordingStyle>& legacyDefault)
{
    // The same result without the report of what was stored.
    return loadReporting(data, legacyDefault).library;
}

std::optional<std::string> RecordingPresetLibrary::encoded() const
{
    return recording_json::encode(toJson());
}

Expected<RecordingPresetLibrary, std::string> RecordingPresetLibrary::decode(std::string_view bytes)
{
    return recording_json::decode<RecordingPresetLibrary>(bytes);
}

json::OrderedJson RecordingPresetLibrary::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["presets"] = recording_json::arrayOf(presets);
    return out;
}

RecordingPresetLibrary RecordingPresetLibrary::fromJson(const json::Json& value)
{
    json::ObjectReader r(value, "RecordingPresetLibrary");
    RecordingPresetLibrary library;
    library.presets = recording_json::readArray<RecordingPreset>(r.require("presets"), "presets");
    return library;
}

} // namespace zorv
