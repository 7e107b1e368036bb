#pragma once

// Small helpers shared by the recording documents ("cursor.json", "edits.json", presets).

#include "core/json/Json.h"
#include "core/json/JsonWriter.h"
#include "core/util/Expected.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::recording_json {

// Parses the text and decodes it with T::fromJson; the error text says what was wrong.
template <class T>
Expected<T, std::string> decode(std::string_view text)
{
    const std::optional<json::Json> parsed = json::parse(text);
    if (!parsed)
        return Unexpected(std::string("The data isn't valid JSON."));
    try {
        return T::fromJson(*parsed);
    } catch (const json::DecodeError& error) {
        return Unexpected(std::string(error.what()));
    }
}

// Compact, in the order the keys were added; nothing when a number can't be written (NaN, ∞).
inline std::optional<std::string> encode(const json::OrderedJson& value) { return json::tryWrite(value); }

template <class T>
json::OrderedJson arrayOf(const std::vector<T>& items)
{
    json::OrderedJson out = json::OrderedJson::array();
    for (const T& item : items)
        out.push_back(item.toJson());
    return out;
}

template <class T>
std::vector<T> readArray(const json::Json& value, std::string_view context)
{
    const json::Json& array = json::requireArray(value, context);
    std::vector<T> out;
    out.reserve(array.size());
    for (const json::Json& element : array)
        out.push_back(T::fromJson(element));
    return out;
}

} // namespace zorv::recording_json
