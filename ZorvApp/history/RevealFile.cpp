/*
 * Shows a file's folder in the desktop file manager and reports, once, whether that worked.
 * revealInFileManager first asks the session bus's FileManager1 service to show the file itself.
 * On a bus error, or with no bus, openFolderInFileManager runs xdg-open on the containing folder
 * and answers from how it exits. The remaining functions give the quick-access panel its failure
 * text and the Copy Path fallback.
 */
#include "ZorvApp/history/RevealFile.h"

#include "ZorvApp/base/SessionBus.h"
#include "ZorvApp/kit/Toast.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace zorv {

namespace {

// A file manager started by the bus may take a while to come up.
constexpr int kServiceTimeoutMs = 10'000;

} // namespace

void openFolderInFileManager(const QString& folder, QObject* context, RevealAnswer answer)
{
    // Owned by `context`, so the process and its connections go with it.
    auto* opener = new QProcess(context);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({ folder });
    // The child gets no input and its output goes nowhere, so it never waits on or writes to the
    // program's terminal.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Both finished and errorOccurred are wired; the shared flag makes sure the answer runs at
    // most once.
    auto answered = std::make_shared<bool>(false);
    auto once = [answered, answer = std::move(answer)](bool shown) {
        if (*answered)
            return;
        *answered = true;
        answer(shown);
    };
    QObject::connect(opener, &QProcess::finished, context, [opener, once](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        // Only a normal exit with code 0 counts as shown.
        once(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, context, [opener, once](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which answers.
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        once(false);
    });
    // No deadline: on a busy machine an opener that finds nothing for folders takes many seconds
    // to say so, and one that runs the file manager in its place answers when that ends.
    opener->start();
}

void revealInFileManager(const QString& path, QObject* context, RevealAnswer answer)
{
    const QString folder = QFileInfo(path).absolutePath();
    const std::optional<QDBusConnection> bus = runningSessionBus(QStringLiteral("zorv-reveal"));
    if (!bus) {
        openFolderInFileManager(folder, context, std::move(answer));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, left empty here.
    call << QStringList { QUrl::fromLocalFile(path).toString() } << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(call, kServiceTimeoutMs), context);
    // The xdg-open fallback runs only while `context` exists, since the process would be parented
    // to it.
    QPointer<QObject> owner(context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
        [watcher, owner, folder, answer = std::move(answer)](QDBusPendingCallWatcher*) mutable {
            watcher->deleteLater();
            if (!watcher->isError())
                answer(true);
            else if (owner)
                openFolderInFileManager(folder, owner, std::move(answer));
        });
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
