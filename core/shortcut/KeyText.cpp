/*
 * Turns a stored key caption into the name a Linux keyboard uses, and prefixes modifier names to
 * build text such as "Ctrl+Shift+A".
 */
#include "core/shortcut/KeyText.h"

#include "core/text/Text.h"

#include <utility>

namespace zorv::KeyText {

namespace {

// Captions written as symbols, and what a Linux keyboard calls their keys.
constexpr std::pair<std::string_view, std::string_view> kNamedKeys[] = {
    { "\u232B", "Backspace" },
    { "\u2326", "Delete" },
    { "\u21A9", "Enter" },
    { "\u23CE", "Enter" },
    { "\u2324", "Enter" },
    { "\u238B", "Esc" },
    { "ESC", "Esc" },
    { "ESCAPE", "Esc" },
    { "\u21E5", "Tab" },
    { "\u2423", "Space" },
    { "SPACE", "Space" },
    { "\u2190", "Left" },
    { "\u2192", "Right" },
    { "\u2191", "Up" },
    { "\u2193", "Down" },
    { "\u2196", "Home" },
    { "\u2198", "End" },
    { "\u21DE", "Page Up" },
    { "\u21DF", "Page Down" },
    { "HELP", "Help" },
    { "RETURN", "Enter" },
    { "ENTER", "Enter" },
    { "TAB", "Tab" },
    { "DELETE", "Delete" },
    { "BACKSPACE", "Backspace" },
    { "DEL", "Delete" },
    { "INS", "Insert" },
    { "PGUP", "Page Up" },
    { "PGDOWN", "Page Down" },
    { "LEFT", "Left" },
    { "RIGHT", "Right" },
    { "UP", "Up" },
    { "DOWN", "Down" },
    { "HOME", "Home" },
    { "END", "End" },
    { "PAGE UP", "Page Up" },
    { "PAGE DOWN", "Page Down" },
};

} // namespace

std::string keyName(std::string_view label)
{
    // Upper-casing first lets word captions match in any case, since the table's word keys are
    // upper case; a caption with no row comes back upper-cased, so "a" gives "A".
    const std::string upper = text::uppercased(std::string(label));
    for (const auto& [caption, name] : kNamedKeys)
        if (upper == caption)
            return std::string(name);
    return upper;
}

std::string combination(Modifiers modifiers, std::string_view key)
{
    std::string text;
    // Modifiers always appear in the order Ctrl, Alt, Shift, Super, each followed by '+'; with
    // none held, the text is the key name alone.
    const std::pair<bool, std::string_view> parts[] = {
        { modifiers.ctrl, "Ctrl" },
        { modifiers.alt, "Alt" },
        { modifiers.shift, "Shift" },
        { modifiers.super, "Super" },
    };
    for (const auto& [held, name] : parts)
        if (held) {
            text += name;
            text += '+';
        }
    text += keyName(key);
    return text;
}

} // namespace zorv::KeyText
