#include "core/recording/RecordingPresetLibrary.h"

#include "core/recording/RecordingCatalogPreset.h"
#include "core/recording/RecordingJson.h"

#include <algorithm>

namespace zorv {

namespace {

bool isBuiltIn(const RecordingPreset& preset)
{
    const auto& catalog = RecordingPreset::catalog();
    return std::any_of(catalog.begin(), catalog.end(),
                       [&preset](const RecordingCatalogPreset& entry) { return entry.preset == preset; });
}

bool isBuiltInStyle(const RecordingStyle& style)
{
    const auto& catalog = RecordingPreset::catalog();
    return std::any_of(catalog.begin(), catalog.end(),
                       [&style](const RecordingCatalogPreset& entry) { return entry.preset.style == style; });
}

bool inRange(int at, std::size_t size) { return at >= 0 && static_cast<std::size_t>(at) < size; }

} // namespace

RecordingPresetLibrary::Loaded RecordingPresetLibrary::loadReporting(const std::optional<std::string_view>& data,
                                                                     const std::optional<RecordingStyle>& legacyDefault)
{
    Loaded loaded;
    if (data) {
        auto decoded = decode(*data);
        if (decoded) {
            loaded.stored = Stored::library;
            for (RecordingPreset& preset : decoded->presets) {
                if (!isBuiltIn(preset))
                    loaded.library.presets.push_back(std::move(preset));
            }
        } else {
            loaded.stored = Stored::unreadable;
        }
    }
    if (loaded.stored != Stored::library && legacyDefault && !(*legacyDefault == RecordingStyle::plain()) &&
        !isBuiltInStyle(*legacyDefault))
        loaded.library.presets.insert(loaded.library.presets.begin(), RecordingPreset{"My default", *legacyDefault});
    return loaded;
}

RecordingPresetLibrary RecordingPresetLibrary::load(const std::optional<std::string_view>& data,
                                                    const std::optional<RecordingStyle>& legacyDefault)
{
    return loadReporting(data, legacyDefault).library;
}

std::optional<int> RecordingPresetLibrary::index(const RecordingStyle& matching) const
{
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].matches(matching))
            return static_cast<int>(i);
    }
    return std::nullopt;
}

void RecordingPresetLibrary::add(RecordingPreset preset) { presets.push_back(std::move(preset)); }

void RecordingPresetLibrary::update(int at, const RecordingStyle& style)
{
    if (inRange(at, presets.size()))
        presets[static_cast<std::size_t>(at)].style = style;
}

void RecordingPresetLibrary::rename(int at, std::string name)
{
    if (inRange(at, presets.size()) && !name.empty())
        presets[static_cast<std::size_t>(at)].name = std::move(name);
}

void RecordingPresetLibrary::remove(int at)
{
    if (inRange(at, presets.size()))
        presets.erase(presets.begin() + at);
}

std::optional<std::string> RecordingPresetLibrary::encoded() const { return recording_json::encode(toJson()); }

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
    return {recording_json::readArray<RecordingPreset>(r.require("presets"), "presets")};
}

} // namespace zorv
