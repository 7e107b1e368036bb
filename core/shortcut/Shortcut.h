#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// One global hot key: a hardware key code, a modifier mask and the caption shown for the key.
// Key codes and masks keep their original numbering (the settings file and the hot-key
// adapter both speak it); the adapter translates them to X keys.
struct Shortcut {
    std::int64_t keyCode = 0;
    std::int64_t modifiers = 0;
    std::string label;

    // Modifier bits. Other bits are kept and compared but never shown.
    static constexpr std::int64_t command = 0x100;
    static constexpr std::int64_t shift = 0x200;
    static constexpr std::int64_t option = 0x800;
    static constexpr std::int64_t control = 0x1000;

    bool operator==(const Shortcut&) const = default;

    // "Ctrl+Alt+Shift+Super+K": the set bits in that order, then the key's name.
    std::string displayString() const;
    // Compact JSON {"keyCode":…,"modifiers":…,"label":…}; empty text if it can't be written.
    std::string encoded() const;
    // The value from its text form; nothing for empty text, non-JSON, a missing key or a
    // value of the wrong type. Unknown members are ignored; values are not range-checked.
    static std::optional<Shortcut> decode(std::string_view text);
};

} // namespace zorv
