#include "ZorvApp/present/BackgroundNotices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace zorv {

namespace {

constexpr char kNoticePath[] = "/zod/uruva/zorv";
constexpr char kNoticeInterface[] = "zod.uruva.zorv";
constexpr char kNoticeMember[] = "backgroundsChanged";

QString ownPID()
{
    return QString::number(::getpid());
}

// The session bus when one can be reached without starting anything: the address in the
// environment, else the standard socket in the runtime folder. No bus, no notice, no waiting.
std::optional<QDBusConnection> noticeBus()
{
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        struct stat info { };
        const QString socket = runtime + QStringLiteral("/bus");
        if (runtime.isEmpty() || ::stat(QFile::encodeName(socket).constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return std::nullopt;
        address = QStringLiteral("unix:path=") + socket;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("zorv-backgrounds:") + address);
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

} // namespace

BackgroundNotices::BackgroundNotices(QObject* parent)
    : QObject(parent)
{
}

void BackgroundNotices::post()
{
    const auto bus = noticeBus();
    if (!bus)
        return;
    QDBusMessage notice = QDBusMessage::createSignal(kNoticePath, kNoticeInterface, kNoticeMember);
    notice << ownPID();
    bus->send(notice);
    // Messages leave in order: once the bus has answered this, the notice is out, even if the
    // process ends right after (the agent server ends when its input does).
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    bus->call(ping, QDBus::Block, 2000);
}

bool BackgroundNotices::watch()
{
    if (watching_)
        return true;
    auto bus = noticeBus();
    if (!bus)
        return false;
    watching_ = bus->connect(QString(), kNoticePath, kNoticeInterface, kNoticeMember, this, SLOT(heard(QDBusMessage)));
    return watching_;
}

void BackgroundNotices::heard(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    if (!arguments.isEmpty() && arguments.first().typeId() == QMetaType::QString
        && arguments.first().toString() == ownPID())
        return; // our own save, already announced here
    // Anyone on the session bus can send these: a burst costs one reload, not one each.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(kDelayMs, this, [this] {
        pending_ = false;
        emit otherProcessChanged();
    });
}

} // namespace zorv
