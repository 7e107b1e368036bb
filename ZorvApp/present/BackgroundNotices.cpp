#include "ZorvApp/present/BackgroundNotices.h"

#include "ZorvApp/base/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

#include <optional>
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

} // namespace

BackgroundNotices::BackgroundNotices(QObject* parent)
    : QObject(parent)
{
}

void BackgroundNotices::post()
{
    const auto bus = runningSessionBus(QStringLiteral("zorv-backgrounds"));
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
    auto bus = runningSessionBus(QStringLiteral("zorv-backgrounds"));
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
