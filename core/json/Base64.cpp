/*
 * Encodes bytes as padded Base64 and decodes such text back strictly, both through one
 * 64-character alphabet. Encoding packs three bytes into a 24-bit number and emits its four 6-bit
 * groups as characters. Decoding looks each character up in a 256-entry reverse table built from
 * the alphabet at compile time, rebuilds the 24-bit number and emits one to three bytes depending
 * on the padding count.
 */
#include "core/json/Base64.h"

#include <array>
#include <cstdint>

namespace zorv::json {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> makeDecodeTable()
{
    // Every byte value starts as -1, so any character outside the alphabet reads as invalid in
    // base64Decode, and so does '='.
    std::array<std::int8_t, 256> table {};
    for (auto& entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr auto kDecode = makeDecodeTable();

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    // Four characters for each started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Example: "Man" is 0x4D 0x61 0x6E, so n = 0x4D616E, and its four 6-bit groups 19, 22, 5
        // and 46 give "TWFu".
        const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One leftover byte fills the top 8 of the 24 bits, so two characters carry its bits and
        // two '=' pad the group.
        const std::uint32_t n = at(i) << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        std::uint32_t n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c == '=') {
                // Padding only in the last group, only in its last two places, and nothing after it.
                if (!last || k < 2)
                    return std::nullopt;
                ++padding;
                // A padding place shifts in zeros, so the kept bytes stay at the top of the 24
                // bits, just as in a full group.
                n <<= 6;
                continue;
            }
            // A data character after an '=' fails here, so "AB=C" is refused.
            if (padding > 0 || kDecode[c] < 0)
                return std::nullopt;
            n = (n << 6) | static_cast<std::uint32_t>(kDecode[c]);
        }
        out += static_cast<char>((n >> 16) & 0xFF);
        // Two '=' leave one byte, one '=' leaves two, and none leaves all three.
        if (padding < 2)
            out += static_cast<char>((n >> 8) & 0xFF);
        if (padding < 1)
            out += static_cast<char>(n & 0xFF);
    }
    return out;
}

} // namespace zorv::json
