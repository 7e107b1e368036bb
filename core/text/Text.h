#pragma once

// Unicode-aware text helpers over ICU. All strings are UTF-8.

#include "core/json/Iso8601.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::text {

// User-perceived characters (extended grapheme clusters): "e\u0301" and a flag emoji count 1.
std::size_t graphemeCount(std::string_view utf8);

// Grapheme boundaries of UTF-16 text (what text fields hold), as code-unit offsets: the nearest
// one before `offset`, or 0; the nearest one after it, or the text's length. Editing steps by
// these so that an emoji sequence or a letter with its accents goes as one.
std::size_t previousGraphemeBoundary(std::u16string_view utf16, std::size_t offset);
std::size_t nextGraphemeBoundary(std::u16string_view utf16, std::size_t offset);

// Full Unicode case mapping, independent of the user's locale ("ß" upper-cases to "SS").
std::string uppercased(std::string_view utf8);
std::string lowercased(std::string_view utf8);

// Splits at runs of Unicode white space; no empty pieces.
std::vector<std::string> splitOnWhitespace(std::string_view utf8);

// Removes leading and trailing Unicode white space.
std::string trimmedWhitespace(std::string_view utf8);

// Formats a date with a UTS #35 pattern ("yyyy-MM-dd", "HH.mm.ss") in the en_US_POSIX locale.
// `timeZone` is an IANA identifier; nothing means the system's current time zone.
std::string formatDate(std::string_view pattern, Date date, const std::optional<std::string>& timeZone = std::nullopt);

} // namespace zorv::text
