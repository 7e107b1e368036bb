#pragma once

// The stored form of an enumeration with payloads: an object with one key, the case name,
// holding {"_0": payload} for an unnamed payload, {"name": payload} for a named one, or {}
// for a case without payload. {"gradient":{"_0":3}}, {"image":{"file":"a.png"}}, {"none":{}}.

#include "core/json/Json.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace zorv::json {

// {caseName: {}}
OrderedJson taggedCase(std::string_view caseName);
// {caseName: {"_0": payload}}
OrderedJson taggedCase(std::string_view caseName, OrderedJson payload);
// {caseName: payloadObject}, for named payloads already laid out as an object.
OrderedJson taggedCaseObject(std::string_view caseName, OrderedJson payloadObject);

struct TaggedCase {
    std::string name; // one of the known case names
    const Json* payload; // the object under the case key
    // The unnamed payload "_0"; DecodeError when it is missing.
    const Json& unnamed() const;
};

// Reads a tagged variant: keys that name no known case are ignored, exactly one known case
// key must be present, else DecodeError "Invalid number of keys found, expected one.".
// The value under the case key must be an object.
TaggedCase readTaggedCase(
    const Json& value, std::initializer_list<std::string_view> knownCases, std::string_view context = "value");

inline constexpr const char* kInvalidCaseKeyCount = "Invalid number of keys found, expected one.";

} // namespace zorv::json
