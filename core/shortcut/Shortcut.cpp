#include "core/shortcut/Shortcut.h"

#include "core/json/Json.h"
#include "core/json/JsonWriter.h"
#include "core/shortcut/KeyText.h"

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
    // Global keys take command as Super, option as Alt and control as Ctrl, as the hot-key
    // adapter grabs them.
    return KeyText::combination(
        { (modifiers & control) != 0, (modifiers & option) != 0, (modifiers & shift) != 0, (modifiers & command) != 0 },
        label);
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
