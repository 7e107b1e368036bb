/*
 * Loads and saves the user's presets, stored as one JSON string. Loading decodes through
 * PresetList::readStored and uses isBuiltIn to drop saved presets that equal a catalog entry. When
 * no library was stored, a legacy default look that matches no catalog look is added as "My
 * default". formerDefault answers separately which look used to be the default, from the stored
 * defaultIndex or from the legacy look.
 */
#include "core/presentation/PresentationPresetLibrary.h"

#include "core/json/JsonWriter.h"
#include "core/presentation/CatalogPreset.h"

#include <algorithm>

namespace zorv {

namespace {

bool isBuiltIn(const PresentationPreset& preset)
{
    // Full equality with a catalog entry: name and look, including the address text.
    const auto& catalog = PresentationPreset::catalog();
    return std::any_of(
        catalog.begin(), catalog.end(), [&preset](const CatalogPreset& entry) { return entry.preset == preset; });
}

bool looksBuiltIn(const Presentation& look)
{
    // Compares the look only: the name is not considered, and matches() ignores the address text.
    const auto& catalog = PresentationPreset::catalog();
    return std::any_of(
        catalog.begin(), catalog.end(), [&look](const CatalogPreset& entry) { return entry.preset.matches(look); });
}

} // namespace

PresentationPresetLibrary::Loaded PresentationPresetLibrary::loadReporting(
    const std::optional<std::string_view>& data, const std::optional<Presentation>& legacyDefault)
{
    Loaded out;
    // readStored fills the library and reports what kind of data it found; isBuiltIn decides which
    // stored presets are dropped.
    out.stored = readStored(data, out.library, isBuiltIn);
    // A stored library, even an empty one, means the migration already happened.
    if (out.stored != Stored::library && legacyDefault && !looksBuiltIn(*legacyDefault))
        out.library.presets.push_back({ "My default", *legacyDefault });
    return out;
}

PresentationPresetLibrary PresentationPresetLibrary::load(
    const std::optional<std::string_view>& data, const std::optional<Presentation>& legacyDefault)
{
    return loadReporting(data, legacyDefault).library;
}

std::optional<Presentation> PresentationPresetLibrary::formerDefault(
    const std::optional<std::string_view>& data, const std::optional<Presentation>& legacyDefault)
{
    if (data) {
        if (const auto decoded = decode(*data)) {
            // An absent index counts as 0. For example, an index of 5 with two presets, a negative
            // index or an empty library gives nullopt, not the legacy look.
            const std::int64_t i = decoded->defaultIndex.value_or(0);
            if (i >= 0 && i < static_cast<std::int64_t>(decoded->presets.size()))
                return decoded->presets[static_cast<std::size_t>(i)].presentation;
            return std::nullopt;
        }
    }
    // Reached when nothing is stored or the stored data does not decode.
    return legacyDefault;
}

json::OrderedJson PresentationPresetLibrary::toJson() const
{
    json::OrderedJson list = json::OrderedJson::array();
    for (const PresentationPreset& preset : presets)
        list.push_back(preset.toJson());
    json::OrderedJson out = json::OrderedJson::object();
    out["presets"] = std::move(list);
    if (defaultIndex)
        out["defaultIndex"] = *defaultIndex;
    return out;
}

PresentationPresetLibrary PresentationPresetLibrary::fromJson(const json::Json& value)
{
    const json::ObjectReader object(value, "preset library");
    PresentationPresetLibrary library;
    // A single preset that fails to read throws, and the whole library fails with it.
    for (const json::Json& item : json::requireArray(object.require("presets"), "presets"))
        library.presets.push_back(PresentationPreset::fromJson(item));
    library.defaultIndex = object.optional<std::int64_t>("defaultIndex");
    return library;
}

std::optional<std::string> PresentationPresetLibrary::encoded() const
{
    // Empty when the writer refuses the document, for example when a number is not finite.
    return json::tryWrite(toJson());
}

Expected<PresentationPresetLibrary, std::string> PresentationPresetLibrary::decode(std::string_view bytes)
{
    return json::decodeDocument<PresentationPresetLibrary>(bytes);
}

} // namespace zorv
