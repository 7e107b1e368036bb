/*
 * Parses JSON text into nlohmann values and can screen a text by its counted shape before parsing.
 * It reads typed values and object members, throwing DecodeError from typeMismatch on any wrong
 * type. readInt narrows through readInt64, which also accepts whole-number floats. ObjectReader
 * holds a reference to the object it checked at construction, so that object must outlive the
 * reader.
 */
#include "core/json/Json.h"

#include <cmath>
#include <limits>

namespace zorv::json {

namespace {

[[noreturn]] void typeMismatch(std::string_view context, std::string_view expected)
{
    // Example: context "width" with expected "a Bool" gives: Expected a Bool for "width".
    throw DecodeError("Expected " + std::string(expected) + " for \"" + std::string(context) + "\".");
}

} // namespace

std::optional<Json> parse(std::string_view text)
{
    // The parser takes a NUL byte for the end of the text: "{}\0garbage" would pass for "{}".
    // JSON text never holds a raw NUL (inside strings it is escaped), so it is refused.
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    // With exceptions off, a failed parse returns a discarded value instead of throwing, and the
    // next line checks for it.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// Makes one scan that tracks only string state and bracket depth, without validating the text.
// Example: "[1,[2,3]]" starts at values 1, adds 1 for each '[' and 1 for each ',', and ends with
// values 5 and depth 2.
Shape shapeOf(std::string_view text, int depthLimit, std::size_t valueLimit)
{
    Shape shape;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash escapes the next character, so \" does not end a string, and brackets or
            // commas inside strings are never counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++shape.values;
            if (++depth > shape.depth)
                shape.depth = depth;
            break;
        case ',':
            ++shape.values;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
        // The scan stops just after a limit is passed, so the returned counts exceed it and
        // allow() refuses the text.
        if (shape.depth > depthLimit || shape.values > valueLimit)
            break;
    }
    return shape;
}

bool Limits::allow(std::string_view text) const
{
    const Shape shape = shapeOf(text, maxDepth, maxValues);
    return shape.depth <= maxDepth && shape.values <= maxValues;
}

bool readBool(const Json& value, std::string_view context)
{
    if (!value.is_boolean())
        typeMismatch(context, "a Bool");
    return value.get<bool>();
}

std::int64_t readInt64(const Json& value, std::string_view context)
{
    // Unsigned first: nlohmann also calls unsigned numbers "integer", and reading one past
    // INT64_MAX as signed would wrap.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // An unsigned value above INT64_MAX would wrap when read as signed, so it is refused.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            typeMismatch(context, "an integer in range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
    }
    typeMismatch(context, "an integer");
}

int readInt(const Json& value, std::string_view context)
{
    const std::int64_t wide = readInt64(value, context);
    // readInt64 has already checked the type, so only the int range is left to test.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        typeMismatch(context, "an integer in range");
    return static_cast<int>(wide);
}

double readDouble(const Json& value, std::string_view context)
{
    if (!value.is_number())
        typeMismatch(context, "a number");
    const double d = value.get<double>();
    if (!std::isfinite(d))
        typeMismatch(context, "a finite number");
    return d;
}

std::string readString(const Json& value, std::string_view context)
{
    if (!value.is_string())
        typeMismatch(context, "a String");
    return value.get<std::string>();
}

ObjectReader::ObjectReader(const Json& value, std::string_view context)
    : object_(value)
{
    if (!value.is_object())
        typeMismatch(context, "an object");
}

const Json* ObjectReader::find(std::string_view key) const
{
    const auto it = object_.find(key);
    // A null member is treated like a missing one, so optional gives nothing and orDefault takes
    // its fallback.
    if (it == object_.end() || it->is_null())
        return nullptr;
    return &*it;
}

const Json& ObjectReader::require(std::string_view key) const
{
    const auto it = object_.find(key);
    // Unlike find, require reports a missing key and a null value with different messages.
    if (it == object_.end())
        throw DecodeError("No value associated with key \"" + std::string(key) + "\".");
    if (it->is_null())
        throw DecodeError("Expected a value for \"" + std::string(key) + "\" but found null instead.");
    return *it;
}

const Json& requireArray(const Json& value, std::string_view context)
{
    if (!value.is_array())
        typeMismatch(context, "an array");
    return value;
}

} // namespace zorv::json
