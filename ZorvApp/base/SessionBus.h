#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace zorv {

// The session bus when one can be reached without starting anything: the address in the
// environment, else the standard socket in the runtime folder. No bus, nothing: never a wait for
// one to be launched. The connection is named `purpose` plus the address, so each user of it
// keeps its own. Main thread.
std::optional<QDBusConnection> runningSessionBus(const QString& purpose);

} // namespace zorv
