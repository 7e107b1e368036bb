#include "ZorvApp/history/RevealFile.h"

#include "ZorvApp/kit/Toast.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace zorv {

bool revealInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

QString notShownMessage()
{
    return QStringLiteral("No file manager could show the recording");
}

QString copyPathTitle()
{
    return QStringLiteral("Copy Path");
}

void copyPath(const QString& path)
{
    QGuiApplication::clipboard()->setText(path);
    Toast::show(QStringLiteral("Copied to clipboard"));
}

} // namespace zorv
