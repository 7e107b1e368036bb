#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace zorv::test {

// An X server of a test's own (Xvfb), beside the session's, up for as long as the object lives.
// It never resets: a server that resets whenever its last client leaves refuses connections
// meanwhile, and a test's short-lived helper programs (xdotool, xdpyinfo) would run into that on
// a busy machine.
class PrivateXServer {
public:
    // `arguments` come after the server's own: screen size, extensions.
    explicit PrivateXServer(const QStringList& arguments);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N" once the server answers connections; empty when it didn't come up in time.
    const QString& name() const { return name_; }
    qint64 processId() const { return server_.processId(); }

private:
    // Whether display `name` accepts a connection now.
    static bool answers(const QString& name);

    QProcess server_;
    QString name_;
};

} // namespace zorv::test
