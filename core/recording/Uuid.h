#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// A 128-bit universally unique identifier (random, version 4) with its standard text form.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(const Uuid&) const = default;

    // A fresh random identifier; safe to call from any thread.
    static Uuid generate();
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": 8-4-4-4-12 hexadecimal digits in either case.
    static std::optional<Uuid> parse(std::string_view text);
    // The 36-character upper-case form.
    std::string text() const;
};

} // namespace zorv
