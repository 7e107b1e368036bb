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
template <class T> Expected<T, std::string> decode(std::string_view text)
{
    return json::decodeDocument<T>(text);
}

// Compact, in the order the keys were added; nothing when a number can't be written (NaN, ∞).
inline std::optional<std::string> encode(const json::OrderedJson& value)
{
    return json::tryWrite(value);
}

using json::arrayOf;
using json::readArray;

} // namespace zorv::recording_json
