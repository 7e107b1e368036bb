/*
 * Converts style presets to and from JSON for the "stylePresets" setting. toJson writes name,
 * color and lineWidth in that order. decode parses the stored text, requires an array, and
 * rebuilds each element with fromJson. It returns an empty list for absent text, unparsable text,
 * or any element that fails.
 */
#include "core/annotation/StylePreset.h"

#include "core/json/JsonWriter.h"

namespace zorv {

json::OrderedJson StylePreset::toJson() const
{
    json::OrderedJson out = json::OrderedJson::object();
    out["name"] = name;
    out["color"] = color.toJson();
    out["lineWidth"] = lineWidth;
    return out;
}

StylePreset StylePreset::fromJson(const json::Json& value)
{
    json::ObjectReader reader(value, "StylePreset");
    // The braces follow the declared member order: name, then color, then lineWidth.
    return { reader.required<std::string>("name"), RGBA::fromJson(reader.require("color")),
        reader.required<double>("lineWidth") };
}

std::optional<std::string> StylePreset::encode(const std::vector<StylePreset>& presets)
{
    json::OrderedJson list = json::OrderedJson::array();
    for (const StylePreset& preset : presets)
        list.push_back(preset.toJson());
    return json::tryWrite(list);
}

std::vector<StylePreset> StylePreset::decode(std::optional<std::string_view> data)
{
    if (!data)
        return {};
    const auto parsed = json::parse(*data);
    // Text that is not JSON at all gives the empty list here, before any element is read.
    if (!parsed)
        return {};
    try {
        std::vector<StylePreset> presets;
        for (const json::Json& element : json::requireArray(*parsed, "stylePresets"))
            presets.push_back(fromJson(element));
        return presets;
    } catch (const json::DecodeError&) {
        // One damaged element discards the whole stored list, as a strict document would.
        return {};
    }
}

} // namespace zorv
