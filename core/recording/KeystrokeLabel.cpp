/*
 * Turns a key press into the overlay's label. Named keys come from a table of key codes, and other
 * keys need a command, option or control chord with a non-blank character. The text itself comes
 * from Shortcut's display string. X key presses are first mapped through the key table to a key
 * code, characters and Shortcut modifier bits, then labelled the same way.
 */
#include "core/recording/KeystrokeLabel.h"

#include "core/shortcut/KeyTable.h"
#include "core/shortcut/Shortcut.h"
#include "core/text/Text.h"

#include <utility>

namespace zorv::KeystrokeLabel {

namespace {

// Searched front to back by specialKey, so the first entry with a code wins. Two codes may share a
// name, as both Enter keys do.
constexpr std::pair<std::int64_t, std::string_view> kSpecialKeys[] = {
    { 36, "Enter" }, // Return
    { 76, "Enter" }, // keypad Enter
    { 48, "Tab" },
    { 49, "Space" },
    { 51, "Backspace" }, // the key marked Delete on the original keyboards
    { 117, "Delete" }, // Forward Delete
    { keytable::escapeKeyCode, "Esc" },
    { 123, "Left" },
    { 124, "Right" },
    { 125, "Down" },
    { 126, "Up" },
    { 115, "Home" },
    { 119, "End" },
    { 116, "Page Up" },
    { 121, "Page Down" },
    { 122, "F1" },
    { 120, "F2" },
    { 99, "F3" },
    { 118, "F4" },
    { 96, "F5" },
    { 97, "F6" },
    { 98, "F7" },
    { 100, "F8" },
    { 101, "F9" },
    { 109, "F10" },
    { 103, "F11" },
    { 111, "F12" },
};

// Must equal the Space entry's code above, or plain Space would start showing.
constexpr std::int64_t kSpace = 49;

std::optional<std::string_view> specialKey(std::int64_t keyCode)
{
    for (const auto& [code, text] : kSpecialKeys) {
        if (code == keyCode)
            return text;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> label(
    std::int64_t keyCode, const std::optional<std::string>& characters, std::int64_t modifiers)
{
    // Shift is not in the mask, so Shift alone doesn't make a chord.
    const bool chord = (modifiers & (Shortcut::command | Shortcut::option | Shortcut::control)) != 0;
    if (const auto special = specialKey(keyCode)) {
        // Plain Space, or Shift+Space, shows nothing. Space with a chord falls through to the
        // named label.
        if (keyCode == kSpace && !chord)
            return std::nullopt;
        // The table's name replaces the typed characters; the modifiers are kept for the display
        // string.
        return Shortcut { keyCode, modifiers, std::string(*special) }.displayString();
    }
    // Ordinary keys need both a chord and some characters. Characters that trim to nothing, such
    // as a chord on a blank key, show nothing.
    if (chord && characters) {
        std::string trimmed = text::trimmedWhitespace(*characters);
        if (!trimmed.empty())
            return Shortcut { keyCode, modifiers, std::move(trimmed) }.displayString();
    }
    return std::nullopt;
}

std::optional<std::string> labelForKeysym(std::uint32_t keysym, std::uint16_t xState)
{
    const keytable::Key* key = keytable::byKeysym(keysym);
    if (!key)
        return std::nullopt;
    // What the key types without modifiers: Latin-1 keysyms are their own characters.
    std::string characters;
    const std::uint32_t plain = key->keysym;
    // Printable ASCII keysyms, 0x20 up to but not including 0x7F, stand for themselves. Any other
    // key uses the table's label as its characters.
    if (plain >= 0x20 && plain < 0x7F)
        characters = std::string(1, static_cast<char>(plain));
    else
        characters = std::string(key->label);
    // The X modifier state is converted to Shortcut's masks, so the chord test in label applies
    // unchanged.
    return label(key->keyCode, characters, keytable::shortcutModifiers(xState));
}

} // namespace zorv::KeystrokeLabel
