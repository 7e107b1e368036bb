#include "core/shortcut/Shortcut.h"

#include "core/json/Json.h"
#include "core/json/JsonWriter.h"
#include "core/text/Text.h"

#include <limits>

namespace zorv {

namespace {

// A JSON integer beyond the signed 64-bit range must fail, not wrap around.
std::int64_t readWhole(const json::ObjectReader& reader, std::string_view key)
{
    const json::Json& value = reader.require(key);
    if (value.is_number_unsigned()
        && value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw json::DecodeError(std::string(key) + " is out of range");
    return json::readInt64(value, key);
}

} // namespace

std::string Shortcut::displayString() const
{
    std::string text;
    if (modifiers & control)
        text += "\u2303";
    if (modifiers & option)
        text += "\u2325";
    if (modifiers & shift)
        text += "\u21E7";
    if (modifiers & command)
        text += "\u2318";
    text += text::uppercased(label);
    return text;
}

std::string Shortcut::encoded() const
{
    json::OrderedJson object = json::OrderedJson::object();
    object["keyCode"] = keyCode;
    object["modifiers"] = modifiers;
    object["label"] = label;
    return json::tryWrite(object).value_or(std::string());
}

std::optional<Shortcut> Shortcut::decode(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const std::optional<json::Json> parsed = json::parse(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    try {
        const json::ObjectReader reader(*parsed, "shortcut");
        return Shortcut { readWhole(reader, "keyCode"), readWhole(reader, "modifiers"),
            reader.required<std::string>("label") };
    } catch (const json::DecodeError&) {
        return std::nullopt;
    }
}

} // namespace zorv
