#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// A 128-bit identifier. Its text is the 36-character 8-4-4-4-12 form, written in upper case
// and read in either case.
struct Uuid {
    std::array<std::uint8_t, 16> bytes {};

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

    // A new random (version 4, RFC 4122 variant) identifier; thread-safe.
    static Uuid generate();
    // Nothing unless the text is exactly 8-4-4-4-12 hexadecimal digits with hyphens.
    static std::optional<Uuid> parse(std::string_view text);

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
    std::string text() const;
};

} // namespace zorv

template <> struct std::hash<zorv::Uuid> {
    std::size_t operator()(const zorv::Uuid& id) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (std::uint8_t byte : id.bytes)
            h = (h ^ byte) * 1099511628211ull;
        return h;
    }
};
