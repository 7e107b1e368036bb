#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv::json {

// RFC 4648 Base64 with padding and no line breaks.
std::string base64Encode(std::string_view bytes);
// Strict: the length must be a multiple of four, padding only at the end, no other
// characters (no white space). Nothing when the text is not such Base64.
std::optional<std::string> base64Decode(std::string_view text);

} // namespace zorv::json
