#pragma once

#include "core/geometry/Color.h"
#include "core/json/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// A saved annotation style: a name, a colour and a stroke width in points. The list is kept
// in the "stylePresets" setting as JSON, in the user's order.
struct StylePreset {
    std::string name;
    RGBA color;
    double lineWidth = 0;

    bool operator==(const StylePreset&) const = default;

    json::OrderedJson toJson() const;
    // All three keys required; throws json::DecodeError.
    static StylePreset fromJson(const json::Json& value);

    // A compact JSON array; nothing when a value can't be written (a non-finite number).
    static std::optional<std::string> encode(const std::vector<StylePreset>& presets);
    // Never fails: nothing stored, or anything damaged, gives the empty list.
    static std::vector<StylePreset> decode(std::optional<std::string_view> data);
};

} // namespace zorv
