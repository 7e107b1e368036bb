#pragma once

// JSON reading for every document of the system. Readers parse with nlohmann-json and pick
// values out with the strict or tolerant helpers below; writers build an OrderedJson (keys
// stay in insertion order) and hand it to JsonWriter.

#include "core/util/Expected.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::json {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// Thrown inside a decoder when a document does not have the required shape; the public
// decode functions catch it and turn it into their own failure value.
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses UTF-8 JSON text; nothing when the text is not JSON.
std::optional<Json> parse(std::string_view text);

// What a text would build, counted before anything is built: the deepest bracket nesting and
// the number of values (containers and list items) outside strings. Counting stops once either
// passes its limit. A text of a million tiny arrays takes far more memory built than its bytes.
struct Shape {
    int depth = 0;
    std::size_t values = 1;
};
Shape shapeOf(std::string_view text, int depthLimit, std::size_t valueLimit);

// The most one stored document may build; a text beyond it is refused unparsed.
struct Limits {
    int maxDepth = 0;
    std::size_t maxValues = 0;
    bool allow(std::string_view text) const;
};
inline constexpr const char* kTooLarge = "The data holds more than may be read.";

// Typed reads of one value; each throws DecodeError naming `context` on a wrong type.
// Whole numbers may be written as 2 or 2.0; 2.5 is not an integer.
bool readBool(const Json& value, std::string_view context);
std::int64_t readInt64(const Json& value, std::string_view context);
int readInt(const Json& value, std::string_view context);
double readDouble(const Json& value, std::string_view context); // also refuses non-finite
std::string readString(const Json& value, std::string_view context);

template <class T> T read(const Json& value, std::string_view context);
template <> inline bool read<bool>(const Json& value, std::string_view context)
{
    return readBool(value, context);
}
template <> inline int read<int>(const Json& value, std::string_view context)
{
    return readInt(value, context);
}
template <> inline std::int64_t read<std::int64_t>(const Json& value, std::string_view context)
{
    return readInt64(value, context);
}
template <> inline double read<double>(const Json& value, std::string_view context)
{
    return readDouble(value, context);
}
template <> inline std::string read<std::string>(const Json& value, std::string_view context)
{
    return readString(value, context);
}

// Member access on one JSON object. Strict documents use required/optional; tolerant ones
// (every key may be missing or null and takes its default) use orDefault, where a value of
// the wrong form still fails.
class ObjectReader {
public:
    explicit ObjectReader(const Json& value, std::string_view context = "object");

    // The member when present and not null.
    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }
    // The member, or DecodeError when missing or null.
    const Json& require(std::string_view key) const;

    template <class T> T required(std::string_view key) const { return read<T>(require(key), key); }
    template <class T> std::optional<T> optional(std::string_view key) const
    {
        const Json* member = find(key);
        if (!member)
            return std::nullopt;
        return read<T>(*member, key);
    }
    template <class T> T orDefault(std::string_view key, T fallback) const
    {
        const Json* member = find(key);
        return member ? read<T>(*member, key) : std::move(fallback);
    }

    const Json& json() const { return object_; }

private:
    const Json& object_;
};

// The member named `key`, or nullptr when it is missing or the value is no object.
inline const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Fails with DecodeError unless the value is an array.
const Json& requireArray(const Json& value, std::string_view context);

inline constexpr const char* kNotJson = "The given data was not valid JSON.";

// Parses the text and reads it with T::fromJson; the error text says what was wrong.
template <class T> Expected<T, std::string> decodeDocument(std::string_view text)
{
    const std::optional<Json> parsed = parse(text);
    if (!parsed)
        return Unexpected { std::string(kNotJson) };
    try {
        return T::fromJson(*parsed);
    } catch (const DecodeError& error) {
        return Unexpected { std::string(error.what()) };
    } catch (const Json::exception& error) {
        return Unexpected { std::string(error.what()) };
    }
}

// The same, refused with kTooLarge before parsing when the text goes beyond `limits`.
template <class T> Expected<T, std::string> decodeDocument(std::string_view text, const Limits& limits)
{
    if (!limits.allow(text))
        return Unexpected { std::string(kTooLarge) };
    return decodeDocument<T>(text);
}

// [item.toJson(), …]
template <class T> OrderedJson arrayOf(const std::vector<T>& items)
{
    OrderedJson out = OrderedJson::array();
    for (const T& item : items)
        out.push_back(item.toJson());
    return out;
}

// Every element read with T::fromJson; DecodeError unless the value is an array.
template <class T> std::vector<T> readArray(const Json& value, std::string_view context)
{
    const Json& array = requireArray(value, context);
    std::vector<T> out;
    out.reserve(array.size());
    for (const Json& element : array)
        out.push_back(T::fromJson(element));
    return out;
}

} // namespace zorv::json
