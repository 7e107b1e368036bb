#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// A moment in time, as the models keep it.
using Date = std::chrono::system_clock::time_point;

namespace json {

// "2026-12-14T17:16:30Z": UTC, whole seconds (a fraction is dropped, towards the past).
std::string formatISO8601(Date date);
// Reads "yyyy-MM-ddTHH:mm:ssZ" or the same with a "+hh:mm"/"-hh:mm" offset. Fractions of a
// second are not accepted, as the stored documents never carry them.
std::optional<Date> parseISO8601(std::string_view text);

} // namespace json
} // namespace zorv
