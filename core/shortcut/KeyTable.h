#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zorv {

// The one translation between the stored shortcut numbering (hardware key codes of a US
// layout and the four modifier masks of Shortcut) and X11 keysyms and modifier bits.
// X values are protocol constants, so no X header is needed here.
namespace keytable {

// X core modifier bits.
inline constexpr std::uint16_t xShift = 1 << 0;
inline constexpr std::uint16_t xLock = 1 << 1;
inline constexpr std::uint16_t xControl = 1 << 2;
inline constexpr std::uint16_t xMod1 = 1 << 3; // Alt
inline constexpr std::uint16_t xMod4 = 1 << 6; // Super
inline constexpr std::uint16_t xShortcutModifiers = xShift | xControl | xMod1 | xMod4;

// The stored key code of Escape, which stops recordings and sessions whatever the layout.
inline constexpr std::int64_t escapeKeyCode = 0x35;

struct Key {
    std::int64_t keyCode;
    std::uint32_t keysym; // the unshifted keysym
    std::uint32_t shiftedKeysym; // what Shift gives on a US layout; 0 when nothing else
    std::string_view label; // the caption a recorder stores
};

// The key with that stored key code; nothing for codes without an X counterpart.
const Key* byKeyCode(std::int64_t keyCode);
// The key producing this keysym, shifted or not, letters in either case.
const Key* byKeysym(std::uint32_t keysym);

// command → Super, option → Alt, control → Control, shift → Shift; other bits are dropped.
std::uint16_t xModifiers(std::int64_t modifiers);
// The reverse, from the state of an X key event; Lock, Num Lock and buttons are dropped.
std::int64_t shortcutModifiers(std::uint16_t xState);

} // namespace keytable
} // namespace zorv
