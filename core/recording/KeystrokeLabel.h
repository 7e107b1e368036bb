#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorv {

// The short text the keystroke overlay shows for a key press: named keys always (Space only
// with a modifier other than shift), other keys only with command, option or control held.
// Key codes and modifier masks are those of `Shortcut`.
namespace KeystrokeLabel {

std::optional<std::string> label(
    std::int64_t keyCode, const std::optional<std::string>& characters, std::int64_t modifiers);

// The same for a key press seen on the X server: the key's unshifted keysym and the X modifier
// bits held with it. Nothing for keys the shortcut table doesn't know.
std::optional<std::string> labelForKeysym(std::uint32_t keysym, std::uint16_t xState);

} // namespace KeystrokeLabel

} // namespace zorv
