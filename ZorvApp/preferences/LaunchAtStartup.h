#pragma once

#include <QString>

#include <optional>

namespace zorv {

// Starting Zorvik when the user logs in: an XDG autostart entry for this executable.
namespace LaunchAtStartup {

// "$XDG_CONFIG_HOME/autostart/zorvik.desktop".
QString entryPath();
// Whether the entry is there and not switched off.
bool isEnabled();
// Writes (atomically) or removes the entry. Nothing on success, else the reason. The entry
// starts `executable`, by default this very program.
std::optional<QString> set(bool enabled, const QString& executable = {});
// The entry's text for an executable, or nothing when its path can't go into one.
std::optional<QByteArray> entryText(const QString& executable);

} // namespace LaunchAtStartup
} // namespace zorv
