/*
 * Starts a dbus-daemon on a socket in the temporary folder, reads the address it prints and
 * exports it as DBUS_SESSION_BUS_ADDRESS; the destructor restores the environment, then stops the
 * daemon. NoSessionBus unsets the address and points XDG_RUNTIME_DIR elsewhere, restoring both
 * afterwards.
 */
#include "support/qt/PrivateSessionBus.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>

namespace zorv::test {

PrivateSessionBus::PrivateSessionBus()
{
    // Kept apart from the value, so a variable that was unset is unset again rather than set
    // empty.
    hadPrevious_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    previous_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // Process id plus this object's address in hex keep two buses from sharing one socket path.
    const QString socket = QDir::tempPath() + QStringLiteral("/zorv-bus-")
        + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
        + QString::number(reinterpret_cast<quintptr>(this), 16);
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
        QStringLiteral("--address=unix:path=") + socket, QStringLiteral("--print-address=1") });
    daemon_.start();
    // A daemon that never starts leaves address_ empty, so started() is false and the environment
    // stays untouched.
    if (!daemon_.waitForStarted(kPatience))
        return;
    // The daemon prints its address once it listens.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(kPatience)) { }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (!address_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (hadPrevious_)
        qputenv("DBUS_SESSION_BUS_ADDRESS", previous_);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Terminate first, with kill only if it outlives kPatience.
    daemon_.terminate();
    if (!daemon_.waitForFinished(kPatience))
        daemon_.kill();
}

NoSessionBus::NoSessionBus()
    : previousAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    , previousRuntime_(qgetenv("XDG_RUNTIME_DIR"))
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", QByteArray("/nonexistent-runtime-folder"));
}

NoSessionBus::~NoSessionBus()
{
    // An empty previous address leaves the variable unset.
    if (!previousAddress_.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", previousAddress_);
    qputenv("XDG_RUNTIME_DIR", previousRuntime_);
}

} // namespace zorv::test
