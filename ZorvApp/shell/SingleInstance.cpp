/*
 * Keeps one running copy per user session by owning a well-known session-bus name. At launch
 * claimOrHandOver either takes the name with this object exported, so its Open and Reopen slots
 * serve later launches, or forwards this launch's files to the owner and tells the caller to end.
 * The registered_ flag records ownership, so release, called directly or by the destructor, gives
 * the name up only once. Calls from another user are refused before any signal is emitted.
 */
#include "ZorvApp/shell/SingleInstance.h"

#include "ZorvApp/base/Log.h"

#include <QDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>
#include <unistd.h>

namespace zorv {

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QStringList& files)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        logLine(QStringLiteral("no session bus; running without the one-copy check"));
        return Outcome::primary;
    }
    // Two tries: the owner may be quitting right between our claim and our call.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The object is exported before the name is claimed, so a call arriving the moment the
        // name is ours finds it; after a failed claim it is taken off again below.
        bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportScriptableSlots);
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim
            = bus.interface()->registerService(QString::fromLatin1(kServiceName),
                QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        // With DontQueueService the claim is not queued behind the owner, so any answer but
        // ServiceRegistered falls through to handing over.
        if (claim.isValid() && claim.value() == QDBusConnectionInterface::ServiceRegistered) {
            registered_ = true;
            return Outcome::primary;
        }
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        // An invalid reply is a bus error rather than a taken name, so this copy runs alone
        // instead of failing.
        if (!claim.isValid()) {
            logLine(QStringLiteral("couldn't use the session bus (") + claim.error().message()
                + QStringLiteral("); running without the one-copy check"));
            return Outcome::primary;
        }

        QDBusInterface running(
            QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), bus);
        const QDBusMessage reply
            = files.isEmpty() ? running.call(QStringLiteral("Reopen")) : running.call(QStringLiteral("Open"), files);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Outcome::handedOver;
        // A failed call in the first round loops back to claim again, in case the owner let go of
        // the name meanwhile; only the second failure is logged and ends as failed.
        if (attempt == 1)
            logLine(QStringLiteral("another copy is running but doesn't answer: ") + reply.errorMessage());
    }
    return Outcome::failed;
}

void SingleInstance::release()
{
    // The guard makes a second call do nothing, such as the destructor's after an explicit
    // release.
    if (!registered_)
        return;
    registered_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(QString::fromLatin1(kServiceName));
}

bool SingleInstance::callerIsThisUser()
{
    // A direct C++ call carries no bus message to check and is allowed.
    if (!calledFromDBus())
        return true;
    // The sender's unique bus name is mapped to its user id; an invalid reply counts as another
    // user.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    return uid.isValid() && uid.value() == ::getuid();
}

void SingleInstance::Open(const QStringList& paths)
{
    if (!callerIsThisUser()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only the same user can open files"));
        return;
    }
    QStringList absolute;
    for (const QString& path : paths) {
        // The caller resolved its paths; a relative one would name a file of our working folder.
        if (QDir::isAbsolutePath(path))
            absolute.append(QDir::cleanPath(path));
        else
            logLine(QStringLiteral("ignored a file handed over without its full path: ") + path);
    }
    // Example: ["/a/../b.txt", "x.txt"] emits openRequested(["/b.txt"]) and logs x.txt. An empty
    // list means a reopen, while a list of only relative paths emits nothing.
    if (paths.isEmpty())
        emit reopenRequested();
    else if (!absolute.isEmpty())
        emit openRequested(absolute);
}

void SingleInstance::Reopen()
{
    if (!callerIsThisUser()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only the same user can reopen Zorvik"));
        return;
    }
    emit reopenRequested();
}

} // namespace zorv
