#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::text {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is not one (a stray or
// truncated byte, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// The text with U+FFFD in place of every byte that starts no valid sequence.
std::string repairedUtf8(std::string_view bytes);

// 0–15 for a hexadecimal digit of either case, else -1.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace zorv::text
