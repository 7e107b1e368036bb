#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The short text the keystroke overlay shows for a key press: named keys always (Space only
// with a modifier other than shift), other keys only with command, option or control held.
// Key codes are the stored virtual key codes; modifiers the stored masks (command 0x100,
// shift 0x200, option 0x800, control 0x1000).
namespace KeystrokeLabel {

inline constexpr int command = 0x100;
inline constexpr int shift = 0x200;
inline constexpr int option = 0x800;
inline constexpr int control = 0x1000;

// "⌃⌥⇧⌘" for the held bits in that order, then the label in upper case.
std::string display(int modifiers, std::string_view label);

std::optional<std::string> label(int keyCode, const std::optional<std::string>& characters, int modifiers);

} // namespace KeystrokeLabel

} // namespace zorv
