#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

// What an installed desktop file says of its application.
struct DesktopEntry {
    std::string id; // the file's name without ".desktop"
    std::string name; // Name, unlocalised
    std::string startupWMClass; // StartupWMClass; may be empty

    bool operator==(const DesktopEntry&) const = default;
};

// The name a person knows a window's application by, from its WM_CLASS.
namespace ApplicationName {

// The Name and StartupWMClass of the "[Desktop Entry]" group of a desktop file's text; nothing
// when the group has no Name.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view id, std::string_view text);

// A class or instance name as words: split at '-', '_' and spaces, each word's first letter in
// upper case ("gnome-terminal-server" gives "Gnome Terminal Server"); "" for "".
std::string titleCased(std::string_view name);

// The Name of the desktop file whose StartupWMClass, else whose id, is the window's class or
// instance (letter case aside); else the class (or, without one, the instance) title-cased.
std::string forWindow(
    std::string_view className, std::string_view instanceName, const std::vector<DesktopEntry>& entries);

} // namespace ApplicationName
} // namespace zorv
