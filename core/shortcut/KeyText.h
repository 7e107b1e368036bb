#pragma once

#include <string>
#include <string_view>

namespace zorv::KeyText {

// Which modifiers a key combination holds, in the words of a Linux keyboard.
struct Modifiers {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    bool operator==(const Modifiers&) const = default;
};

// A key combination as Linux desktops write it: "Ctrl+Alt+Shift+Super+K", modifiers always in
// that order, the key by its name. Every key text the user reads goes through here.
std::string combination(Modifiers modifiers, std::string_view key);

// A key's name for the user. Stored captions may be the symbols of another keyboard layout
// (backspace, return, escape, arrows): those read as words ("Backspace", "Enter", "Esc");
// anything else is put in capitals.
std::string keyName(std::string_view label);

} // namespace zorv::KeyText
