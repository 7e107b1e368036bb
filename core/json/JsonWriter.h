#pragma once

#include "core/json/Json.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace zorv::json {

struct WriteOptions {
    // Two-space indentation, one member or element per line, " : " after each key.
    bool pretty = false;
    // Keys in ascending byte order at every nesting level; otherwise insertion order.
    bool sortedKeys = false;
};

// Thrown by write() for a value JSON cannot carry (a NaN or an infinity).
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one JSON writer of the system. Numbers are written in their shortest round-trip form
// (whole doubles without a fraction), forward slashes are not escaped, strings that are not
// valid UTF-8 get U+FFFD in place of each bad sequence, and non-finite numbers are refused.
std::string write(const OrderedJson& value, WriteOptions options = {});
// The same, with a refused value reported as nothing.
std::optional<std::string> tryWrite(const OrderedJson& value, WriteOptions options = {});

// Shortest round-trip text of a finite double, as the writer puts it.
std::string formatNumber(double value);

} // namespace zorv::json
