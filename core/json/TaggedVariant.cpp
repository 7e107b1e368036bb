/*
 * Builds and reads single-key objects that name an enumeration case and hold its payload object.
 * The builders wrap a payload as {case: object}. readTaggedCase compares every key with the known
 * names, requires exactly one match, and requires the value under it to be an object.
 */
#include "core/json/TaggedVariant.h"

namespace zorv::json {

OrderedJson taggedCase(std::string_view caseName)
{
    OrderedJson out = OrderedJson::object();
    out[std::string(caseName)] = OrderedJson::object();
    return out;
}

OrderedJson taggedCase(std::string_view caseName, OrderedJson payload)
{
    OrderedJson inner = OrderedJson::object();
    // "_0" is the key for an unnamed payload; unnamed() reads it back from the same key.
    inner["_0"] = std::move(payload);
    return taggedCaseObject(caseName, std::move(inner));
}

OrderedJson taggedCaseObject(std::string_view caseName, OrderedJson payloadObject)
{
    OrderedJson out = OrderedJson::object();
    out[std::string(caseName)] = std::move(payloadObject);
    return out;
}

const Json& TaggedCase::unnamed() const
{
    // The case name serves as the context in the error message when the value is not an object.
    return ObjectReader(*payload, name).require("_0");
}

TaggedCase readTaggedCase(
    const Json& value, std::initializer_list<std::string_view> knownCases, std::string_view context)
{
    // The reader is built only for its check, so a value that is no object throws before the scan.
    ObjectReader object(value, context);
    const Json* found = nullptr;
    std::string name;
    int count = 0;
    for (auto it = value.begin(); it != value.end(); ++it) {
        for (std::string_view known : knownCases) {
            // Unknown keys match no name and are skipped; zero known keys, or two of them, leave
            // count different from 1.
            if (it.key() == known) {
                ++count;
                found = &it.value();
                name = it.key();
            }
        }
    }
    if (count != 1)
        throw DecodeError(kInvalidCaseKeyCount);
    // found is set here because count is exactly 1.
    if (!found->is_object())
        throw DecodeError("Expected an object for the case \"" + name + "\".");
    return { name, found };
}

} // namespace zorv::json
