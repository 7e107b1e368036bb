/*
 * Connects to an already running session bus from the environment address or the runtime folder's
 * socket. The connection is named after the purpose and the address.
 */
#include "ZorvApp/base/SessionBus.h"

#include <QFile>

#include <sys/stat.h>

namespace zorv {

std::optional<QDBusConnection> runningSessionBus(const QString& purpose)
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        struct stat info { };
        const QString socket = runtime + QStringLiteral("/bus");
        // stat follows links, so a link to a socket is accepted. Anything other than a socket
        // means no bus.
        if (runtime.isEmpty() || ::stat(QFile::encodeName(socket).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return std::nullopt;
        address = QStringLiteral("unix:path=") + socket;
    }
    // Qt returns the existing connection when one of this name is already open, so each purpose
    // with one address shares a single connection.
    QDBusConnection bus = QDBusConnection::connectToBus(address, purpose + QLatin1Char(':') + address);
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

} // namespace zorv
