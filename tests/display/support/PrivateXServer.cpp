/*
 * Starts Xvfb as a child process and sets the display name only after the server has printed its
 * display number and accepts a connection on it; on any failure along the way the name stays
 * empty. The destructor asks the server to end and kills it if it does not end in time.
 */
#include "display/support/PrivateXServer.h"

#include "display/support/DisplayTools.h"

#include <QTest>

#include <xcb/xcb.h>

namespace zorv::test {

bool PrivateXServer::answers(const QString& name)
{
    // xcb_connect returns a connection object even when it fails, which is why the error is
    // checked and the object is always disconnected.
    xcb_connection_t* connection = xcb_connect(name.toUtf8().constData(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

PrivateXServer::PrivateXServer(const QStringList& arguments)
{
    // Xvfb picks a free display number itself and writes it to standard output.
    server_.start("Xvfb", QStringList { "-displayfd", "1", "-nolisten", "tcp", "-noreset" } + arguments);
    // The wait also ends early when Xvfb exits before printing a number.
    if (!QTest::qWaitFor(
            [&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; }, kDisplayPatience))
        return;
    // If the server died without printing, the line reads empty and the constructor gives up with
    // no name.
    const QString number = QString::fromUtf8(server_.readLine()).trimmed();
    if (number.isEmpty())
        return;
    const QString name = ":" + number;
    // The state is checked again after the wait, because the wait also ends when the server exits,
    // and a name is kept only for a running server.
    if (QTest::qWaitFor([&] { return server_.state() == QProcess::NotRunning || answers(name); }, kDisplayPatience)
        && server_.state() != QProcess::NotRunning)
        name_ = name;
}

PrivateXServer::~PrivateXServer()
{
    server_.terminate();
    // SIGTERM first; a kill only when the server is still up after the wait.
    if (!server_.waitForFinished(kDisplayPatience)) {
        server_.kill();
        server_.waitForFinished(kDisplayPatience);
    }
}

} // namespace zorv::test
